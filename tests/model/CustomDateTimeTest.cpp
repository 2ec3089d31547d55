/*
 * Checks how CustomDateTime parses and writes the 14-digit service text, formats for display,
 * moves between UTC and local time, measures differences and reads its clock; the last test checks
 * the duration OrderOperationResponse derives from two such texts. Most tests run in a fixture
 * that switches the process to Berlin time, so the expected hours also hold on a machine in
 * another zone. Time zone, clock and display locale are shared by the whole process, so what a
 * test sets has to be undone before the next one starts. The offset scope test picks its own zones
 * instead.
 */
#include "model/CustomDateTime.h"
#include "model/AbstractObject.h"
#include "model/ModelGlobals.h"
#include "model/OrderOperationResponse.h"
#include "support/LocalTimeZone.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Runs a test in a fixed zone with daylight saving (CET/CEST).
class BerlinTime : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // qgetenv gives an empty array both for an unset TZ and for an empty one, so m_had records
        // which it was. Both must be read before the variable is overwritten.
        m_old = qgetenv("TZ");
        m_had = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library re-reads TZ here; changing the environment alone need not reach its local
        // time conversion.
        tzset();
    }
    void TearDown() override
    {
        // An empty TZ is not the same as none, so a variable that was missing is removed again
        // rather than set to an empty text.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
        // The clock and the display locale are static, so they would otherwise carry over into the
        // tests that follow.
        CustomDateTime::SetClock({});
        CustomDateTime::SetDisplayLocale(std::nullopt);
    }

  private:
    QByteArray m_old;
    bool m_had = false;
};

// Builds a value from its fields and dereferences the result unchecked, so callers must pass a
// date and time that exist.
CustomDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return *CustomDateTime::FromFields(y, mo, d, h, mi, s, ms);
}

TEST_F(BerlinTime, ParseTable)
{
    struct Row {
        const char* text;
        bool set;
    };
    // Accepted are exactly 14 ASCII digits that form a real date and time. Several rejected rows
    // are 14 characters long, with a blank, sign, dot or letter among them, so a check of the
    // length alone would let them through. 2000 is a leap year because 400 divides it, 1900 is
    // not. 00010101000000 is well formed but equals the minimum value, which counts as not set;
    // one second later is set.
    const Row rows[] = {
        {"20240229123456", true},
        {"20000229000000", true},
        {"99991231235959", true},
        {"00010101000001", true},
        {"", false},
        {"2024022912345", false},
        {"202402291234560", false},
        {" 20240229123456", false},
        {"20240229123456 ", false},
        {"2024022912345 ", false},
        {"2024-229123456", false},
        {"2024022912.456", false},
        {"2024022912a456", false},
        {"+2024022912345", false},
        {"20240001000000", false},
        {"20241301000000", false},
        {"20240100000000", false},
        {"20240431000000", false},
        {"20240101240000", false},
        {"20240101006000", false},
        {"20240101000060", false},
        {"00000101000000", false},
        {"20230229000000", false},
        {"19000229000000", false},
        {"00010101000000", false},
        {"２０２４０２２９１２３４５６", false},
    };
    for (const Row& row : rows) {
        // fromUtf8 is needed for the row of full-width digits: they are digits to Unicode, yet
        // must be refused.
        const CustomDateTime value(QString::fromUtf8(row.text));
        EXPECT_EQ(value.IsSet(), row.set) << row.text;
        if (!row.set) {
            // A refused text leaves the minimum value, not a partly filled one.
            EXPECT_EQ(value, CustomDateTime::MinValue()) << row.text;
        }
    }
    const CustomDateTime leap(QStringLiteral("20240229123456"));
    EXPECT_EQ(leap.Year(), 2024);
    EXPECT_EQ(leap.Month(), 2);
    EXPECT_EQ(leap.Day(), 29);
    EXPECT_EQ(leap.Hour(), 12);
    EXPECT_EQ(leap.Minute(), 34);
    EXPECT_EQ(leap.Second(), 56);
}

TEST_F(BerlinTime, ServiceTextRoundTrip)
{
    EXPECT_EQ(CustomDateTime().ToDBDateTimeString(), QStringLiteral("00010101000000"));
    EXPECT_EQ(CustomDateTime(QStringLiteral("20240229123456")).ToDBDateTimeString(),
              QStringLiteral("20240229123456"));
    // UTC fields that fall into the local spring-forward gap are kept as they are.
    EXPECT_EQ(CustomDateTime(QStringLiteral("20260329023000")).ToDBDateTimeString(),
              QStringLiteral("20260329023000"));
    // The year 987 has to be padded to 0987, or the text would have 13 digits and could not be
    // parsed back.
    const CustomDateTime value = At(987, 6, 5, 4, 3, 2);
    EXPECT_EQ(value.ToDBDateTimeString(), QStringLiteral("09870605040302"));
    EXPECT_EQ(CustomDateTime(value.ToDBDateTimeString()), value);
}

TEST_F(BerlinTime, DisplayTextsUseTheDisplayLocale)
{
    CustomDateTime::SetDisplayLocale(QLocale(QLocale::German, QLocale::Germany));
    const CustomDateTime value = At(2026, 12, 31, 23, 30, 0);
    EXPECT_EQ(value.DateTimeDisplayString(), QStringLiteral("31.12.26 23:30"));
    EXPECT_EQ(value.ShortDate(), QStringLiteral("31.12.26"));
    // A value that is not set shows as a dash, whether it was built empty or parsed from the
    // minimum text.
    EXPECT_EQ(CustomDateTime().DateTimeDisplayString(), QStringLiteral("-"));
    EXPECT_EQ(CustomDateTime(QStringLiteral("00010101000000")).DateTimeDisplayString(), QStringLiteral("-"));

    CustomDateTime::SetDisplayLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(value.ShortDate(), QStringLiteral("12/31/26"));
    // Only the start is compared, which leaves open how the locale separates and writes the mark
    // for the afternoon.
    EXPECT_TRUE(value.DateTimeDisplayString().startsWith(QStringLiteral("12/31/26 11:30")));
}

// The form to the minute drops only the seconds, in the locale's own order and separators;
// the default locale (as a test or the system sets it) is the display locale.
TEST_F(BerlinTime, DisplayTextToTheMinuteDropsOnlyTheSeconds)
{
    // Only the C locale's text carries seconds here, so it is the one row where the two columns
    // differ; the others guard against cutting off minutes or the PM mark.
    const struct {
        const char* locale;
        const char* whole;
        const char* toMinute;
    } cases[] = {
        {"C", "31 Dec 2026 23:30:05", "31 Dec 2026 23:30"},
        {"de_DE", "31.12.26 23:30", "31.12.26 23:30"},
        {"en_US", "12/31/26 11:30 PM", "12/31/26 11:30 PM"},
        {"pt_PT", "31/12/26 23:30", "31/12/26 23:30"},
    };
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    // The checks in between are EXPECTs, which do not leave the test early, so the restoring line
    // is reached.
    const QLocale before;
    const CustomDateTime value = At(2026, 12, 31, 23, 30, 5);
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(value.DateTimeDisplayString(), QString::fromUtf8(c.whole)) << c.locale;
        EXPECT_EQ(value.DateTimeDisplayStringToMinute(), QString::fromUtf8(c.toMinute)) << c.locale;
    }
    QLocale::setDefault(before);
    EXPECT_EQ(CustomDateTime().DateTimeDisplayStringToMinute(), QStringLiteral("-"));
}

TEST_F(BerlinTime, ShortTimeAlternate)
{
    EXPECT_EQ(At(2026, 1, 1, 9, 5, 0).ShortTimeAlternate(), QStringLiteral("09:05"));
    EXPECT_EQ(At(2026, 1, 1, 0, 0, 0).ShortTimeAlternate(), QStringLiteral("00:00"));
    EXPECT_EQ(At(2026, 1, 1, 23, 59, 0).ShortTimeAlternate(), QStringLiteral("23:59"));
}

TEST_F(BerlinTime, OffsetMovesUseTheOffsetOfEachValuesOwnInstant)
{
    struct Row {
        const char* utc;
        const char* local;
    };
    // On 29 March 2026 Berlin goes from UTC+1 to UTC+2 at 01:00 UTC. 00:59:59 UTC is therefore
    // 01:59:59 local, and one second later the local clock reads 03:00:00.
    const Row rows[] = {
        {"20260115120000", "20260115130000"}, // winter: +1 h
        {"20260715120000", "20260715140000"}, // summer: +2 h
        {"20251231233000", "20260101003000"}, // across the year end
        {"20260329005959", "20260329015959"}, // just before the spring change
        {"20260329010000", "20260329030000"}, // the change itself
    };
    for (const Row& row : rows) {
        const CustomDateTime utc(QString::fromLatin1(row.utc));
        const CustomDateTime local = utc.AddGMTOffset();
        EXPECT_EQ(local.ToDBDateTimeString(), QLatin1StringView(row.local)) << row.utc;
        // The way back has to find the offset from the local fields: 03:00 on the day of the
        // change takes off two hours and gives 01:00 UTC again.
        EXPECT_EQ(local.RemoveGTMOffset().ToDBDateTimeString(), QLatin1StringView(row.utc)) << row.utc;
        EXPECT_EQ(utc.ToLocalTime(), local);
        EXPECT_EQ(utc.ToDBDateTimeString(), QLatin1StringView(row.utc)); // receiver unchanged
    }
    // Whatever the present season, a summer date moves by two hours and a winter one by one.
    for (const char* now : {"2026-01-10T10:00:00", "2026-07-10T10:00:00"}) {
        const QDateTime fixed = QDateTime::fromString(QString::fromLatin1(now), Qt::ISODate);
        CustomDateTime::SetClock([fixed] { return fixed; });
        EXPECT_EQ(CustomDateTime(QStringLiteral("20260715120000")).AddGMTOffset().Hour(), 14);
        EXPECT_EQ(CustomDateTime(QStringLiteral("20260115120000")).AddGMTOffset().Hour(), 13);
    }
}

// A list's scope reuses the offset of each six hours and gives what each value alone gives,
// also next to a change at an odd minute.
TEST(CustomDateTimeOffsetScope, ValuesConvertAsWithoutTheScope)
{
    // The texts lie on both sides of the spring and autumn changes and of 1 January 1970, so that
    // instants before the epoch are covered too.
    const char* const utcTexts[] = {"20260115120000", "20260715120000", "20260329005959", "20260329010000",
                                    "20260329010659", "20260329010700", "20261025005959", "20261025010000",
                                    "19700101000000", "19691231234500", "20260329011459", "20260329011500"};
    // The second zone is a POSIX rule: UTC+1, with summer time from the last Sunday in March at
    // 02:07 to the last Sunday in October at 03:00. Its spring change falls at 01:07 UTC, inside a
    // block of six hours, where one offset cannot serve the whole block.
    for (const char* zone : {"Europe/Berlin", "XST-1XDT,M3.5.0/2:07,M10.5.0/3", "Asia/Kathmandu"}) {
        LocalTimeZone tz(zone);
        QStringList alone;
        for (const char* text : utcTexts)
            alone << CustomDateTime(QString::fromLatin1(text)).AddGMTOffset().ToDBDateTimeString();
        QStringList scoped;
        {
            // The scope ends with these braces, before the loop moves on to another zone whose
            // offsets differ.
            CustomDateTime::OffsetScope scope;
            for (int round = 0; round < 2; ++round) // the second round from what the first kept
                for (const char* text : utcTexts)
                    scoped << CustomDateTime(QString::fromLatin1(text)).AddGMTOffset().ToDBDateTimeString();
        }
        EXPECT_EQ(scoped, alone + alone) << zone;
    }
    // Declared before the scope, so the scope is destroyed first and the zone outlives it.
    LocalTimeZone odd("XST-1XDT,M3.5.0/2:07,M10.5.0/3");
    CustomDateTime::OffsetScope scope;
    EXPECT_EQ(CustomDateTime(QStringLiteral("20260329010659")).AddGMTOffset().ToDBDateTimeString(),
              QStringLiteral("20260329020659"));
    EXPECT_EQ(CustomDateTime(QStringLiteral("20260329010700")).AddGMTOffset().ToDBDateTimeString(),
              QStringLiteral("20260329030700"));
}

TEST_F(BerlinTime, NotSetValueStaysAsItIsAndFractionsAreDropped)
{
    EXPECT_FALSE(CustomDateTime().AddGMTOffset().IsSet());
    EXPECT_FALSE(CustomDateTime().RemoveGTMOffset().IsSet());
    EXPECT_FALSE(CustomDateTime().ToUTCTime().IsSet());
    // The offset move works on whole seconds: the 700 ms given here are gone afterwards.
    EXPECT_EQ(At(2026, 7, 1, 10, 0, 0, 700).AddGMTOffset().Millisecond(), 0);
}

TEST_F(BerlinTime, HourAndMinuteDiffTable)
{
    const CustomDateTime base = At(2026, 5, 10, 10, 0, 0);
    struct Row {
        qint64 secondsLater;
        qint64 hours;
        qint64 minutes;
    };
    // Whole units are counted from the receiver to the argument, rounded down: 18059 seconds give
    // 5 hours and 300 minutes. An earlier argument gives -1 however far back it lies, so one
    // second and a full day before yield the same answer.
    const Row rows[] = {
        {0, 0, 0},
        {-1, -1, -1},
        {-3600 * 24, -1, -1},
        {59, 0, 0},
        {60, 0, 1},
        {3599, 0, 59},
        {3600, 1, 60},
        {3600 * 5 + 59, 5, 300},
        {qint64(3600) * 24 * 365 * 30, 24 * 365 * 30, qint64(60) * 24 * 365 * 30},
    };
    for (const Row& row : rows) {
        const CustomDateTime other = base.AddSeconds(row.secondsLater);
        EXPECT_EQ(base.HourDiff(other), row.hours) << row.secondsLater;
        EXPECT_EQ(base.MinuteDiff(other), row.minutes) << row.secondsLater;
    }
    // From the not-set value to today: no stepping, an answer at once.
    EXPECT_GT(CustomDateTime().MinuteDiff(base), qint64(1'000'000'000));
    // MinuteDiff counts from whole seconds, HourDiff keeps the fraction.
    const CustomDateTime withFraction = At(2026, 5, 10, 10, 0, 0, 500);
    // 59.7 seconds really lie between these two, but without the fractions it is 60, hence one
    // minute. The hour case below has 3599.7 seconds and stays at 0.
    EXPECT_EQ(withFraction.MinuteDiff(At(2026, 5, 10, 10, 1, 0, 200)), 1);
    EXPECT_EQ(withFraction.HourDiff(At(2026, 5, 10, 11, 0, 0, 200)), 0);
}

TEST_F(BerlinTime, DiffsCountElapsedTimeAcrossTheSpringChange)
{
    // The fields are read as local time. The clocks show two hours between them, but 02:00 to
    // 03:00 was skipped that night, so one hour passed.
    const CustomDateTime before = At(2026, 3, 29, 1, 30, 0);
    const CustomDateTime after = At(2026, 3, 29, 3, 30, 0);
    EXPECT_EQ(before.HourDiff(after), 1);
    EXPECT_EQ(before.MinuteDiff(after), 60);
}

TEST_F(BerlinTime, MovingAValueInsideTheSpringGapStaysSet)
{
    // 02:30 does not exist in Berlin on this day. Arithmetic must still work on such a value,
    // because a service text holding UTC fields can carry it.
    const CustomDateTime inGap(QStringLiteral("20260329023000"));
    const CustomDateTime moved = inGap.AddMinutes(10);
    EXPECT_TRUE(moved.IsSet());
    EXPECT_EQ(inGap.MinuteDiff(moved), 10);
    EXPECT_TRUE(inGap.RemoveGTMOffset().IsSet());
    EXPECT_EQ(At(2026, 5, 10, 10, 0, 0).AddMinutes(-90).ToDBDateTimeString(),
              QStringLiteral("20260510083000"));
    EXPECT_EQ(At(2026, 5, 10, 10, 0, 0).AddDays(-10).ToDBDateTimeString(), QStringLiteral("20260430100000"));
}

TEST_F(BerlinTime, ClockSeamDrivesNow)
{
    // The clock supplies a UTC instant; Now turns it into local time, two hours ahead in July, and
    // keeps the milliseconds, while UtcNow drops them.
    const QDateTime fixed(QDate(2026, 7, 1), QTime(10, 0, 0, 250), Qt::UTC);
    CustomDateTime::SetClock([fixed] { return fixed; });
    EXPECT_EQ(CustomDateTime::Now().ToDBDateTimeString(), QStringLiteral("20260701120000"));
    EXPECT_EQ(CustomDateTime::Now().Millisecond(), 250);
    EXPECT_EQ(CustomDateTime::UtcNow().ToDBDateTimeString(), QStringLiteral("20260701100000"));
    EXPECT_EQ(CustomDateTime::UtcNow().Millisecond(), 0);
}

TEST_F(BerlinTime, OperationDurationNeedsBothTimesAndUsesUtcInstants)
{
    struct Row {
        const char* start;
        const char* end;
        qint64 seconds;
    };
    // The result is end minus start in seconds and may be negative; if either text is missing or
    // unreadable it is 0. In the autumn row both instants read 02:30 on the local clock, so a
    // difference of local fields would be 0 instead of 3600.
    const Row rows[] = {
        {"20260510080000", "20260510093000", 5400},
        {"20260510093000", "20260510080000", -5400},
        {"20260510080000", "20260510080000", 0},
        {"", "", 0},
        {"", "20260510093000", 0},
        {"garbage", "20260510093000", 0},
        {"20260510080000", "", 0},
        {"20260329003000", "20260329013000", 3600}, // across the local spring change
        {"20261025003000", "20261025013000", 3600}, // across the local autumn change
    };
    for (const Row& row : rows) {
        const auto record =
            std::dynamic_pointer_cast<OrderOperationResponse>(Globals::StaticAbstractObject()->XMLtoObject(
                QStringLiteral(
                    "<orderoperationresponse><StrOperationStart>%1</StrOperationStart>"
                    "<StrOperationEnd>%2</StrOperationEnd><operationquantity>12</operationquantity>"
                    "</orderoperationresponse>")
                    .arg(QString::fromLatin1(row.start), QString::fromLatin1(row.end))));
        // The cast yields null when the root tag produced another type; ASSERT stops here, before
        // the pointer is used.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->OperationDuration(), row.seconds) << row.start << " " << row.end;
        EXPECT_EQ(record->OperationQuantity()->Value(), QVariant(QStringLiteral("12")));
    }
    EXPECT_EQ(OrderOperationResponse().OperationDuration(), 0);
    EXPECT_EQ(OrderOperationResponse().OperationQuantity()->Text(), QStringLiteral("0"));
}

} // namespace
