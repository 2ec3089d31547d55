#include <QApplication>
#include <gtest/gtest.h>

#include "app/AppInstallation.h"
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    vt::test::PrepareTestEnvironment();
    QApplication app(argc, argv);
    AppInstallation::Install();
    ::testing::InitGoogleTest(&argc, argv);
    vt::test::ResetAroundEveryTest();
    return RUN_ALL_TESTS();
}
