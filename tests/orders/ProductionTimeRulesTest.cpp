/*
 * Fixes by example how a delivery moment is proposed from an order's production times and how a
 * chosen moment is judged. ReadTimes turns the order's texts into hours and flags,
 * DefaultRequestedDeliver walks from now to a proposed date, and Check counts the hours up to a
 * date and gives a verdict, which LabelText and LabelColour turn into what a window shows. The
 * first table feeds each proposed date back into Check, so the two functions have to count alike.
 */
#include "orders/ProductionTimeRules.h"

#include "orders/Order.h"
#include "settings/SharedPreferences.h"
#include "support/DateTimeText.h"
#include "support/GlobalsFixture.h"
#include "support/LocalTimeZone.h"

#include <gtest/gtest.h>

using namespace ProductionTimeRules;

namespace {

// Local wall-clock time in the test's zone (Berlin: CET/CEST). In 2026 summer time starts on
// Sunday 29 March (02:00 -> 03:00) and ends on Sunday 25 October (03:00 -> 02:00).
using vt::test::At;

// def, min, wish, Saturday, Sunday
OrderTimes Times(qint64 def, qint64 min, qint64 wish, bool saturday = false, bool sunday = false)
{
    // The members are filled by position and three hours stand in a row, so a changed member order
    // in OrderTimes could still compile and silently swap them. A test that names no flag runs
    // with the weekend off.
    return OrderTimes{def, min, wish, saturday, sunday};
}

// The expected values depend on the fixed zone: the rows around 29 March and 25 October hold only
// where the clock changes on those days.
class ProductionTimeRulesTest : public GlobalsFixture {
  protected:
    // As a member it exists before a test body makes its first At; the case tables keep their
    // moments as text and convert them inside the loops.
    LocalTimeZone zone{"Europe/Berlin"};
};

} // namespace

// 2026-01-05 is a Monday, 2026-01-09 a Friday.
TEST_F(ProductionTimeRulesTest, DefaultRequestedDeliverTable)
{
    // Friday 20:30 plus 24 hours with the weekend off: four hours begin on Friday and lead to
    // Saturday 00:30, the 48 hours of the weekend are skipped, and the other 20 end on Monday at
    // 20:30. From Saturday 09:00 the first hour that counts begins on Monday at 00:00, so three
    // hours end at 03:00.
    const struct Case {
        const char* name;
        const char* now;
        OrderTimes times;
        const char* expected;
        qint64 counted; // what the check then counts for the proposed date
    } cases[] = {
        {"Friday evening, weekend off", "2026-01-09T20:30:00", Times(24, 0, 0), "2026-01-12T20:30:00", 24},
        {"Friday evening, Saturday delivered", "2026-01-09T20:30:00", Times(24, 0, 0, true),
         "2026-01-10T20:30:00", 24},
        {"Friday evening, Sunday delivered only", "2026-01-09T20:30:00", Times(24, 0, 0, false, true),
         "2026-01-11T20:30:00", 24},
        {"every day delivered", "2026-01-09T20:30:00", Times(24, 0, 0, true, true), "2026-01-10T20:30:00",
         24},
        {"minutes and seconds of now are kept", "2026-01-05T08:17:42", Times(5, 0, 0), "2026-01-05T13:17:42",
         5},
        {"wish hour 0 is none", "2026-01-05T08:17:42", Times(5, 0, 0), "2026-01-05T13:17:42", 5},
        {"wish hour 25 is none", "2026-01-05T08:17:42", Times(5, 0, 25), "2026-01-05T13:17:42", 5},
        {"wish hour -1 is none", "2026-01-05T08:17:42", Times(5, 0, -1), "2026-01-05T13:17:42", 5},
        {"no production time: now itself", "2026-01-05T08:17:42", Times(0, 0, 0), "2026-01-05T08:17:42", 0},
        {"negative production time: now itself", "2026-01-05T08:17:42", Times(-5, 3, 0),
         "2026-01-05T08:17:42", 0},
        {"walk starting on a Saturday", "2026-01-10T09:00:00", Times(3, 0, 0), "2026-01-12T03:00:00", 3},
        {"wish hour too early moves a day", "2026-01-05T08:00:00", Times(12, 12, 10), "2026-01-06T10:00:00",
         26},
        {"wish hour on Friday jumps the weekend", "2026-01-09T08:00:00", Times(12, 12, 10),
         "2026-01-12T10:00:00", 26},
        {"wish hour on Friday, Saturday delivered", "2026-01-09T08:00:00", Times(12, 12, 10, true),
         "2026-01-10T10:00:00", 26},
        {"day loop against the grown minimum only", "2026-01-09T08:00:00", Times(4, 30, 10),
         "2026-01-12T10:00:00", 26},
        {"wish hour earlier on the same day", "2026-01-05T08:00:00", Times(30, 0, 10), "2026-01-06T10:00:00",
         26},
        {"wish hour exactly at the minimum stays", "2026-01-05T08:00:00", Times(2, 2, 10),
         "2026-01-05T10:00:00", 2},
        {"wish hour one second before the minimum moves", "2026-01-05T08:00:01", Times(2, 2, 10),
         "2026-01-06T10:00:00", 25},
        {"skipped hours grow the minimum", "2026-01-09T20:00:00", Times(24, 24, 18), "2026-01-13T18:00:00",
         46},
        {"skipped hours grown minimum met", "2026-01-09T20:00:00", Times(24, 24, 22), "2026-01-12T22:00:00",
         26},
        {"a wish hour met on a Saturday off stays there", "2026-01-09T20:00:00", Times(4, 0, 10),
         "2026-01-10T10:00:00", 4},
        {"wish hour 24 is midnight of the next day", "2026-01-05T08:00:00", Times(2, 0, 24),
         "2026-01-06T00:00:00", 16},
        {"wish hour 1", "2026-01-05T08:00:00", Times(2, 0, 1), "2026-01-06T01:00:00", 17},
        {"spring change: six real hours", "2026-03-28T22:00:00", Times(6, 0, 0, true, true),
         "2026-03-29T05:00:00", 6},
        {"spring change on a weekend off", "2026-03-27T20:00:00", Times(24, 0, 0), "2026-03-30T20:00:00", 24},
        {"autumn change: six real hours", "2026-10-24T22:00:00", Times(6, 0, 0, true, true),
         "2026-10-25T03:00:00", 6},
        {"autumn change on a weekend off", "2026-10-23T20:00:00", Times(24, 0, 0), "2026-10-26T20:00:00", 24},
        // Six real hours end at 02:30 of the second pass; 02:30 reads as the first pass.
        {"autumn change: ending in the repeated hour", "2026-10-24T21:30:00", Times(6, 0, 0, true, true),
         "2026-10-25T03:30:00", 7},
        {"wish hour across the spring change", "2026-03-28T08:00:00", Times(20, 20, 9, true, true),
         "2026-03-29T09:00:00", 24},
    };
    // A wish hour replaces the time of day of the default moment, and the date then moves on by
    // days if that is too early. Monday 08:00 with Times(12, 12, 10): the default is 20:00, 10:00
    // that day is too early, so Tuesday 10:00. It may also fall before the default: Times(30, 0,
    // 10) leads to Tuesday 14:00 and then back to 10:00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CustomDateTime now = At(c.now);
        // Skipped hours do not help to reach the minimum. Friday 20:00 with Times(24, 24, 18):
        // Monday 18:00 is 70 real hours away but counts only 22, so the date moves to Tuesday
        // 18:00, which counts 46.
        const CustomDateTime date = DefaultRequestedDeliver(c.times, now);
        EXPECT_EQ(date.Date(), At(c.expected).Date());
        EXPECT_EQ(date.Time(), At(c.expected).Time());
        // A proposed date can itself miss the minimum: Friday 08:00 with Times(4, 30, 10) gives
        // Monday 10:00, which counts 74 - 48 = 26, and CheckTable expects TooShort for the same
        // moment.
        EXPECT_EQ(Check(c.times, now, date).CountedHours, c.counted);
    }
}

TEST_F(ProductionTimeRulesTest, CheckTable)
{
    // The minimum is compared first: a count below it is TooShort, with or without a wish hour.
    // Otherwise a count below the default is a Warning, unless a valid wish hour is set. Reaching
    // a limit exactly is enough: 24 of 24 is Neutral, and 12 with a minimum of 12 is no longer
    // TooShort.
    const struct Case {
        const char* name;
        const char* now;
        const char* chosen;
        OrderTimes times;
        qint64 counted;
        Verdict verdict;
        bool express;
    } cases[] = {
        {"exactly the default time", "2026-01-05T08:00:00", "2026-01-06T08:00:00", Times(24, 12, 0), 24,
         Verdict::Neutral, false},
        {"a second short of the default time", "2026-01-05T08:00:00", "2026-01-06T07:59:59", Times(24, 12, 0),
         23, Verdict::Warning, true},
        {"exactly the minimum", "2026-01-05T08:00:00", "2026-01-05T20:00:00", Times(24, 12, 0), 12,
         Verdict::Warning, true},
        {"below the minimum is express too", "2026-01-05T08:00:00", "2026-01-05T19:59:59", Times(24, 12, 0),
         11, Verdict::TooShort, true},
        {"wish hour: no warning below the default", "2026-01-05T08:00:00", "2026-01-05T20:00:00",
         Times(24, 12, 10), 12, Verdict::Neutral, false},
        {"wish hour: below the minimum, not express", "2026-01-05T08:00:00", "2026-01-05T19:00:00",
         Times(24, 12, 10), 11, Verdict::TooShort, false},
        {"wish hour 25 warns", "2026-01-05T08:00:00", "2026-01-05T20:00:00", Times(24, 12, 25), 12,
         Verdict::Warning, true},
        {"half hours round down", "2026-01-05T10:30:00", "2026-01-05T12:00:00", Times(2, 0, 0), 1,
         Verdict::Warning, true},
        {"weekend hours do not count", "2026-01-09T12:00:00", "2026-01-12T12:00:00", Times(24, 0, 0), 24,
         Verdict::Neutral, false},
        {"weekend hours do not count, one short", "2026-01-09T12:00:00", "2026-01-12T12:00:00",
         Times(25, 0, 0), 24, Verdict::Warning, true},
        {"Saturday delivered counts", "2026-01-09T12:00:00", "2026-01-12T12:00:00", Times(24, 0, 0, true), 48,
         Verdict::Neutral, false},
        {"the hour begun on Friday counts", "2026-01-09T23:30:00", "2026-01-10T00:30:00", Times(1, 1, 0), 1,
         Verdict::Neutral, false},
        {"the hour begun on Saturday is skipped", "2026-01-09T23:30:00", "2026-01-10T01:30:00",
         Times(2, 2, 0), 1, Verdict::TooShort, true},
        {"a walk from Saturday", "2026-01-10T09:00:00", "2026-01-12T03:00:00", Times(3, 3, 0), 3,
         Verdict::Neutral, false},
        {"the chosen moment is now", "2026-01-05T08:00:00", "2026-01-05T08:00:00", Times(0, 0, 0), 0,
         Verdict::Neutral, false},
        {"now with a minimum", "2026-01-05T08:00:00", "2026-01-05T08:00:00", Times(0, 1, 0), 0,
         Verdict::TooShort, false},
        {"earlier than now counts -1", "2026-01-05T08:00:00", "2026-01-05T07:00:00", Times(0, 0, 0), -1,
         Verdict::TooShort, true},
        {"earlier than now with a wish hour", "2026-01-05T08:00:00", "2026-01-01T07:00:00", Times(0, 0, 10),
         -1, Verdict::TooShort, false},
        {"grown minimum example: 74 - 48", "2026-01-09T08:00:00", "2026-01-12T10:00:00", Times(4, 30, 10), 26,
         Verdict::TooShort, false},
        {"spring change, everything delivered", "2026-03-28T12:00:00", "2026-03-30T12:00:00",
         Times(47, 47, 0, true, true), 47, Verdict::Neutral, false},
        {"spring change, weekend off", "2026-03-28T12:00:00", "2026-03-30T12:00:00", Times(12, 12, 0), 12,
         Verdict::Neutral, false},
        {"autumn change, everything delivered", "2026-10-24T12:00:00", "2026-10-26T12:00:00",
         Times(49, 49, 0, true, true), 49, Verdict::Neutral, false},
        {"autumn change, weekend off", "2026-10-24T12:00:00", "2026-10-26T12:00:00", Times(13, 12, 0), 12,
         Verdict::Warning, true},
    };
    // An hour belongs to the day on which it begins: Friday 23:30 to Saturday 00:30 counts 1, and
    // the hour after it adds nothing. From 28 March 12:00 to 30 March 12:00 there are 47 real
    // hours; with the weekend off only Monday's 12 remain, as in autumn, where the span is 49.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckResult result = Check(c.times, At(c.now), At(c.chosen));
        // A moment before now counts a flat -1, not its distance: one hour back and four days back
        // give the same. This puts it below even a minimum of 0, while now itself counts 0 and
        // passes.
        EXPECT_EQ(result.CountedHours, c.counted);
        EXPECT_EQ(result.verdict, c.verdict);
        // Express follows the default time and not the verdict. With Times(0, 1, 0) and now as the
        // chosen moment, 0 is below the minimum but not below the default, so the result is
        // TooShort without Express.
        EXPECT_EQ(result.Express, c.express);
    }
}

TEST_F(ProductionTimeRulesTest, OrderValuesAreWholeNumbersAndFlags)
{
    Order order;
    EXPECT_EQ(ReadTimes(order).DefaultProductionTime, 0) << "empty reads 0";
    // Blanks around the digits are accepted, while a text that is no number, like the next one,
    // reads as 0 just as an empty field does.
    order.DefaultProductionTime()->SetValue(QStringLiteral(" 48 "));
    order.MinProductionTime()->SetValue(QStringLiteral("twelve"));
    // Too large for 32 bits but not for qint64: it has to end at the bound, not at 0 like an
    // unreadable text.
    order.ProductionWishTime()->SetValue(QStringLiteral("99999999999"));
    order.Field(OrderField::StrDeliverOnSaturday)->SetValue(QStringLiteral("T"));
    order.Field(OrderField::StrDeliverOnSunday)->SetValue(QStringLiteral("f"));
    const OrderTimes times = ReadTimes(order);
    EXPECT_EQ(times.DefaultProductionTime, 48);
    EXPECT_EQ(times.MinProductionTime, 0);
    EXPECT_EQ(times.ProductionWishTime, kMaxHours) << "an absurd value is bounded";
    EXPECT_TRUE(times.DeliverOnSaturday);
    EXPECT_FALSE(times.DeliverOnSunday);
}

TEST_F(ProductionTimeRulesTest, AbsurdProductionTimesStayFastAndInRange)
{
    const CustomDateTime now = At("2026-01-05T08:00:00");
    // The wish hour is set too, so that moving to an hour of the day is also tried on a date this
    // far off.
    const OrderTimes huge = Times(kMaxHours, kMaxHours, 10);
    const CustomDateTime date = DefaultRequestedDeliver(huge, now);
    EXPECT_GT(date.Year(), 2100);
    EXPECT_LE(date.Year(), 9999);
    EXPECT_EQ(date.Hour(), 10);
    // Only the magnitude is checked here, not an exact count.
    EXPECT_GT(Check(huge, now, date).CountedHours, kMaxHours / 2);
}

TEST_F(ProductionTimeRulesTest, LabelTextsAndColours)
{
    // The label follows the language held in the preferences, so it has to be set before the first
    // text is asked for; the switch further down takes effect on the next call.
    SharedPreferences().SetLanguageID(QStringLiteral("en-US"));
    const OrderTimes times = Times(36, 8, 0);
    EXPECT_EQ(
        LabelText(Verdict::Warning, times, Window::FormCalendar),
        "Warning: a productiontime less than 36 hours can not be guaranted. Please contact your Vantorel "
        "contact-person.");
    // The error quotes the minimum (8), the warning above the default time (36).
    EXPECT_EQ(LabelText(Verdict::TooShort, times, Window::JobWizzard),
              "Error: a productiontime less than 8 hours is not possible!");
    EXPECT_TRUE(LabelText(Verdict::Neutral, times, Window::FormCalendar).startsWith("At the end choose"));
    // A null QString equals an empty one, so either passes as no text.
    EXPECT_EQ(LabelText(Verdict::Neutral, times, Window::JobWizzard), QString());
    SharedPreferences().SetLanguageID(QStringLiteral("de-DE"));
    // A negative minimum is quoted as it stands, not raised to 0.
    EXPECT_EQ(LabelText(Verdict::TooShort, Times(36, -4, 0), Window::FormCalendar),
              "Fehler: Eine Produktionszeit von weniger als -4 Stunden ist nicht möglich!");

    // FormCalendar has a light and a dark colour for each verdict, while JobWizzard gives the same
    // result in both modes. Its Neutral has no colour at all, which differs from black: a caller
    // has to handle the empty optional.
    const struct Case {
        Verdict verdict;
        Window window;
        bool dark;
        std::optional<QRgb> colour;
    } cases[] = {
        {Verdict::Neutral, Window::FormCalendar, false, qRgb(0, 0, 0)},
        {Verdict::Neutral, Window::FormCalendar, true, qRgb(0xFF, 0xFF, 0xFF)},
        {Verdict::Warning, Window::FormCalendar, false, qRgb(0xBD, 0x78, 0x00)},
        {Verdict::Warning, Window::FormCalendar, true, qRgb(0xFF, 0xA2, 0x01)},
        {Verdict::TooShort, Window::FormCalendar, false, qRgb(0xAF, 0x18, 0x0F)},
        {Verdict::TooShort, Window::FormCalendar, true, qRgb(0xFC, 0x51, 0x53)},
        {Verdict::Neutral, Window::JobWizzard, false, std::nullopt},
        {Verdict::Neutral, Window::JobWizzard, true, std::nullopt},
        {Verdict::Warning, Window::JobWizzard, false, qRgb(0xDD, 0x77, 0x00)},
        {Verdict::Warning, Window::JobWizzard, true, qRgb(0xDD, 0x77, 0x00)},
        {Verdict::TooShort, Window::JobWizzard, false, qRgb(0xDD, 0x00, 0x00)},
        {Verdict::TooShort, Window::JobWizzard, true, qRgb(0xDD, 0x00, 0x00)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelColour(c.verdict, c.window, c.dark), c.colour)
            << int(c.verdict) << " " << int(c.window) << " " << c.dark;
}
