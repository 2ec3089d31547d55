#include <gtest/gtest.h>
#include "common/BuildInfo.h"

TEST(BuildInfo, VersionIsTheProductVersion)
{
    EXPECT_EQ(vt::BuildVersionString(), QStringLiteral("2.3.6"));
}
