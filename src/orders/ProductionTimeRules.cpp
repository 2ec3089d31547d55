#include "orders/ProductionTimeRules.h"

#include "orders/Order.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <limits>

namespace ProductionTimeRules {

namespace {

constexpr qint64 kHourMs = 3600 * 1000;

qint64 ReadHours(const Property_* property)
{
    bool ok = false;
    const qint64 value = property->Text().trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return std::clamp(value, -kMaxHours, kMaxHours);
}

QDate LocalDay(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

// The local wall-clock time of the instant ms, as a date without an offset. In the second
// pass of the hour that a clock change repeats, such a date may read back as the first pass,
// an hour earlier, and fall short of ms: the same minutes after the repeated hour are taken.
CustomDateTime FromInstant(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDateTime hourBefore = QDateTime::fromMSecsSinceEpoch(ms - kHourMs, Qt::LocalTime);
    if (hourBefore.date() == local.date() && hourBefore.time() == local.time()) {
        const QDateTime after = QDateTime::fromMSecsSinceEpoch(ms + kHourMs, Qt::LocalTime);
        return CustomDateTime(after.date(), after.time());
    }
    return CustomDateTime(local.date(), local.time());
}

// Steps of an hour walk from t that begin on t's own day.
qint64 StepsLeftInDay(qint64 t, const QDate& day)
{
    const qint64 nextMidnight = CustomDateTime(day.addDays(1), QTime(0, 0)).ToMSecsSinceEpoch();
    return std::max<qint64>(1, (nextMidnight - t + kHourMs - 1) / kHourMs);
}

struct Walk {
    qint64 end = 0;
    qint64 counted = 0;
    qint64 skipped = 0;
};

// An hour walk from start, a day at a time: it stops after `counted` counted hours
// (countedGoal) or after `steps` hours in all (stepGoal), whichever is asked for.
Walk HourWalk(qint64 start, qint64 countedGoal, qint64 stepGoal, const OrderTimes& times)
{
    Walk walk{start, 0, 0};
    while (walk.counted < countedGoal && walk.counted + walk.skipped < stepGoal) {
        const QDate day = LocalDay(walk.end);
        if (day.year() >= 9999)
            break; // beyond any date the service can hold
        qint64 steps = std::min(StepsLeftInDay(walk.end, day), stepGoal - walk.counted - walk.skipped);
        if (IsNonDeliveryDay(day, times.DeliverOnSaturday, times.DeliverOnSunday)) {
            walk.skipped += steps;
        } else {
            steps = std::min(steps, countedGoal - walk.counted);
            walk.counted += steps;
        }
        walk.end += steps * kHourMs;
    }
    return walk;
}

CustomDateTime AtWishHour(const QDate& day, qint64 wish)
{
    if (wish == 24)
        return CustomDateTime(day.addDays(1), QTime(0, 0));
    return CustomDateTime(day, QTime(int(wish), 0));
}

QRgb Opaque(QRgb rgb)
{
    return 0xFF000000u | rgb;
}

QString Filled(const QString& key, const QString& placeholder, qint64 value)
{
    QString text = Globals::TextItems().GetText(key);
    return text.replace(placeholder, QString::number(value));
}

} // namespace

OrderTimes ReadTimes(const Order& order)
{
    OrderTimes times;
    times.DefaultProductionTime = ReadHours(order.DefaultProductionTime());
    times.MinProductionTime = ReadHours(order.MinProductionTime());
    times.ProductionWishTime = ReadHours(order.ProductionWishTime());
    times.DeliverOnSaturday = order.DeliverOnSaturday();
    times.DeliverOnSunday = order.DeliverOnSunday();
    return times;
}

bool IsWishHour(qint64 wish)
{
    return wish > 0 && wish < 25;
}

bool IsNonDeliveryDay(const QDate& day, bool deliverOnSaturday, bool deliverOnSunday)
{
    const int weekday = day.dayOfWeek(); // 6 Saturday, 7 Sunday
    if (weekday == Qt::Saturday && !deliverOnSaturday)
        return true;
    return weekday == Qt::Sunday && !deliverOnSunday;
}

CustomDateTime DefaultRequestedDeliver(const OrderTimes& times, const CustomDateTime& now)
{
    const qint64 start = now.ToMSecsSinceEpoch();
    qint64 minHours = times.MinProductionTime;
    CustomDateTime date = now;
    if (times.DefaultProductionTime > 0) {
        const Walk walk =
            HourWalk(start, times.DefaultProductionTime, std::numeric_limits<qint64>::max(), times);
        // Every skipped hour lengthens the minimum as well.
        minHours += walk.skipped;
        date = FromInstant(walk.end);
    }
    if (!IsWishHour(times.ProductionWishTime))
        return date;

    date = AtWishHour(date.Date(), times.ProductionWishTime);
    const qint64 earliest = start + minHours * kHourMs;
    while (date.ToMSecsSinceEpoch() < earliest && date.Year() < 9999) {
        date = date.AddDays(1);
        while (IsNonDeliveryDay(date.Date(), times.DeliverOnSaturday, times.DeliverOnSunday))
            date = date.AddDays(1);
    }
    return date;
}

CheckResult Check(const OrderTimes& times, const CustomDateTime& now, const CustomDateTime& chosen)
{
    CheckResult result;
    qint64 hours = now.HourDiff(chosen);
    if (hours > 0)
        hours -= HourWalk(now.ToMSecsSinceEpoch(), std::numeric_limits<qint64>::max(), hours, times).skipped;
    result.CountedHours = hours;
    if (hours < times.DefaultProductionTime && !IsWishHour(times.ProductionWishTime)) {
        result.verdict = Verdict::Warning;
        result.Express = true;
    }
    if (hours < times.MinProductionTime)
        result.verdict = Verdict::TooShort;
    return result;
}

QString LabelText(Verdict verdict, const OrderTimes& times, Window window)
{
    switch (verdict) {
    case Verdict::Warning:
        return Filled(QStringLiteral("Message_ProductionTimeWarning"),
                      QStringLiteral("{DefaultProductionTime}"), times.DefaultProductionTime);
    case Verdict::TooShort:
        return Filled(QStringLiteral("Message_ProductionTimeWrong"), QStringLiteral("{MinProductionTime}"),
                      times.MinProductionTime);
    case Verdict::Neutral:
        break;
    }
    if (window == Window::JobWizzard)
        return QString();
    return Globals::TextItems().GetText(QStringLiteral("Label_RequestDeliverInfo"));
}

std::optional<QRgb> LabelColour(Verdict verdict, Window window, bool darkMode)
{
    const bool wizard = window == Window::JobWizzard;
    switch (verdict) {
    case Verdict::Neutral:
        if (wizard)
            return std::nullopt;
        return darkMode ? Opaque(0xFFFFFF) : Opaque(0x000000);
    case Verdict::Warning:
        if (wizard)
            return Opaque(0xDD7700);
        return darkMode ? Opaque(0xFFA201) : Opaque(0xBD7800);
    case Verdict::TooShort:
        if (wizard)
            return Opaque(0xDD0000);
        return darkMode ? Opaque(0xFC5153) : Opaque(0xAF180F);
    }
    return std::nullopt;
}

} // namespace ProductionTimeRules
