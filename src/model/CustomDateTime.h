#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <functional>
#include <optional>

// The service's date-time: calendar fields (to the millisecond) read in the machine's
// time zone. Whether the fields mean UTC or local time follows from where a value came
// from: parsed from a service text it is UTC, after AddGMTOffset it is local.
// Values never change; every operation returns a new value.
//
// The not-set value is 1 January of year 1, 00:00:00; every text that is not a valid
// service date gives it, and the display text shows it as "-".
class CustomDateTime {
  public:
    // The not-set value.
    CustomDateTime();
    // Reads the service text form: exactly 14 digits yyyyMMddHHmmss, nothing around them.
    // Any other text, or fields out of range, give the not-set value.
    explicit CustomDateTime(const QString& text);
    CustomDateTime(const QDate& date, const QTime& time);

    // A value from fields; nullopt when a field is out of range.
    static std::optional<CustomDateTime> FromFields(int year, int month, int day, int hour, int minute,
                                                    int second, int msec = 0);
    static CustomDateTime MinValue();
    // The present local date-time (fraction included) and, to the second, in UTC.
    static CustomDateTime Now();
    static CustomDateTime UtcNow();

    QDate Date() const { return m_date; }
    QTime Time() const { return m_time; }
    int Year() const { return m_date.year(); }
    int Month() const { return m_date.month(); }
    int Day() const { return m_date.day(); }
    int Hour() const { return m_time.hour(); }
    int Minute() const { return m_time.minute(); }
    int Second() const { return m_time.second(); }
    int Millisecond() const { return m_time.msec(); }

    // False for the not-set value.
    bool IsSet() const;

    // The service text form of the fields as they stand (no zone conversion).
    QString ToDBDateTimeString() const;

    // Service UTC to local time and back, each by the offset in force at the value's own
    // instant (so dates across a daylight-saving change land right). Fractions of a
    // second are dropped. The not-set value stays as it is.
    CustomDateTime AddGMTOffset() const;
    CustomDateTime RemoveGTMOffset() const;
    // While one lives, AddGMTOffset asks the system for the offset at the start and the end
    // of each six hours once and, when they agree, reuses it for every value in them (six hours
    // in which the offset changes are asked value by value): each system call reads the zone
    // file's state anew, which made thousands of dates of a list slow. One thread; scopes nest.
    class OffsetScope {
      public:
        OffsetScope();
        ~OffsetScope();
        OffsetScope(const OffsetScope&) = delete;
        OffsetScope& operator=(const OffsetScope&) = delete;
    };
    CustomDateTime ToLocalTime() const { return AddGMTOffset(); }
    CustomDateTime ToUTCTime() const { return RemoveGTMOffset(); }

    // Moved by an interval (elapsed time between the local instants).
    CustomDateTime AddSeconds(qint64 seconds) const;
    CustomDateTime AddMinutes(qint64 minutes) const { return AddSeconds(minutes * 60); }
    CustomDateTime AddDays(qint64 days) const;

    // "-" when not set, else the short date and short time in the display locale.
    QString DateTimeDisplayString() const;
    // The same with the time to the minute in the locale's own order and separators, for a
    // place too narrow for the short form (whose time may carry seconds, as the C locale's).
    QString DateTimeDisplayStringToMinute() const;
    // Both texts at once, for many dates: the date is written once.
    struct DisplayTexts {
        QString whole;    // DateTimeDisplayString
        QString toMinute; // DateTimeDisplayStringToMinute
    };
    DisplayTexts DisplayStrings() const;
    // The short date alone in the display locale (no not-set test).
    QString ShortDate() const;
    // "HH:mm", whatever the locale.
    QString ShortTimeAlternate() const;

    // Whole hours (minutes) from this value to other: 0 when equal, -1 when other is
    // earlier, else the largest n with this + n hours (minutes) not later than other.
    // MinuteDiff counts from this value cut to whole seconds.
    qint64 HourDiff(const CustomDateTime& other) const;
    qint64 MinuteDiff(const CustomDateTime& other) const;

    // The instant the fields denote in the machine's zone, in milliseconds since 1970.
    qint64 ToMSecsSinceEpoch() const;
    // Seconds since 1970 reading the fields as UTC.
    qint64 UTCSecsSinceEpoch() const;
    QDateTime ToQDateTime() const;

    // Comparison by instant.
    bool operator==(const CustomDateTime& other) const
    {
        return ToMSecsSinceEpoch() == other.ToMSecsSinceEpoch();
    }
    bool operator!=(const CustomDateTime& other) const { return !(*this == other); }
    bool operator<(const CustomDateTime& other) const
    {
        return ToMSecsSinceEpoch() < other.ToMSecsSinceEpoch();
    }
    bool operator>(const CustomDateTime& other) const { return other < *this; }
    bool operator<=(const CustomDateTime& other) const { return !(other < *this); }
    bool operator>=(const CustomDateTime& other) const { return !(*this < other); }

    // Test seams: the clock behind Now/UtcNow, and the locale of the display texts (the
    // default locale, which is the operating system's unless a test sets another; never the
    // program's text language). Empty restores.
    static void SetClock(std::function<QDateTime()> now);
    static void SetDisplayLocale(std::optional<QLocale> locale);

  private:
    static QString FillIntWithZero(qint64 value, int width);
    static QLocale DisplayLocale();
    static CustomDateTime FromQDateTimeToSecond(const QDateTime& dt);

    QDate m_date;
    QTime m_time;
};
