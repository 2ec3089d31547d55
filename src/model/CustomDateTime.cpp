/*
 * Converts between the service's 14-digit UTC texts, local date-times and display texts. A text is
 * parsed into plain calendar fields, AddGMTOffset moves them to local time, and the display
 * methods format them for the locale. Comparisons and differences go through ToMSecsSinceEpoch,
 * which reads the fields as local time, so both operands must mean the same zone. The clock, the
 * locale override, the display formats and the offset table are shared by the whole process and
 * have no locking.
 */
#include "model/CustomDateTime.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace {

std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

std::optional<QLocale>& LocaleOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

const QDate& MinDate()
{
    static const QDate date(1, 1, 1);
    return date;
}

QDateTime Local(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::LocalTime);
}

// The short formats of the display locale, read once per locale: looking them up and cutting
// the seconds out with a pattern for each of the list's thousands of dates made its load slow.
struct DisplayFormats {
    QLocale locale;
    QString date;
    QString time;
    QString timeToMinute;
};

// Keeps one entry only. The returned reference names that entry, so its contents change when a
// call with another locale replaces it.
const DisplayFormats& FormatsOf(const QLocale& locale)
{
    static std::optional<DisplayFormats> known;
    if (!known || !(known->locale == locale)) {
        DisplayFormats formats{
            locale, locale.dateFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::ShortFormat), {}};
        // The seconds go with the separator before them ("HH:mm:ss" -> "HH:mm").
        formats.timeToMinute = formats.time;
        // Works wherever the seconds stand: "h:mm:ss AP" loses ":ss" and becomes "h:mm AP".
        formats.timeToMinute.remove(QRegularExpression(QStringLiteral("[^Hhmaps]*s+")));
        formats.timeToMinute = formats.timeToMinute.trimmed();
        known = std::move(formats);
    }
    return *known;
}

} // namespace

CustomDateTime::CustomDateTime() : m_date(MinDate()), m_time(0, 0, 0, 0) {}

CustomDateTime::CustomDateTime(const QDate& date, const QTime& time) : m_date(date), m_time(time)
{
    // One invalid half resets both, so a value holds either a valid date and time or the not-set
    // value, never a mixture.
    if (!m_date.isValid() || !m_time.isValid()) {
        m_date = MinDate();
        m_time = QTime(0, 0, 0, 0);
    }
}

CustomDateTime::CustomDateTime(const QString& text) : CustomDateTime()
{
    if (text.size() != 14)
        return;
    int fields[14];
    for (int i = 0; i < 14; ++i) {
        // Compares with the ASCII digits because QChar::isDigit also accepts digits of other
        // scripts, for which subtracting u'0' gives no value from 0 to 9.
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return;
        fields[i] = c - u'0';
    }
    // Joins count digits starting at from: in "20240315083000", number(0, 4) is 2024 and number(4,
    // 2) is 3.
    auto number = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + fields[i];
        return n;
    };
    // The delegated constructor has already set the not-set value, so the early returns above and
    // a nullopt here leave exactly that.
    if (auto value =
            FromFields(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)))
        *this = *value;
}

std::optional<CustomDateTime> CustomDateTime::FromFields(int year, int month, int day, int hour, int minute,
                                                         int second, int msec)
{
    // QDate also accepts negative years and years of more than four digits, which the fixed-width
    // service text cannot carry.
    if (year < 1 || year > 9999)
        return std::nullopt;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, msec))
        return std::nullopt;
    CustomDateTime value;
    value.m_date = QDate(year, month, day);
    value.m_time = QTime(hour, minute, second, msec);
    return value;
}

CustomDateTime CustomDateTime::MinValue()
{
    return CustomDateTime();
}

CustomDateTime CustomDateTime::Now()
{
    // A replaced clock may answer in another time zone, so its value is converted before the
    // fields are taken.
    const QDateTime now = Clock() ? Clock()().toLocalTime() : QDateTime::currentDateTime();
    return CustomDateTime(now.date(), now.time());
}

CustomDateTime CustomDateTime::UtcNow()
{
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTime();
    return FromQDateTimeToSecond(now.toUTC());
}

void CustomDateTime::SetClock(std::function<QDateTime()> now)
{
    Clock() = std::move(now);
}

void CustomDateTime::SetDisplayLocale(std::optional<QLocale> locale)
{
    LocaleOverride() = std::move(locale);
}

QLocale CustomDateTime::DisplayLocale()
{
    return LocaleOverride() ? *LocaleOverride() : QLocale();
}

bool CustomDateTime::IsSet() const
{
    // Compares the fields, not the instants, so no zone conversion is involved. A real midnight on
    // that first day counts as not set too.
    return !(m_date == MinDate() && m_time == QTime(0, 0, 0, 0));
}

QString CustomDateTime::FillIntWithZero(qint64 value, int width)
{
    QString text = QString::number(value);
    // Only pads: 7 at width 2 becomes "07", while a longer number keeps all its digits.
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString CustomDateTime::ToDBDateTimeString() const
{
    return FillIntWithZero(Year(), 4) + FillIntWithZero(Month(), 2) + FillIntWithZero(Day(), 2) +
           FillIntWithZero(Hour(), 2) + FillIntWithZero(Minute(), 2) + FillIntWithZero(Second(), 2);
}

CustomDateTime CustomDateTime::FromQDateTimeToSecond(const QDateTime& dt)
{
    const QTime t = dt.time();
    return CustomDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
}

namespace {

struct QuarterOffsets {
    int scopes = 0;
    QHash<qint64, int> offsets; // seconds east of UTC by six hours since 1970
};

QuarterOffsets& Offsets()
{
    static QuarterOffsets offsets;
    return offsets;
}

// Marks a span whose offset is not constant. No real offset comes near this value, so it cannot be
// mistaken for one.
constexpr int kChanging = std::numeric_limits<int>::min();
// No zone is known to change its offset and back within six hours.
constexpr qint64 kSpan = 6 * 60 * 60;

// Seconds east of UTC at a UTC instant, from one local conversion.
int LocalOffset(const QDateTime& utc)
{
    const QDateTime local = utc.toLocalTime();
    // Reads the local wall clock as if it were UTC; the distance to the true instant is the
    // offset. 12:00 UTC shown locally as 14:00 gives 7200.
    return int(QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch() - utc.toSecsSinceEpoch());
}

} // namespace

CustomDateTime::OffsetScope::OffsetScope()
{
    ++Offsets().scopes;
}

CustomDateTime::OffsetScope::~OffsetScope()
{
    // Only the end of the outermost scope empties the table, so a nested scope does not cost the
    // outer one its offsets, and the next outermost scope starts with fresh ones.
    if (--Offsets().scopes == 0)
        Offsets().offsets.clear();
}

CustomDateTime CustomDateTime::AddGMTOffset() const
{
    // Shifting the not-set value would change its fields, and IsSet would then take it for a real
    // date.
    if (!IsSet())
        return *this;
    const QDateTime utc(m_date, m_time, Qt::UTC);
    QuarterOffsets& known = Offsets();
    // Outside a scope the table is neither read nor filled, as nothing would clear it afterwards.
    if (known.scopes == 0)
        return FromQDateTimeToSecond(utc.toLocalTime());
    const qint64 seconds = utc.toSecsSinceEpoch();
    // Rounds down for times before 1970 as well. Second -1 gives (-1 - 21600 + 1) / 21600 = -1,
    // the span starting at -21600; plain division would give 0, the span after it.
    const qint64 span = seconds >= 0 ? seconds / kSpan : (seconds - kSpan + 1) / kSpan;
    auto it = known.offsets.constFind(span);
    if (it == known.offsets.constEnd()) {
        const QDateTime start = QDateTime::fromSecsSinceEpoch(span * kSpan, Qt::UTC);
        const int first = LocalOffset(start);
        // Takes the last second inside the span, so a change exactly at the start of the next span
        // does not mark this one as changing.
        const int last = LocalOffset(start.addSecs(kSpan - 1));
        it = known.offsets.insert(span, first == last ? first : kChanging);
    }
    if (*it == kChanging)
        return FromQDateTimeToSecond(utc.toLocalTime());
    // The result is still labelled UTC, but its date and time now read as the local wall clock,
    // and only these are taken over.
    return FromQDateTimeToSecond(utc.addSecs(*it));
}

CustomDateTime CustomDateTime::RemoveGTMOffset() const
{
    if (!IsSet())
        return *this;
    return FromQDateTimeToSecond(QDateTime::fromMSecsSinceEpoch(ToMSecsSinceEpoch(), Qt::UTC));
}

CustomDateTime CustomDateTime::AddSeconds(qint64 seconds) const
{
    // Moves the instant, not the clock reading: where the zone skips from 02:00 to 03:00, 01:30
    // plus 3600 seconds gives 03:30.
    const QDateTime moved =
        QDateTime::fromMSecsSinceEpoch(ToMSecsSinceEpoch() + seconds * 1000, Qt::LocalTime);
    return CustomDateTime(moved.date(), moved.time());
}

CustomDateTime CustomDateTime::AddDays(qint64 days) const
{
    // Moves the calendar date and keeps the time of day, so across a daylight-saving change a day
    // may span 23 or 25 hours, unlike AddSeconds(86400).
    return CustomDateTime(m_date.addDays(days), m_time);
}

QString CustomDateTime::DateTimeDisplayString() const
{
    return DisplayStrings().whole;
}

QString CustomDateTime::DateTimeDisplayStringToMinute() const
{
    return DisplayStrings().toMinute;
}

CustomDateTime::DisplayTexts CustomDateTime::DisplayStrings() const
{
    if (!IsSet())
        return {QStringLiteral("-"), QStringLiteral("-")};
    const QLocale locale = DisplayLocale();
    const DisplayFormats& formats = FormatsOf(locale);
    const QString date = locale.toString(m_date, formats.date) + QLatin1Char(' ');
    return {date + locale.toString(m_time, formats.time),
            date + locale.toString(m_time, formats.timeToMinute)};
}

QString CustomDateTime::ShortDate() const
{
    return DisplayLocale().toString(m_date, QLocale::ShortFormat);
}

QString CustomDateTime::ShortTimeAlternate() const
{
    return FillIntWithZero(Hour(), 2) + QLatin1Char(':') + FillIntWithZero(Minute(), 2);
}

qint64 CustomDateTime::ToMSecsSinceEpoch() const
{
    const QDateTime local = Local(m_date, m_time);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // A wall-clock time that the zone skips: use the offset in force just after the gap.
    const QDateTime asUtc(m_date, m_time, Qt::UTC);
    return asUtc.toMSecsSinceEpoch() - qint64(QTimeZone::systemTimeZone().offsetFromUtc(asUtc)) * 1000;
}

qint64 CustomDateTime::UTCSecsSinceEpoch() const
{
    return QDateTime(m_date, m_time, Qt::UTC).toSecsSinceEpoch();
}

QDateTime CustomDateTime::ToQDateTime() const
{
    return Local(m_date, m_time);
}

qint64 CustomDateTime::HourDiff(const CustomDateTime& other) const
{
    const qint64 start = ToMSecsSinceEpoch();
    const qint64 end = other.ToMSecsSinceEpoch();
    if (end == start)
        return 0;
    if (end < start)
        return -1;
    // Fractions of a second count here, unlike in MinuteDiff: from 10:00:00.500 to 11:00:00.000 is
    // 0 hours.
    return (end - start) / (3600 * 1000);
}

qint64 CustomDateTime::MinuteDiff(const CustomDateTime& other) const
{
    const qint64 start = ToMSecsSinceEpoch();
    const qint64 end = other.ToMSecsSinceEpoch();
    if (end == start)
        return 0;
    // Tested before the start is cut to whole seconds, so an end earlier within the same second
    // still gives -1.
    if (end < start)
        return -1;
    // From 10:00:30.900 to 10:01:30.000 only 59.1 seconds pass, but counting from 10:00:30.000
    // gives 60 and so one minute.
    const qint64 wholeSecondStart = start - m_time.msec();
    return (end - wholeSecondStart) / (60 * 1000);
}
