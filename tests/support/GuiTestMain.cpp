#include <QApplication>
#include <gtest/gtest.h>

#include "app/AppInstallation.h"
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"
#include "ui/common/ProgramFont.h"
#include "ui/joblist/FormJobList.h"
#include "ui/update/UpdateOfferHold.h"
#include "ui/settings/PasswordNotKept.h"

int main(int argc, char** argv)
{
    vt::test::PrepareTestEnvironment();
    QApplication app(argc, argv);
    // Windows are measured in the font the program sets.
    ProgramFont::Install();
    AppInstallation::Install();
    ::testing::InitGoogleTest(&argc, argv);
    vt::test::ResetAroundEveryTest([] {
        // The program's start makes the main window follow the base customer; a test that
        // started it must not bring the window up in later tests.
        FormJobList::StopFollowingBaseCustomer();
        delete FormJobList::Existing();
        // An offer a test's start held must not open in a later test.
        UpdateOfferHold::Reset();
        // Each test is a run of its own: what a run said once it says again.
        PasswordNotKept::Reset();
    });
    return RUN_ALL_TESTS();
}
