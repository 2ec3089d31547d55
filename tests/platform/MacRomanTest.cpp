/*
 * Pins the Mac Roman conversion with known pairs, then checks the replacement of unmappable
 * characters and a round trip over every byte value.
 */
#include "platform/MacRoman.h"

#include <gtest/gtest.h>

namespace {

TEST(MacRoman, KnownBytesBothWays)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"Vantorel 2.3.6", "Vantorel 2.3.6"},
        {"Ä", "\x80"},
        {"é", "\x8E"},
        {"ß", "\xA7"},
        {"€", "\xDB"},
        {"ÿ", "\xD8"},
        {"ˇ", "\xFF"},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(MacRoman::FromUnicode(QString::fromUtf8(text)), bytes) << text;
        EXPECT_EQ(MacRoman::ToUnicode(bytes), QString::fromUtf8(text)) << text;
    }
}

TEST(MacRoman, CharactersItCannotHoldBecomeQuestionMarks)
{
    // The emoji takes two UTF-16 units in a QString, yet must give one question mark, not two.
    EXPECT_EQ(MacRoman::FromUnicode(QString::fromUtf8("aЖ😀b")), "a??b");
}

TEST(MacRoman, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Fails if two byte values decode to the same character.
    EXPECT_EQ(MacRoman::FromUnicode(MacRoman::ToUnicode(all)), all);
}

} // namespace
