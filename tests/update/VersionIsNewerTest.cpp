/*
 * Fixes how version texts are ordered and how the replies of the version service are judged with
 * that order, using tables of text pairs.
 */
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionIsNewer, OrdersVersionTexts)
{
    // Only the runs of digits count, compared as numbers from left to right; if all shared runs
    // are equal, the text with more runs is newer. So 10 beats 9, "2.3.0" is newer than "2.3", and
    // "1.0b2" has the runs 1, 0, 2 and is newer than "1.0". Separators, words and leading zeros
    // change nothing.
    const struct {
        const char* reference;
        const char* candidate;
        bool newer;
    } cases[] = {
        {"2.3.6", "2.3.7", true},
        {"2.3.7", "2.3.6", false},
        {"2.3.6", "2.3.6", false},
        {"2.3.9", "2.3.10", true},
        {"10", "9", false},
        {"2.3", "2.3.0", true},
        {"2.3.0", "2.3", false},
        {"2.3", "2.3.1", true},
        {"2.3.6", "2.3.06", false},
        {"2.3.06", "2.3.6", false},
        {"1.0", "1.0b2", true},
        {"1.0b2", "1.0", false},
        {"2.3.6", "release 2.3.6", false},
        {"1..2", "1.2", false},
        {"abc", "xyz", false},
        {"", "1", true},
        {"1", "", false},
        {"", "", false},
        // Runs longer than any machine number still compare as numbers.
        {"1.99999999999999999999", "1.100000000000000000000", true},
        {"1.100000000000000000000", "1.99999999999999999999", false},
        {"1.000000000000000000000000007", "1.7", false},
        {"18446744073709551616", "18446744073709551617", true},
        {"2-3-6", "2.3.7", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdaterEngine::VersionIsNewer(c.reference, c.candidate), c.newer)
            << c.reference << " / " << c.candidate;
}

// This build is 2.3.6: the reply of the version service is met by it or not.
TEST(VersionIsNewer, VersionServiceRepliesAgainstThisBuild)
{
    // Each row below is relative to this number, so a build with another version stops here.
    ASSERT_EQ(UpdaterEngine::ShortVersion(), QStringLiteral("2.3.6"));
    // A reply is met if it is exactly this build's text or if the build is newer than it. "2.3.06"
    // is neither: equal numbers, other text. The empty reply is not met, although any number is
    // newer than an empty text.
    const struct {
        const char* named;
        bool met;
    } cases[] = {
        {"2.3.6", true},
        {"2.3.5", true},
        {"2.3", true},
        {"1.99.99", true},
        {"no digits", true},
        {"", false},
        {"2.3.6.0", false},
        {"2.3.06", false},
        {"2.3.7", false},
        {"2.4", false},
        {"2.3.10", false},
        {"10.0", false},
        // Another text with the same numbers is not this build.
        {"v2.3.6", false},
        {"2-3-6", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdaterEngineExtension::CheckApplicationVersion(c.named), c.met) << c.named;
        EXPECT_EQ(UpdaterEngineExtension::CheckApplicationMinVersion(c.named), c.met) << c.named;
    }
}

} // namespace
