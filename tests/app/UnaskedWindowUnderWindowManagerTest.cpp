#include "app/RunningProgram.h"
#include "fakeservice/FakeUpdateService.h"

#include <QTest>

#include <memory>

// The real program under a desktop's window manager (openbox): an update offer that opens by
// itself while the user types a search takes no key, and the user reaches it with the keyboard
// alone, as with a click.
namespace {

const QSize kOffer(600, 400);

class UnaskedWindowUnderWindowManager : public RunningProgram {};

// The offer opens in the middle of a word: the whole word is searched and the main window keeps
// the keyboard. After a pause the user presses Alt, then Tab (the window manager's switcher): the
// offer gets the keyboard and keeps it, and Return installs.
TEST_F(UnaskedWindowUnderWindowManager, AltTabAfterAPauseMovesToTheOfferAndReturnInstalls)
{
    auto slowFeed = OfferAnUpdateWithASlowFeed();
    StartProgram();
    Window login = WaitForLogin("unasked-01-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_TRUE(WaitFor([&] { return slowFeed->Held() == 1; }, kHangMs))
        << "the start-up check looks for the update";
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    Settle();

    int mark = LogSize();
    Click(main, 620, 15);
    Type("Tas");
    slowFeed->Open();
    const Window offer = WaitForWindow(kOffer);
    ASSERT_FALSE(offer.id.isEmpty()) << "the update was not offered; " << Describe();
    Type("che");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersBySearchStringCustomerID") {
            EXPECT_EQ(Param(e, "searchString"), "%Tasche%") << "the whole search went out";
        }
    Settle();
    EXPECT_TRUE(WaitForFocus(main)) << "the main window kept the keyboard";
    Grab(offer, "unasked-02-offer-over-the-search");

    // The user reads the offer for a moment, then switches to it with the keyboard.
    QTest::qWait(1500);
    mark = LogSize();
    Xdo({"keydown", "alt"});
    Xdo({"key", "Tab"});
    Xdo({"keyup", "alt"});
    ASSERT_TRUE(WaitForFocus(offer)) << "Alt+Tab did not reach the offer";
    Settle();
    ASSERT_EQ(Xdo({"getwindowfocus"}), offer.id) << "the activation was taken back from the user's move";
    Keys({"Return"});
    EXPECT_TRUE(WaitForRequest(QString::fromLatin1(FakeUpdateService::InstallerPath), mark))
        << "Return in the offer did not install";
}

} // namespace
