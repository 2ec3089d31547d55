/*
 * Checks the conversion between Unicode text and Windows-1252 bytes, including what becomes of
 * characters the code page lacks.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, RoundTripTable)
{
    const struct {
        const char* text;
        // A lost character gives one ? even when it is a surrogate pair in the QString, so a😀b
        // becomes a?b.
        const char* back;
    } cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"Größe ÄÖÜ äöü ß", "Größe ÄÖÜ äöü ß"},
        {"€ ‚ƒ„…†‡ˆ‰Š‹Œ Ž ‘’“”•–—˜™š›œ žŸ", "€ ‚ƒ„…†‡ˆ‰Š‹Œ Ž ‘’“”•–—˜™š›œ žŸ"},
        {"\u00a0¡ÿ", "\u00a0¡ÿ"},
        {"Ωmega", "?mega"},
        {"日本語", "???"},
        {"a😀b", "a?b"},
        {"\u0081", "?"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Windows1252::RoundTrip(QString::fromUtf8(c.text)), QString::fromUtf8(c.back)) << c.text;
}

TEST(Windows1252, BytesBothWays)
{
    EXPECT_EQ(Windows1252::FromUnicode(QString::fromUtf8("€é")), QByteArray("\x80\xe9"));
    // Byte 0x81 has no character assigned, so it decodes to ?, while its neighbour 0x9f is Ÿ.
    EXPECT_EQ(Windows1252::ToUnicode(QByteArray("\x80\xe9\x81\x9f")), QString::fromUtf8("€é?Ÿ"));
}

} // namespace
