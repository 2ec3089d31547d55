/*
 * Drives the real version gate against a local service whose minimum version is raised, and checks
 * the window that the gate opens when it answers no. The fixture plugs that window into the engine
 * and swaps the program's exit for a counter, so a press on Quit can be observed without ending
 * the test run.
 */
#include "support/UpdateFixture.h"

#include "services/WebServicesStartup.h"
#include "ui/update/FormForceUpdate.h"
#include "ui/update/UpdateQuit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class FormForceUpdateTest : public UpdateFixture {
  protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        // The hook captures this fixture, so TearDown has to replace it before the object goes
        // away.
        UpdateQuit::SetForTests([this] { ++quits; });
        UpdaterEngineExtension::SetForceUpdateWindow(&FormForceUpdate::ShowInstance);
    }
    void TearDown() override
    {
        UpdaterEngineExtension::SetForceUpdateWindow({});
        UpdateQuit::SetForTests({});
        UpdateFixture::TearDown();
    }
    int quits = 0;
};

TEST_F(FormForceUpdateTest, BelowTheMinimumTheWindowShowsBesideTheProgram)
{
    local->WithData([](FakeData& d) { d.minVersion = "2.4.0"; });
    WebServices::SetVersionService(std::make_shared<wsVersionService>());
    StartEngine();
    EXPECT_FALSE(UpdaterEngineExtension::CheckVersionGate().IsYes());
    FormForceUpdate* w = FormForceUpdate::Instance();
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("test_ui_update"));
    EXPECT_EQ(w->size(), QSize(182, 120));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->Label1()->text(),
              QStringLiteral("Sorry, this Version is out of Date. Please update to the current Version."));
    EXPECT_TRUE(w->Label1()->wordWrap());
    EXPECT_EQ(w->Label1()->geometry(), QRect(20, 14, 142, 70));
    EXPECT_EQ(w->bbUpdate()->text(), QStringLiteral("Update!"));
    // The right edge, 96 + 66 = 162, lines up with the label's, 20 + 142, and leaves 20 pixels of
    // the 182 wide window.
    EXPECT_EQ(w->bbUpdate()->geometry(), QRect(96, 89, 66, 22));
    EXPECT_EQ(w->bbQuit()->text(), QStringLiteral("Quit"));
    EXPECT_EQ(w->bbQuit()->geometry(), QRect(18, 89, 66, 22));
    EXPECT_EQ(w->bbUpdate()->focusPolicy(), Qt::NoFocus);

    // A second gate shows the same window.
    EXPECT_FALSE(UpdaterEngineExtension::CheckVersionGate().IsYes());
    EXPECT_EQ(FormForceUpdate::Instance(), w);
    // Lets work already under way end before the list is cleared, so that the count of 2 below
    // comes from the two presses alone.
    WaitIdle();

    // "Update!" checks each time it is pressed; "Quit" ends the program.
    offers.clear();
    QTest::mouseClick(w->bbUpdate(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    QTest::mouseClick(w->bbUpdate(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(offers.size(), 2);
    EXPECT_EQ(quits, 0);
    QTest::mouseClick(w->bbQuit(), Qt::LeftButton);
    EXPECT_EQ(quits, 1);
}

} // namespace
