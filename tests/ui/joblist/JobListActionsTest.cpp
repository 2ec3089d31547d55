/*
 * Simulates mouse and key events on the order list of a logged-in user and checks the outcome from
 * three sides: what the widgets show, which requests the fake service logged and what its stored
 * data holds. Login already loads the list once, so counts of GetOrdersByCustomerID start at one.
 * The first fixture covers buttons, search, opening, billing and the customer menu. The second
 * follows a delivery date from the double-click through the calendar window to UpdateOrder and the
 * reload. Most of its tests pass a callback that works on the open window, which is also where
 * they make later service calls fail.
 */
#include "JobListFixture.h"

#include "common/ScopedFlag.h"
#include "common/WorkingFlags.h"
#include "support/FakeBrowserOpener.h"
#include "support/FakePopupMenu.h"
#include "support/FormCalendarAnswer.h"
#include "support/LoopbackPort.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Item views receive mouse events on their viewport, so the row helpers aim there and work out the
// position from the model index of column 1.
class JobListActions : public JobListFixture {
  protected:
    // A negative x means the middle of column 1; any other x is a viewport coordinate, not an
    // offset into the cell. The row must exist: RowOf gives -1 for an order that is not listed,
    // and an index built from that has no cell to click.
    static void ClickRow(int row, int x = -1)
    {
        OrderListBox* list = List();
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(x < 0 ? cell.center().x() : x, cell.center().y()));
    }
    // Here x has no default, so the caller decides which column is hit; only the height comes from
    // the row's cell.
    static void DoubleClickRow(int row, int x)
    {
        OrderListBox* list = List();
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
    }
    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Only for orders that are in the list, since the row's order is dereferenced at once.
    static QString StatusOf(const QString& number) { return List()->RowOrder(RowOf(number))->Status(); }
};

TEST_F(JobListActions, TheButtonsFollowTheSelectedOrdersStatus)
{
    LogInAs("bergmann");
    JobListPanel* p = Panel();
    // Nothing is selected right after login, so the buttons that act on an order are off, while
    // refresh and new need no selection.
    EXPECT_FALSE(p->pbOpen()->isEnabled());
    EXPECT_FALSE(p->pbDelete()->isEnabled());
    EXPECT_FALSE(p->pbProductionFinish()->isEnabled());
    EXPECT_TRUE(p->pbRefresh()->isEnabled());
    EXPECT_TRUE(p->pbNew()->isEnabled());
    // Deleting is open to NEW only and finishing to READY only. Details follow the open button
    // except for STORNO, which may be opened but offers no details.
    const struct {
        const char* number;
        const char* status;
        bool open, remove, finish, details;
    } cases[] = {
        {"4701", "NEW", true, true, false, true},      {"4702", "INPROCESS", false, false, false, false},
        {"4703", "READY", true, false, true, true},    {"4704", "READY", true, false, true, true},
        {"4705", "PARTIAL", true, false, false, true}, {"4706", "FINISH", false, false, false, false},
        {"4707", "STORNO", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ClickRow(RowOf(c.number));
        // Checked before the buttons, so that changed test data is reported as a wrong status and
        // not as a wrong button.
        ASSERT_EQ(StatusOf(c.number), QString::fromLatin1(c.status));
        EXPECT_EQ(p->pbOpen()->isEnabled(), c.open);
        EXPECT_EQ(p->pbDelete()->isEnabled(), c.remove);
        EXPECT_EQ(p->pbProductionFinish()->isEnabled(), c.finish);
        EXPECT_EQ(p->bbShowDetails()->isEnabled(), c.details);
        EXPECT_TRUE(p->pbBilling()->isEnabled());
    }
}

TEST_F(JobListActions, FinishAndCancelRemoveTheRowAtOnceAndTheServiceKeepsThem)
{
    LogInAs("bergmann");
    ClickRow(RowOf("4703"));
    Click(Panel()->pbProductionFinish());
    // No refresh has happened yet: the row goes as a direct result of the click.
    EXPECT_EQ(RowOf("4703"), -1) << "a finished order leaves the list";
    // Removing the row leaves no other row selected in its place, which is why the buttons checked
    // next are off.
    EXPECT_EQ(List()->SelectedRowIndex(), -1);
    EXPECT_FALSE(Panel()->pbProductionFinish()->isEnabled());
    EXPECT_FALSE(Panel()->pbOpen()->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no question first";

    ClickRow(RowOf("4701"));
    Click(Panel()->pbDelete());
    EXPECT_EQ(RowOf("4701"), -1) << "a cancelled order leaves the list";
    EXPECT_FALSE(Panel()->pbDelete()->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    Click(Panel()->pbRefresh());
    // One load from the login and one from this refresh. A higher count would mean that finishing
    // or cancelling had reloaded the list by itself.
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2);
    // The reload brings both orders back into the list with their final status, so StatusOf can
    // find them again.
    EXPECT_EQ(StatusOf("4703"), QStringLiteral("FINISH")) << "the service finished it";
    EXPECT_EQ(StatusOf("4701"), QStringLiteral("STORNO")) << "the service cancelled it";
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(JobListActions, ReturnAndEnterSearchOtherKeysDoNot)
{
    LogInAs("bergmann");
    QLineEdit* field = Panel()->tfSearchField();
    QTest::keyClicks(field, "Taschen");
    // Typing alone must not start a search; only the key press that follows may.
    EXPECT_TRUE(Requests("GetOrdersBySearchStringCustomerID").isEmpty());
    // Qt tells the two keys apart: Key_Enter is the one on the keypad, sent with the keypad
    // modifier, and Key_Return is the one on the main block. Both have to work.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Requests("GetOrdersBySearchStringCustomerID").size(), 1);
    EXPECT_EQ(List()->RowCount(), 1);
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    // The login's load plus this one. The search above went out under its own action name and does
    // not count here.
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2) << "an empty field loads the full list";
    // The seven orders 4701 to 4707 are back after the single search hit.
    EXPECT_EQ(List()->RowCount(), 7);
}

TEST_F(JobListActions, OpenDetailsAndDoubleClickShowTheOrder)
{
    LogInAs("bergmann");
    // The spy records each emission with its arguments, so one counter covers the open button, the
    // details button and the double-click through the whole test.
    QSignalSpy shown(Panel(), &JobListPanel::ShowOrderDetail);
    ClickRow(RowOf("4705"));
    const OrderPtr partial = List()->SelectedOrder();
    Click(Panel()->pbOpen());
    // Stops the test here if the signal did not come, because the next line reads the first
    // recorded emission.
    ASSERT_EQ(shown.size(), 1);
    // Compares pointers: the signal has to carry the order object that the list has selected, not
    // another one with the same number.
    EXPECT_EQ(shown[0][0].value<OrderPtr>(), partial);
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 1);
    // Calls the window's slot directly to leave the detail page, so that the next click is made
    // from the list.
    Window()->OrderDetailPanel1_ShowJobList(partial);

    {
        // The inner block ends the flag's life right after one click. The same click outside it
        // must work again, which shows that the flag alone held it back.
        ScopedFlag busy(Globals::Working);
        Click(Panel()->bbShowDetails());
    }
    EXPECT_EQ(shown.size(), 1) << "nothing while the list loads";
    Click(Panel()->bbShowDetails());
    ASSERT_EQ(shown.size(), 2);
    Window()->OrderDetailPanel1_ShowJobList(partial);

    DoubleClickRow(RowOf("4703"), 200);
    ASSERT_EQ(shown.size(), 3);
    // The third emission, counted from zero. Unlike the steps before, no row was clicked first:
    // the double-click itself has to pick order 4703.
    EXPECT_EQ(shown[2][0].value<OrderPtr>()->Number()->Text(), QStringLiteral("4703"));
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 1);
    Window()->OrderDetailPanel1_ShowJobList(nullptr);

    DoubleClickRow(RowOf("4702"), 200);
    DoubleClickRow(RowOf("4706"), 200);
    // The count is still three after two more double-clicks, so neither of them emitted the
    // signal.
    EXPECT_EQ(shown.size(), 3) << "in process and finished orders do not open";
}

TEST_F(JobListActions, BillingOpensTheBillsPageOfTheBaseCustomer)
{
    FakeBrowserOpener browser;
    LogInAs("bergmann");
    // The address is built from the base customer's user ID; no order is selected in this test,
    // and billing works without one.
    const QString page = QStringLiteral("https://jobs.orvenwald.com/CustomerBills.aspx?UserID=") +
                         Globals::Customers()->BaseCustomer()->UserID()->Text();
    Click(Panel()->pbBilling());
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].toString(), page);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Where no browser can be opened, the user is told so, with the address to open by hand.
    browser.answer = false;
    Click(Panel()->pbBilling());
    // The opener is asked a second time and refuses, and only then does the dialog appear.
    EXPECT_EQ(browser.opened.size(), 2);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // This user gets German texts, while the tests logged in as harbor expect English ones.
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Für diese Seite konnte kein Webbrowser geöffnet werden.\n"
                             "Bitte öffnen Sie sie selbst: ") +
                  page);
}

TEST_F(JobListActions, TheAccessMenuSwitchesTheCustomerAndReloads)
{
    FakePopupMenu menu;
    LogInAs("bergmann");
    // The choice is set before the click, because the menu has been shown and answered by the time
    // the click returns.
    menu.ChooseCaption(Globals::Customers()->Value(kNord)->CompanyDisplayName());
    Click(Panel()->pbAccess());
    ASSERT_EQ(menu.calls.size(), 1);
    // The button's place inside the window plus the window's own position gives the screen
    // position. In Qt, geometry() leaves out the window frame, so both parts count from the same
    // corner.
    const QPoint button = Panel()->pbAccess()->mapTo(Window(), QPoint(0, 0));
    EXPECT_EQ(menu.calls[0].x, Window()->geometry().x() + button.x());
    EXPECT_EQ(menu.calls[0].y, Window()->geometry().y() + button.y() + 25) << "just below the button";
    EXPECT_EQ(menu.calls[0].captions.size(), Globals::Customers()->Count());
    // The sequence counts as well: 4709 has to stand above 4708.
    EXPECT_EQ(Numbers(), QStringList({"4709", "4708"}));

    menu.ChooseCaption(Globals::Customers()->Value(kNord)->CompanyDisplayName());
    Click(Panel()->pbAccess());
    // One load from the login and one from the switch; choosing the same customer again adds none.
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2) << "the current customer again changes nothing";
}

// Logs in as harbor, whose list has seven columns, with the delivery date in column 5, and holds
// the in-process order 4711 that most tests here change.
class DeliveryChange : public JobListActions {
  protected:
    void SetUp() override
    {
        // The base fixture has to be set up before anyone can log in.
        JobListActions::SetUp();
        LogInAs("harbor");
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with
        // another column layout or another status.
        ASSERT_TRUE(List()->SevenColumns());
        ASSERT_EQ(StatusOf("4711"), QStringLiteral("INPROCESS"));
        // Taken after login, so that tests can ask for "loads + 1" or "no more loads" without
        // knowing how many the login made.
        loads = Requests("GetOrdersByCustomerID").size();
    }
    // The first click selects the row, the double-click at the same spot opens the calendar
    // window. A FormCalendarAnswer must exist before this call, because the window has been shown
    // and answered by the time it returns.
    void DoubleClickInProcess()
    {
        ClickRow(RowOf("4711"), 200);
        DoubleClickRow(RowOf("4711"), 200);
    }
    qsizetype loads = 0;
};

TEST_F(DeliveryChange, ReleaseSendsTheChosenDateAndReloads)
{
    const OrderPtr order = List()->RowOrder(RowOf("4711"));
    const QString orderID = order->OrderID()->Text();
    // Filled in by the callback while the window is open, so it is empty until
    // DoubleClickInProcess returns.
    QString chosenUtc;
    // A day later than proposed, chosen with the keyboard in the window.
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
        const CustomDateTime proposed = *w.Calendar1()->SelectedDate();
        QTest::keyClick(w.Calendar1(), Qt::Key_Right);
        const CustomDateTime chosen = *w.Calendar1()->SelectedDate();
        EXPECT_EQ(proposed.Date().daysTo(chosen.Date()), 1);
        // Works on a copy, so that the conversion to UTC leaves the chosen date itself alone. The
        // result is the text form in which the date is sent and stored.
        chosenUtc = CustomDateTime(chosen).RemoveGTMOffset().ToDBDateTimeString();
    });
    DoubleClickInProcess();
    EXPECT_EQ(answer.shown, 1);
    const QList<FakeLogEntry> updates = Requests("UpdateOrder");
    ASSERT_EQ(updates.size(), 1);
    const QString body = QString::fromUtf8(updates[0].body);
    const auto param = [&body](const char* name) {
        // Finds the opening element of that name, with or without a namespace prefix and
        // attributes, and captures its text up to the next angle bracket. Without a match the
        // result is an empty string.
        const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1[^>]*>([^<]*)<").arg(QLatin1String(name)));
        return re.match(body).captured(1);
    };
    EXPECT_EQ(param("orderID"), orderID);
    // The request names the property without the prefix "Str" that the stored field carries.
    EXPECT_EQ(param("propertyName"), QStringLiteral("RequestedDeliver"));
    // Rules out the empty string: had the callback never run, an empty date would equal a
    // parameter that was not found, and the next check would pass for nothing.
    ASSERT_EQ(chosenUtc.size(), 14);
    EXPECT_EQ(param("propertyValue"), chosenUtc);
    QString stored;
    WithData([&](FakeData& d) { stored = d.Order(orderID)->Get(QStringLiteral("StrRequestedDeliver")); });
    EXPECT_EQ(stored, chosenUtc);
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), loads + 1);
    EXPECT_EQ(List()->SelectedOrder()->Number()->Text(), QStringLiteral("4711")) << "the selection survives";
    // Asks the list for its selected order again instead of using the pointer taken before the
    // reload, which may be to a replaced object.
    EXPECT_EQ(List()->SelectedOrder()->StrRequestedDeliver()->Text(), chosenUtc) << "as the service holds it";
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(DeliveryChange, ADateThatCannotBeSentLeavesRowAndDetailsAtTheOldDateAndSaysSo)
{
    const OrderPtr order = List()->RowOrder(RowOf("4711"));
    const QString stored = order->StrRequestedDeliver()->Text();
    ClickRow(RowOf("4711"), 200);
    const QString rowBefore = List()->CellText(RowOf("4711"), 5);
    const QString detailBefore = Panel()->stJobDetailValue(5)->text();
    // The detail text begins with the date and may go on after it, hence the comparison of the
    // beginning only, here and below.
    ASSERT_TRUE(detailBefore.startsWith(order->RequestedDeliver().DateTimeDisplayString()));
    const QString base = WebServices::WebServiceBaseURL();
    // The service stops once the window has been answered.
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
        QTest::keyClick(w.Calendar1(), Qt::Key_Right);
        // Switched while the window is open: the list and the read at the double-click still
        // reached the service, and the first call after the answer does not.
        WebServices::SetWebServiceBaseURL(
            QStringLiteral("https://127.0.0.1:%1/").arg(vt::test::FreeLoopbackPort()));
    });
    DoubleClickInProcess();
    // Restored before the first check, so that no failing ASSERT can skip it.
    WebServices::SetWebServiceBaseURL(base);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), stored);
    // The same object is still selected: the failure has not replaced the rows.
    ASSERT_EQ(List()->SelectedOrder(), order);
    EXPECT_EQ(List()->CellText(RowOf("4711"), 5), rowBefore);
    // The read before the date also names who released it; the date stays the one the row shows.
    EXPECT_TRUE(Panel()->stJobDetailValue(5)->text().startsWith(detailBefore))
        << "the details show the date the row shows: " << Panel()->stJobDetailValue(5)->text().toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The cause first, then what it means here: the job is read right before the date goes, and
    // with the service gone nothing is sent.
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Error: ")) &&
                dialogs.shown[0].text.endsWith(QLatin1Char('\n') +
                                               TextDictionary::ForDisplay(Globals::TextItems().GetText(
                                                   "MessageBox_OrderNotReadBeforeChange"))))
        << dialogs.shown[0].text.toStdString();
    QString held;
    WithData([&](FakeData& d) {
        held = d.Order(order->OrderID()->Text())->Get(QStringLiteral("StrRequestedDeliver"));
    });
    // The service's own data still has the old date too, so nothing was stored on the way.
    EXPECT_EQ(held, stored);
}

// The date reached the service but the list cannot be read again: the row and the details
// both show the date that the service now holds.
TEST_F(DeliveryChange, ASentDateShowsInRowAndDetailsWhenTheListCannotBeReloaded)
{
    const OrderPtr order = List()->RowOrder(RowOf("4711"));
    ClickRow(RowOf("4711"), 200);
    const QString rowBefore = List()->CellText(RowOf("4711"), 5);
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
        QTest::keyClick(w.Calendar1(), Qt::Key_Right);
        FakeInjection broken = FakeInjection::HttpError(503);
        // Limits the error to the list reload, so UpdateOrder still gets through. Set in the
        // callback, it comes too late to disturb the load at login.
        broken.action = "GetOrdersByCustomerID";
        Service().Inject(broken);
    });
    DoubleClickInProcess();
    Service().ClearInjections();
    EXPECT_EQ(answer.shown, 1);
    QString held;
    WithData([&](FakeData& d) {
        held = d.Order(order->OrderID()->Text())->Get(QStringLiteral("StrRequestedDeliver"));
    });
    // The order object taken before the change has the new date: with no reloaded list to replace
    // it, it was updated in place.
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), held);
    const int row = RowOf("4711");
    ASSERT_GE(row, 0) << "the row stays";
    // The cell's tag holds the date in the form in which it is stored, its text the form shown to
    // the user. The tag can therefore be compared with the service's value directly.
    EXPECT_EQ(List()->CellTag(row, 5), held) << "the row shows the date the service holds";
    EXPECT_NE(List()->CellText(row, 5), rowBefore);
    EXPECT_TRUE(
        Panel()->stJobDetailValue(5)->text().startsWith(order->RequestedDeliver().DateTimeDisplayString()))
        << "the details show the same date";
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The cause first, then what it means here.
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Error: ")) &&
                dialogs.shown[0].text.endsWith(
                    QLatin1Char('\n') +
                    TextDictionary::ForDisplay(Globals::TextItems().GetText("MessageBox_OrdersNotLoaded"))))
        << dialogs.shown[0].text.toStdString();
}

// The message after a date that could not be sent is read from the date's own call, not from
// the list's reload after it: the two calls fail differently in each row, so the words show
// which call they come from; and the reload's failure adds no message of its own.
TEST_F(DeliveryChange, TheMessageNamesTheDatesOwnCallNotTheReloadAfterIt)
{
    const struct Case {
        const char* what;
        FakeInjection update;
        FakeInjection reload;
        const char* cause;
    } cases[] = {
        {"the date answered 503, the reload dropped", FakeInjection::HttpError(503), FakeInjection::Drop(),
         "Error: '127.0.0.1' answered with an error (HTTP status 503)."},
        {"the date dropped, the reload answered 503", FakeInjection::Drop(), FakeInjection::HttpError(503),
         "Error: the connection to '127.0.0.1' broke off before its answer came."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows of the table run on the same login, so dialogs and log are emptied to let each
        // round count from zero.
        dialogs.shown.clear();
        Service().ClearLog();
        const OrderPtr order = List()->RowOrder(RowOf("4711"));
        const QString stored = order->StrRequestedDeliver()->Text();
        FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
            QTest::keyClick(w.Calendar1(), Qt::Key_Right);
            // The table row is const, so the injection is copied before its action is filled in.
            FakeInjection update = c.update;
            update.action = "UpdateOrder";
            Service().Inject(update);
            FakeInjection reload = c.reload;
            reload.action = "GetOrdersByCustomerID";
            Service().Inject(reload);
        });
        DoubleClickInProcess();
        // The next round's double-click needs a service that answers again.
        Service().ClearInjections();
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(Requests("UpdateOrder").size(), 1);
        EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1) << "read again";
        ASSERT_EQ(dialogs.shown.size(), 1);
        // The whole text is compared, not just its beginning, so a second cause from the failed
        // reload would show up as a difference.
        EXPECT_EQ(dialogs.shown[0].text,
                  QLatin1String(c.cause) + QStringLiteral("\nThe new delivery date could not be sent to the "
                                                          "service.\nThe job keeps its delivery date. Please "
                                                          "try again."));
        // The old date is still in place, so the second round starts from the same state as the
        // first.
        EXPECT_EQ(order->StrRequestedDeliver()->Text(), stored);
        EXPECT_EQ(List()->RowOrder(RowOf("4711")), order) << "the rows stay";
    }
}

// A date the service stored before its answer was lost: the order is read again, and a date the
// service holds as sent was sent, with nothing told and the row showing it. Where that read fails
// too, whether the date was stored is not known, and the words say so, not that it was not sent.
TEST_F(DeliveryChange, ADateWhoseAnswerIsLostIsReadBack)
{
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "the order not readable after it" : "the order read again");
        dialogs.shown.clear();
        Service().ClearLog();
        const OrderPtr order = List()->RowOrder(RowOf("4711"));
        const QString before = order->StrRequestedDeliver()->Text();
        // In the first round readFails counts as 0 and the loop presses the key once; in the
        // second it counts as 1 and the key is pressed twice.
        FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
            // Another day than the earlier row chose.
            for (int day = 0; day <= int(readFails); ++day)
                QTest::keyClick(w.Calendar1(), Qt::Key_Right);
            FakeInjection lost = FakeInjection::AnswerLost();
            lost.action = "UpdateOrder";
            Service().Inject(lost);
            FakeInjection read = FakeInjection::HttpError(503);
            read.action = "GetOrderByID";
            read.skip = 1; // the read right before the date is answered; the read back fails
            if (readFails)
                Service().Inject(read);
        });
        DoubleClickInProcess();
        Service().ClearInjections();
        EXPECT_EQ(answer.shown, 1);
        // A lost answer must not make the client send the date a second time.
        EXPECT_EQ(Requests("UpdateOrder").size(), 1);
        // The read at the double-click, the read right before the date once the window is answered,
        // and the read back after its lost answer.
        EXPECT_EQ(Requests("GetOrderByID").size(), 3) << "the order was read again";
        QString held;
        WithData([&](FakeData& d) {
            held = d.Order(order->OrderID()->Text())->Get(QStringLiteral("StrRequestedDeliver"));
        });
        // Without a changed date in the service's data, the checks below could not tell a date
        // that was read back from one that never changed.
        ASSERT_NE(held, before) << "the service stored the new date";
        if (!readFails) {
            // value(0) gives an empty entry when the list is empty, so the failure text can be
            // built whether or not there was a dialog.
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
            // Fetched from the list again, as the rows may hold other objects after the read.
            const OrderPtr shown = List()->RowOrder(RowOf("4711"));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->StrRequestedDeliver()->Text(), held);
            EXPECT_EQ(List()->CellTag(RowOf("4711"), 5), held) << "the row shows the date the service holds";
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        // Two causes in the order of the calls, the lost answer of the date and then the failed
        // read back, followed by what they mean for the user.
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("Error: the connection to '127.0.0.1' broke off before its answer came.\n"
                                 "Error: '127.0.0.1' answered with an error (HTTP status 503).\n"
                                 "Whether the new delivery date was stored is not known: the job could not be "
                                 "read again from the service. Please check it again later."));
    }
}

// A date whose answer was lost while neither the order nor the list could be read: the next date
// chosen reads the order first, and sends only once the service has said what it holds.
TEST_F(DeliveryChange, ADateLeftUnknownIsReadBeforeTheNextDateIsSent)
{
    const OrderPtr order = List()->RowOrder(RowOf("4711"));
    const QString orderID = order->OrderID()->Text();
    // The callback uses the very object it is passed to. That works because it runs only once a
    // window opens, when the object is complete.
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release, [&](FormCalendar& w) {
        QTest::keyClick(w.Calendar1(), Qt::Key_Right);
        // In the first window the count is 1 and the failures are set up; in the second it is 2
        // and the callback ends after the key press, so that attempt meets a working service.
        if (answer.shown > 1)
            return;
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.action = "UpdateOrder";
        Service().Inject(lost);
        for (const char* action : {"GetOrderByID", "GetOrdersByCustomerID"}) {
            FakeInjection read = FakeInjection::HttpError(503);
            read.action = action;
            Service().Inject(read);
        }
    });
    DoubleClickInProcess();
    Service().ClearInjections();
    ASSERT_EQ(answer.shown, 1);
    ASSERT_EQ(dialogs.shown.size(), 1) << "not known whether the date was stored";
    ASSERT_GE(RowOf("4711"), 0) << "the list keeps its rows";

    dialogs.shown.clear();
    Service().ClearLog();
    DoubleClickInProcess();
    // Taking the first entry of an empty log is not allowed, so the test stops here if nothing was
    // sent.
    ASSERT_FALSE(Service().Log().isEmpty());
    // The log was emptied just before the clicks, so its first entry is the first request they
    // caused.
    EXPECT_EQ(Service().Log().first().action, QStringLiteral("GetOrderByID")) << "the order is read first";
    EXPECT_EQ(answer.shown, 2);
    EXPECT_EQ(Requests("UpdateOrder").size(), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.value(0).text.toStdString();
}

TEST_F(DeliveryChange, CancelSendsNothingEvenAfterAnEarlierRelease)
{
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Cancel);
    const OrderPtr order = List()->RowOrder(RowOf("4711"));
    // Set by hand, so that the check below shows the flag being cleared; a value left at true
    // could pass for a release in this window.
    order->ProductionReleaseValide(true); // as left by a release earlier
    DoubleClickInProcess();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_FALSE(order->ProductionReleaseValide());
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), loads) << "no reload";
}

TEST_F(DeliveryChange, AProofedOrderMayBeFinishedAndOpened)
{
    ClickRow(RowOf("4713"));
    ASSERT_EQ(StatusOf("4713"), QStringLiteral("PROOFED"));
    // PROOFED is treated like READY: it may be finished and opened but not deleted.
    EXPECT_TRUE(Panel()->pbProductionFinish()->isEnabled());
    EXPECT_TRUE(Panel()->pbOpen()->isEnabled());
    EXPECT_FALSE(Panel()->pbDelete()->isEnabled());
    ClickRow(RowOf("4711"));
    EXPECT_FALSE(Panel()->pbOpen()->isEnabled()) << "in process";
    EXPECT_FALSE(Panel()->pbAccess()->isEnabled()) << "a single customer";
}

TEST_F(DeliveryChange, WithoutTheServicesTimeTheWindowStaysShut)
{
    FormCalendarAnswer answer(FormCalendarAnswer::Answer::Release);
    FakeInjection broken = FakeInjection::HttpError(500);
    broken.action = "GetServerUTCTime";
    // Set before the double-click and not in a callback, because the service's time is asked for
    // before the window opens.
    Service().Inject(broken);
    DoubleClickInProcess();
    // The window was never shown, so the prepared release had nothing to answer, and neither a
    // date nor a reload goes out.
    EXPECT_EQ(answer.shown, 0);
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), loads);
}

} // namespace
