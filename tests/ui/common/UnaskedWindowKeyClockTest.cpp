#include "ui/common/UnaskedWindowKeyClock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// When the user typed each key, on the program's clock, from the window system's stamps (its own
// clock, in milliseconds that wrap at 32 bits): a key that the program gets to late counts when it
// was typed; a key without a stamp, or with one from another clock, counts when the program got to
// it.
namespace {

struct KeyReachesTheProgram {
    quint64 stamp;    // the window system's time of the key; 0: none
    qint64 handledAt; // when the program gets to it, on its own clock
    qint64 typedAt;   // when it was typed, on the program's clock
};

struct KeyStampRow {
    const char* name;
    std::vector<KeyReachesTheProgram> keys; // in the order they reach the program
};

void PrintTo(const KeyStampRow& row, std::ostream* os)
{
    *os << row.name;
}

const KeyStampRow kKeyStampRows[] = {
    {"AKeyThatWaitsWhileTheProgramIsHeldUpCountsWhenTyped",
     {{500000, 1000000, 1000000}, {503000, 1003500, 1003000}}},
    {"TheKeysAfterTheWaitCountWhenTypedToo",
     {{500000, 1000000, 1000000}, {503000, 1003500, 1003000}, {503100, 1003501, 1003100}}},
    // The program read the same key twice (the shortcut map's look, then the press).
    {"TheSameKeyReadAgainLaterKeepsItsMoment",
     {{500000, 1000000, 1000000}, {503000, 1003500, 1003000}, {503000, 1003520, 1003000}}},
    // The first key waited: the next one, which came through at once, shows how the clocks lie.
    {"AKeyFasterThanTheOnesBeforePlacesTheClocksAnew",
     {{500000, 1000400, 1000400}, {502000, 1002000, 1002000}, {505000, 1005300, 1005000}}},
    // The second key typed 256 ms before the wrap and read half a second later, after it; the third
    // 2560 ms after the wrap.
    {"TheWindowSystemsClockWrapsAt32Bits",
     {{0xFFFFF000, 1000000, 1000000}, {0xFFFFFF00, 1004340, 1003840}, {0x00000A00, 1006656, 1006656}}},
    // The same, the key 2560 ms after the wrap read half a second late too: only its difference to
    // the clock placed before the wrap, taken modulo 32 bits, tells when it was typed.
    {"AKeyTypedAfterTheWrapAndReadLateCountsWhenTyped",
     {{0xFFFFF000, 1000000, 1000000}, {0xFFFFFF00, 1004340, 1003840}, {0x00000A00, 1007156, 1006656}}},
    // The program stood still for over half a minute between a letter and the Return typed 3 s
    // after it: it gets to the Return, and the key after it, all at once.
    {"AKeyReadAfterTheProgramStoodStillOverHalfAMinuteCountsWhenTyped",
     {{500000, 1000000, 1000000}, {503000, 1033800, 1003000}, {503100, 1033801, 1003100}}},
    {"AKeyWithoutAStampCountsWhenTheProgramGetsToIt", {{500000, 1000000, 1000000}, {0, 1003500, 1003500}}},
    // Half a minute and more before the keys before it make out: not the window system's clock.
    {"AStampFromAnotherClockCountsWhenTheProgramGetsToIt",
     {{500000, 1000000, 1000000}, {20000, 1003500, 1003500}, {20900, 1004400, 1004400}}},
};

class TheKeyClock : public ::testing::TestWithParam<KeyStampRow> {};

TEST_P(TheKeyClock, PlacesEachKeyWhenItWasTyped)
{
    UnaskedWindowKeyClock clock;
    const KeyStampRow& row = GetParam();
    for (size_t i = 0; i < row.keys.size(); ++i)
        EXPECT_EQ(clock.TypedAt(row.keys[i].stamp, row.keys[i].handledAt), row.keys[i].typedAt)
            << "key " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(EachWay, TheKeyClock, ::testing::ValuesIn(kKeyStampRows),
                         [](const ::testing::TestParamInfo<KeyStampRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
