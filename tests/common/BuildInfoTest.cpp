/*
 * Pins the version text and its three numeric parts together, so a release must change both.
 */
#include "common/BuildInfo.h"

#include <gtest/gtest.h>

TEST(BuildInfo, VersionIsTheProjectVersion)
{
    EXPECT_EQ(vt::BuildVersionString(), QStringLiteral("2.3.6"));
    EXPECT_EQ(vt::kVersionMajor, 2);
    EXPECT_EQ(vt::kVersionMinor, 3);
    EXPECT_EQ(vt::kVersionPatch, 6);
}
