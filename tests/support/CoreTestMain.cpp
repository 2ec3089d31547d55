/*
 * Starts the tests under a QGuiApplication, with the environment prepared before it exists and the
 * reset set up before RUN_ALL_TESTS().
 */
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "services/CoreInstallation.h"
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    vt::test::PrepareTestEnvironment();
    QGuiApplication app(argc, argv);
    CoreInstallation::Install();
    ::testing::InitGoogleTest(&argc, argv);
    vt::test::ResetAroundEveryTest();
    return RUN_ALL_TESTS();
}
