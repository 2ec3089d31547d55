/*
 * Checks which characters the service text can carry: Carries judges a single code point, and
 * Carriable filters a whole UTF-16 string by the same rule.
 */
#include "common/ServiceText.h"

#include <gtest/gtest.h>

namespace {

// XML 1.0's characters, with both sides of every boundary.
TEST(ServiceText, CarriesWhatXmlCanHold)
{
    const struct {
        char32_t c;
        bool carried;
    } cases[] = {
        {0x00, false},   {0x01, false},   {0x08, false},    {0x09, true},      {0x0A, true},
        {0x0B, false},   {0x0C, false},   {0x0D, true},     {0x0E, false},     {0x1F, false},
        {0x20, true},    {0x7F, true},    {0x85, true},     {0xD7FF, true},    {0xD800, false},
        {0xDFFF, false}, {0xE000, true},  {0xFFFD, true},   {0xFFFE, false},   {0xFFFF, false},
        {0x10000, true}, {0x1F600, true}, {0x10FFFF, true}, {0x110000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceText::Carries(c.c), c.carried) << std::hex << uint32_t(c.c);
}

TEST(ServiceText, CarriableDropsOnlyWhatCannotBeCarried)
{
    // Together the two halves form U+1F600, a character that XML allows.
    const QChar high(0xD83D), low(0xDE00);
    // The literal is split after \x01 because the following b would otherwise be read as another
    // hex digit. The characters 0x01 and 0x1F drop out; tab, CR, LF and 0x7F stay.
    EXPECT_EQ(ServiceText::Carriable(QStringLiteral("a\x01"
                                                    "b\tc\x1f\r\nd\x7f")),
              QStringLiteral("ab\tc\r\nd\x7f"));
    EXPECT_EQ(ServiceText::Carriable(QString() + 'a' + high + low + 'b'), QString() + 'a' + high + low + 'b');
    EXPECT_EQ(ServiceText::Carriable(QString() + 'a' + high + 'b' + low), QStringLiteral("ab"))
        << "lone halves";
    // Both halves are there but in the wrong order, so they form no pair and both go.
    EXPECT_EQ(ServiceText::Carriable(QString() + low + high), QString());
}

} // namespace
