#include "settings/LeadingInteger.h"
#include "support/GermanNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The one reader of "the number a text begins with": settings, proxy ports, quantities
// and the service's order numbers all go through it, so its ends of range matter.
TEST(LeadingInteger, WholeNumberOfTheLeadingValueHeldToSixtyFourBits)
{
    const struct {
        const char* text;
        qint64 expected;
    } cases[] = {
        {"12", 12},
        {"  12abc", 12},
        {"\t-7.9", -7},
        {"+3", 3},
        {"0.99", 0},
        {"4711\r\n", 4711},
        {"1e3", 1000},
        {"1.5E2x", 150},
        {"2e", 2},  // no exponent without digits
        {"2e+", 2}, //
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"99999999999999999999999", kMax},
        {"1e19", kMax},
        {"-1e19", kMin},
        {"1e400", kMax}, // beyond a double too
        {"-1e400", kMin},
        {"1e-400", 0},
        {"9.9e18", kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsText::LeadingInteger(QString::fromLatin1(c.text)), c.expected)
            << '"' << c.text << '"';
}

} // namespace

namespace {

// The job wizard's count: the real value of the leading number, so 1.5 and 0.9 differ.
TEST(LeadingNumber, RealValueOfTheLeadingNumber)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {"3 Bilder", 3}, {"0.9", 0.9}, {"2abc", 2},         {"abc", 0},
        {"", 0},      {"  12", 12},    {"-2", -2},   {".5x", 0.5},        {"1e3", 1000},
        {"2e", 2},    {"-", 0},        {"1,5", 1},   {"1e400", HUGE_VAL},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SettingsText::LeadingNumber(QString::fromLatin1(c.text)), c.expected)
            << '"' << c.text << '"';
}

} // namespace

namespace {

// Service numbers are written with a point. Under a German locale, which Qt's start-up applies
// to the C library, they read the same.
TEST(LeadingNumber, ServiceNumbersReadTheSameUnderAGermanLocale)
{
    vt::test::GermanNumbers german;
    ASSERT_TRUE(german.Active()) << "the C library does not read numbers as in Germany";
    const struct {
        const char* text;
        qint64 integer;
        double number;
    } cases[] = {
        {"1.5", 1, 1.5},       {"2.5e3", 2500, 2500}, {"1.5E2x", 150, 150},        {"-0.75e1", -7, -7.5},
        {"1,5", 1, 1},         {"1e19", kMax, 1e19},  {"-1e400", kMin, -HUGE_VAL}, {"1e-400", 0, 0},
        {".5e1 Bilder", 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsText::LeadingInteger(QString::fromLatin1(c.text)), c.integer)
            << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(SettingsText::LeadingNumber(QString::fromLatin1(c.text)), c.number)
            << '"' << c.text << '"';
    }
}

} // namespace
