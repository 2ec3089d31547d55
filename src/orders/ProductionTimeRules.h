#pragma once

#include "model/CustomDateTime.h"

#include <QDate>
#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <optional>

class Order;

// The production-time rules of a requested delivery date: the date a delivery calendar
// proposes, and the verdict on a date the user picks. Both count production hours from a
// reference time "now" (local wall-clock time) that the caller passes in, so the rules
// read no clock of their own.
//
// Hours are counted on an hour walk: from now in steps of one real hour; an hour belongs
// to the day on which it begins, and an hour that begins on a Saturday or Sunday the
// service does not deliver on is skipped (it does not count as production time).
namespace ProductionTimeRules {

// What the rules read of an order.
struct OrderTimes {
    // Hours the service normally needs; a shorter time makes the order an express order.
    qint64 DefaultProductionTime = 0;
    // The shortest production time in hours that can be ordered at all.
    qint64 MinProductionTime = 0;
    // The wished hour of delivery: 1 to 24; any other value means none.
    qint64 ProductionWishTime = 0;
    bool DeliverOnSaturday = false;
    bool DeliverOnSunday = false;
};

// Longest production time the rules work with (a hundred years); a larger value from a
// reply is taken as this, so that no walk runs for minutes.
inline constexpr qint64 kMaxHours = 24 * 366 * 100;

// The order's values: whole numbers, an empty or unreadable value reading 0.
OrderTimes ReadTimes(const Order& order);

// 0 < wish < 25.
bool IsWishHour(qint64 wish);
// A Saturday not delivered on, or a Sunday not delivered on.
bool IsNonDeliveryDay(const QDate& day, bool deliverOnSaturday, bool deliverOnSunday);

// The date a delivery calendar proposes: DefaultProductionTime counted hours after now (now's
// minutes and seconds kept); with a wish hour, that day at the wish hour, moved on by days
// until it lies at least MinProductionTime hours (plus the skipped hours of the walk) after
// now. It may fall on a non-delivery day. A wish hour of 24 means 00:00 of the next day.
CustomDateTime DefaultRequestedDeliver(const OrderTimes& times, const CustomDateTime& now);

enum class Verdict {
    Neutral,  // enough production time
    Warning,  // below DefaultProductionTime without a wish hour: an express order
    TooShort, // below MinProductionTime
};

struct CheckResult {
    // Whole hours from now to the chosen date minus the skipped hours; -1 for a date
    // earlier than now.
    qint64 CountedHours = 0;
    Verdict verdict = Verdict::Neutral;
    // What the order's Express flag becomes. A date that is too short can be express too.
    bool Express = false;
};

// The verdict on a chosen date. Both comparisons are strict: exactly DefaultProductionTime
// counted hours draws no warning, exactly MinProductionTime counted hours passes.
CheckResult Check(const OrderTimes& times, const CustomDateTime& now, const CustomDateTime& chosen);

// The two windows that show the verdict word and colour it differently.
enum class Window { FormCalendar, JobWizzard };

// The information label's text in the current language: the window's neutral text, or the
// warning / error message with its production time filled in.
QString LabelText(Verdict verdict, const OrderTimes& times, Window window);

// The label's text colour; nullopt means the system's standard text colour.
std::optional<QRgb> LabelColour(Verdict verdict, Window window, bool darkMode);

} // namespace ProductionTimeRules
