#include <gtest/gtest.h>

#include "app/AppInstallation.h"
#include "support/ProcessReset.h"
#include "support/TestEnvironment.h"
#include "support/UnaskedWindowCheck.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/UnaskedWindow.h"
#include "ui/joblist/FormJobList.h"
#include "ui/settings/PasswordNotKept.h"
#include "ui/update/UpdateOfferHold.h"

int main(int argc, char** argv)
{
    vt::test::PrepareTestEnvironment();
    // The program's application object (it knows whether the user's input is being delivered),
    // with the window check told of every event.
    vt::test::CheckedApplication app(argc, argv);
    // Windows are measured in the font the program sets.
    ProgramFont::Install();
    // First, so that it sees what the program's own filters let through.
    vt::test::InstallUnaskedWindowCheck();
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
        UnaskedWindow::Reset();
        vt::test::ResetUnaskedWindowCheck();
    });
    return RUN_ALL_TESTS();
}
