/*
 * Drives the main window end to end: the fixture's tests log in against a fake order service, work
 * the real widgets with clicks and keys, and compare what is shown with the requests the service
 * logged and the preferences stored. MainWindow adds helpers for clicking, searching and reading
 * out; LoadFocus builds on it with a window that is already logged in, shown and active. Changes
 * to the service's data reach the list at its next load. Injected failures stay in force until
 * ClearInjections, so tests remove them before they expect a load to work again.
 */
#include "JobListFixture.h"

#include "common/RectClass.h"
#include "common/ScopedFlag.h"
#include "common/WorkingFlags.h"
#include "settings/SharedPreferences.h"
#include "support/DrawnFocusFrames.h"
#include "support/FakePopupMenu.h"
#include "support/FocusKeys.h"
#include "support/LoopbackPort.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/ProgramQuit.h"
#include "ui/joblist/ReadOnlyCheckBox.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class MainWindow : public JobListFixture {
  protected:
    // A caption as the user can read it: shortened ones show the whole text as tool tip.
    template <class W> static QString Caption(const W* control)
    {
        return control->toolTip().isEmpty() ? control->text() : control->toolTip();
    }
    static void ClickRow(int row)
    {
        // Item views take mouse events on their viewport, and visualRect is in that viewport's
        // coordinates. The row has to be in view for the click to reach it.
        OrderListBox* list = List();
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Looks the label up at each call and needs no object, so a waiting loop can poll it while the
    // text changes.
    static QString Value(int index) { return Panel()->stJobDetailValue(index)->text(); }
    static QList<bool> Boxes()
    {
        QList<bool> out;
        // The box at index i becomes entry i, which lets a test compare all six in one go.
        for (int i = 0; i < 6; ++i)
            out << Panel()->cbJobDetailValue(i)->isChecked();
        return out;
    }
    static void Search(const QString& text)
    {
        QLineEdit* field = Panel()->tfSearchField();
        // keyClicks adds to what is in the field, so an earlier search text has to go first. With
        // an empty text just Return is sent, which loads the whole list.
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString LastSearchString()
    {
        const QList<FakeLogEntry> calls = Requests("GetOrdersBySearchStringCustomerID");
        // A text that no search can produce, so a comparison fails readably instead of reading
        // from an empty list.
        if (calls.isEmpty())
            return QStringLiteral("<none>");
        const QByteArray body = calls.last().body;
        // Finds the opening tag and then its closing bracket, so attributes in the tag are
        // skipped: <searchString a="b">%47%</searchString> gives %47%.
        const int start = body.indexOf('>', body.indexOf("<searchString")) + 1;
        // The text is taken as it stands in the XML. Entities are not decoded, so a search with &
        // or < would come back in its escaped form.
        return QString::fromUtf8(body.mid(start, body.indexOf("</searchString") - start));
    }
};

TEST_F(MainWindow, LoginBringsUpTheBaseCustomersOrders)
{
    // Logging in also loads the list, and the checks that follow need no waiting for the orders.
    FormJobList* w = LogInAs("bergmann");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->objectName(), QStringLiteral("FormJobList")) << "the new-job question finds it by name";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vantorel"));
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 0);
    EXPECT_EQ(Numbers(), QStringList({"4707", "4706", "4705", "4704", "4703", "4702", "4701"}))
        << "every state customers may see, number column descending";
    EXPECT_EQ(Caption(w->stBottonUser()), QStringLiteral("Bergmann Fotografie / Katrin Bergmann"));
    EXPECT_EQ(w->stBottonInfo()->text(), QStringLiteral("Anzahl 7 Job(s)"));
    // QWidget::focusWidget() names the child that has or would get the focus, so this holds even
    // if the window is not the active one.
    EXPECT_EQ(w->focusWidget(), Panel()->tfSearchField());
    EXPECT_FALSE(Globals::Working);
    QApplication::processEvents(); // the busy pointer goes once the event loop has control again
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const QList<FakeLogEntry> calls = Requests("GetOrdersByCustomerID");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].body.contains(kBergmann.toUtf8()));
    // The angle brackets make 15 the whole content of an element; the digits inside an identifier
    // or a longer number would not match.
    EXPECT_TRUE(calls[0].body.contains(">15<")) << "delivered orders of the last 14 + 1 days";
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    EXPECT_EQ(StoredPreferences().value("FormJobListSearchText").toString(), QString())
        << "every load stores the search text, the empty one too";
}

TEST_F(MainWindow, HiddenStatesAreListedOnlyAsHelpJobsOfTheInHouseCustomers)
{
    // Sample states: 3 is hidden from customers, 8 from everybody.
    AddOrder("4702", 4790, "3");
    AddOrder("4701", 4791, "8");
    const QString inHouseUser = FakeData::NewGuid();
    WithData([&](FakeData& d) {
        // Copied by value before anything is appended, because appending to the list could move
        // the record the pointer refers to.
        FakeRecord customer = *d.Customer(kBergmann);
        customer.Set("CustomerID", OrderStatus::kInHouseCustomerID1);
        customer.Set("UserID", inHouseUser);
        customer.Set("CompanyDisplayName", "Orvenwald Studio");
        d.customers.append(customer);
        FakeRecord user = d.users.first();
        // The account, the user and the customer are tied together by the same new identifier;
        // without all three the login as "studio" would find no customer.
        user.Set("UserID", inHouseUser);
        d.users.append(user);
        d.accounts.append({"studio", kPassword, inHouseUser});
    });
    AddOrder("4702", 4792, "3", OrderStatus::kInHouseCustomerID1); // in production, hidden state
    AddOrder("4703", 4793, "3", OrderStatus::kInHouseCustomerID1); // ready, hidden state
    AddOrder("4702", 4794, "2", OrderStatus::kInHouseCustomerID1); // in production, visible

    LogInAs("bergmann");
    EXPECT_EQ(RowOf("4790"), -1);
    EXPECT_EQ(RowOf("4791"), -1);
    // Still the seven sample orders: neither the two hidden ones nor those of the in-house
    // customer have been added.
    EXPECT_EQ(List()->RowCount(), 7);

    LogInAs("studio");
    // Of the two in-house orders in the hidden state 3, the one in production (4792) is listed and
    // the ready one (4793) is not. 4794 is there because its state is visible anyway.
    EXPECT_EQ(Numbers(), QStringList({"4794", "4792"}));
    // A help job is listed but is never the selection by identifier.
    const QString helpJob = List()->RowOrder(RowOf("4792"))->OrderID()->Text();
    // Created after the login, so it records just what Order_Select causes.
    QSignalSpy selected(List(), &OrderListBox::Order_Selected);
    List()->Order_Select(helpJob);
    EXPECT_EQ(List()->SelectedRowIndex(), -1);
    ASSERT_GE(selected.size(), 1);
    // The signal is sent with a null order as well, which tells its receivers that nothing is
    // selected.
    EXPECT_EQ(selected.last().at(0).value<OrderPtr>(), nullptr);
}

TEST_F(MainWindow, SearchSendsTheTextBetweenPercentSigns)
{
    LogInAs("bergmann");
    Search("Taschen");
    EXPECT_EQ(LastSearchString(), QStringLiteral("%Taschen%"));
    EXPECT_EQ(Numbers(), QStringList({"4703"}));
    EXPECT_EQ(StoredPreferences().value("FormJobListSearchText").toString(), QStringLiteral("Taschen"));
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Anzahl 1 Job(s)"));

    Search("  ");
    EXPECT_EQ(LastSearchString(), QStringLiteral("%  %")) << "blanks are a search, sent as typed";
    // The one request is the login's own load: the search for blanks went through the search call
    // and did not count as an empty field.
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1);

    Search("");
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2) << "an empty field loads the whole list";
    EXPECT_EQ(List()->RowCount(), 7);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(MainWindow, TheSelectionSurvivesAReloadByIdentifier)
{
    LogInAs("bergmann");
    ClickRow(RowOf("4703"));
    // ASSERT, because the following steps make no sense without a selected order to carry over.
    ASSERT_NE(List()->SelectedOrder(), nullptr);
    EXPECT_EQ(Value(0), QStringLiteral("4703 - Onlineshop Taschen"));

    // The user's sort by quantity (ascending) survives the reload too.
    QTest::mouseClick(List()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(List()->horizontalHeader()->sectionViewportPosition(2) + 10, 5));
    // The click lands 10 pixels inside the section, away from the border that would resize the
    // column.
    ASSERT_EQ(List()->SortedColumn(), 2);
    const QStringList sorted = Numbers();

    // Starts after the user's click and the sort, so the count below belongs to the reload alone.
    QSignalSpy selected(List(), &OrderListBox::Order_Selected);
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2);
    // Exactly one: clearing the rows in between must not be announced as a lost selection of its
    // own.
    ASSERT_EQ(selected.size(), 1) << "the reload announces the selection once";
    // Compared by number further down and not by pointer, since a reload may bring a different
    // object for the same order.
    const OrderPtr again = selected[0].at(0).value<OrderPtr>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Number()->Text(), QStringLiteral("4703"));
    // The row is looked up again, because an order may stand at another index after the reload;
    // the identifier carries the selection.
    EXPECT_EQ(List()->SelectedRowIndex(), RowOf("4703"));
    EXPECT_EQ(Numbers(), sorted);
    EXPECT_EQ(List()->SortedColumn(), 2);
    // Column 0 keeps its own direction although column 2 is the one sorted by.
    EXPECT_EQ(List()->ColumnSortDirection(0), Qt::DescendingOrder);
    EXPECT_EQ(Value(0), QStringLiteral("4703 - Onlineshop Taschen"));

    // Gone from the service: no selection and an empty detail area.
    WithData([](FakeData& d) {
        d.orders.removeIf([](const FakeRecord& o) { return o.Get("Number") == "4703"; });
    });
    // Drops the signal already counted, so the size below refers to the second refresh.
    selected.clear();
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1);
    // A selected order that is no longer delivered is announced once with a null order, and this
    // is what empties the detail area.
    EXPECT_EQ(selected[0].at(0).value<OrderPtr>(), nullptr);
    EXPECT_EQ(List()->SelectedRowIndex(), -1);
    EXPECT_EQ(Value(0), QString());
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Anzahl 6 Job(s)"));
}

TEST_F(MainWindow, TheDetailAreaShowsTheSelectedOrder)
{
    LogInAs("bergmann");
    ClickRow(RowOf("4703"));
    const OrderPtr ready = List()->SelectedOrder();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(Value(0), QStringLiteral("4703 - Onlineshop Taschen"));
    // Taken from the order object, so the test does not depend on the language, time zone or date
    // format of the machine.
    EXPECT_EQ(Value(1), ready->CustomerStatus());
    EXPECT_EQ(Value(2), QStringLiteral("36"));
    EXPECT_EQ(Value(3), QString());
    EXPECT_EQ(Value(4), ready->ProductionRelease().DateTimeDisplayString());
    // The releasing user is asked for once a double-click could no longer follow.
    EXPECT_TRUE(Value(5).startsWith(ready->RequestedDeliver().DateTimeDisplayString()));
    // The name arrives later through a request of its own. The 60 seconds are a limit for a hang
    // and not an expected duration; the wait ends as soon as the separator appears.
    ASSERT_TRUE(QTest::qWaitFor([] { return Value(5).contains(" - "); }, 60000))
        << "the delivery line never named the releasing user (hung)";
    EXPECT_EQ(Value(5), ready->RequestedDeliver().DateTimeDisplayString() + " - Katrin Bergmann")
        << "the delivery with the releasing user";
    EXPECT_EQ(Boxes(), QList<bool>({true, false, false, false, false, false}));
    EXPECT_TRUE(Panel()->bbShowDetails()->isEnabled());

    // A click on a box changes nothing, and the box keeps its enabled look.
    ReadOnlyCheckBox* box = Panel()->cbJobDetailValue(0);
    // Aimed at the indicator, where an ordinary check box would toggle. Mouse and Space are both
    // tried because they take different ways into the widget.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 10));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());

    const struct {
        const char* number;
        bool details;
    } cases[] = {{"4702", false}, {"4701", true},  {"4705", true},
                 {"4704", true},  {"4706", false}, {"4707", false}};
    // Each pass changes the selection, so the button has to follow the order both from enabled to
    // disabled and back.
    for (const auto& c : cases) {
        ClickRow(RowOf(c.number));
        EXPECT_EQ(Panel()->bbShowDetails()->isEnabled(), c.details) << c.number;
        EXPECT_TRUE(Value(0).startsWith(QString::fromLatin1(c.number))) << c.number;
    }
    // A new order never released has no release time and no releasing user.
    ClickRow(RowOf("4701"));
    EXPECT_EQ(Value(4), QStringLiteral("-"));
    EXPECT_FALSE(Value(5).contains(" - "));
    // The ops text has marks at positions 0, 1 and 3, while boxes 0, 1 and 4 are checked: the
    // boxes do not follow the order of the text, and position 3 shows in box 4.
    EXPECT_EQ(Boxes(), QList<bool>({true, true, false, false, true, false})) << "ops xx-x--";

    // A null order empties the texts and boxes and disables the button but leaves the list alone,
    // so the count in the footer stays at 7.
    Panel()->SetInfo(nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Value(i), QString()) << i;
    EXPECT_EQ(Boxes(), QList<bool>(6, false));
    EXPECT_FALSE(Panel()->bbShowDetails()->isEnabled());
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Anzahl 7 Job(s)"));
}

TEST_F(MainWindow, LaidOutAsDesignedAndAnchoredWhenResized)
{
    FormJobList* w = LogInAs("bergmann");
    JobListPanel* p = Panel();
    // The opening size is also the minimum, so the window can only grow from its design.
    EXPECT_EQ(w->size(), QSize(700, 500));
    EXPECT_EQ(w->minimumSize(), QSize(700, 500));
    EXPECT_EQ(w->maximumSize(), QSize(1500, 1000));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // The panel is designed at 700 x 400 and shown at 700 x 480: the list takes the 80 pixels.
    const auto check = [&](int dx, int dy) {
        // Each place is the design rectangle plus the growth of the window. dx or dy in the
        // position means the control moves with the right or bottom edge; in the size it means the
        // control stretches. The list does the latter in both directions, while the buttons at the
        // top left take neither.
        const struct {
            QWidget* control;
            QRect place;
        } places[] = {
            {p->pbNew(), {8, 6, 50, 19}},
            {p->pbAccess(), {412, 6, 60, 19}},
            {p->tfSearchField(), {547 + dx, 5, 146, 20}},
            {p->OrderListBox1(), {0, 30, 700 + dx, 325 + dy}},
            {p->bbShowDetails(), {615 + dx, 453 + dy, 77, 18}},
            {p->stJobDetailCaption(0), {11, 361 + dy, 55, 18}},
            {p->stJobDetailValue(0), {74, 362 + dy, 380 + dx, 18}},
            {p->stJobDetailCaption(12), {477 + dx, 457 + dy, 81, 18}},
            {p->cbJobDetailValue(5), {557 + dx, 455 + dy, 17, 20}},
            {w->stBottonUser(), {436 + dx, 481 + dy, 244, 18}},
            {w->stBottonInfo(), {231, 481 + dy, 212 + dx, 18}},
        };
        for (const auto& c : places)
            EXPECT_EQ(c.control->geometry(), c.place) << c.control->objectName().toStdString() << " +" << dx;
    };
    check(0, 0);
    // 900 - 700 = 200 and 620 - 500 = 120 are the growth handed to the check. The search field
    // then starts at 547 + 200 = 747 and keeps its distance of 7 pixels from the right edge.
    w->resize(900, 620);
    check(200, 120);

    // German captions for a German customer; three captions read the same in every language.
    EXPECT_EQ(Caption(p->pbNew()), QStringLiteral("Neu"));
    EXPECT_EQ(Caption(p->pbProductionFinish()), QStringLiteral("Ausblenden"));
    EXPECT_EQ(Caption(p->pbOpen()), Caption(p->bbShowDetails()));
    EXPECT_EQ(p->tfSearchField()->placeholderText(), QStringLiteral("Suchen"));
    EXPECT_EQ(Caption(p->stJobDetailCaption(0)), QStringLiteral("Job:"));
    EXPECT_EQ(Caption(p->stJobDetailCaption(1)), QStringLiteral("Status:"));
    EXPECT_EQ(Caption(p->stJobDetailCaption(6)), QStringLiteral("Info:"));
    EXPECT_EQ(Caption(p->stJobDetailCaption(5)), QStringLiteral("Anzahl:"));
    EXPECT_EQ(Caption(p->stJobDetailCaption(12)), QStringLiteral("Vektorisieren:"));
    // Index 2 has a value but no caption, so code that walks over the captions has to expect null,
    // as the loop below does.
    EXPECT_EQ(p->stJobDetailCaption(2), nullptr);
    // No caption is clipped at its fixed place: a long one gets a smaller font or is shortened
    // with an ellipsis (the whole caption then is the tool tip).
    QList<QWidget*> captions = {p->pbNew(),       p->pbOpen(),    p->pbDelete(), p->pbProductionFinish(),
                                p->pbRefresh(),   p->pbBilling(), p->pbAccess(), p->bbShowDetails(),
                                w->stBottonUser()};
    for (int i = 0; i <= 12; ++i)
        if (p->stJobDetailCaption(i))
            captions << p->stJobDetailCaption(i);
    for (QWidget* c : captions) {
        // Labels and buttons have no common base class with a text() method, so the text is read
        // through the Qt property both of them declare.
        const QString shown = c->property("text").toString();
        // Measured with the control's own font, so a caption that was given a smaller font is
        // judged by that font.
        EXPECT_LE(c->fontMetrics().horizontalAdvance(shown), c->width()) << c->objectName().toStdString();
        if (!c->toolTip().isEmpty()) {
            // Ties the two together: a tool tip belongs to a shortened caption and must not stand
            // on one that fits.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c->objectName().toStdString();
        }
    }
    EXPECT_EQ(List()->model()->headerData(0, Qt::Horizontal).toString(),
              Globals::TextItems().GetText("Label_OrderNr"));

    // Buttons that need a selected order start disabled; three customers make Access useful.
    EXPECT_FALSE(p->pbOpen()->isEnabled());
    EXPECT_FALSE(p->pbDelete()->isEnabled());
    EXPECT_FALSE(p->pbProductionFinish()->isEnabled());
    EXPECT_TRUE(p->pbAccess()->isEnabled());
}

TEST_F(MainWindow, EveryLabelTakesThePalettesTextColourInDarkMode)
{
    // An object and not plain calls, so the old palette comes back even when an ASSERT leaves the
    // test early.
    struct DarkPalette {
        // Member initialisers run before the constructor's body, so this still holds the palette
        // from before the change.
        QPalette original = QApplication::palette();
        DarkPalette()
        {
            QPalette dark = original;
            dark.setColor(QPalette::Window, QColor(30, 30, 30));
            dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
            QApplication::setPalette(dark);
        }
        ~DarkPalette() { QApplication::setPalette(original); }
    } dark;
    FormJobList* w = LogInAs("bergmann");
    ClickRow(RowOf("4703"));
    const QList<QLabel*> labels = w->findChildren<QLabel*>();
    // Without a lower bound the loop below would pass unnoticed if hardly a label were found.
    ASSERT_GE(labels.size(), 20);
    for (QLabel* label : labels)
        EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(235, 235, 235))
            << label->objectName().toStdString();
}

TEST_F(MainWindow, ACustomerSwitchReinitialisesTheWindowAndItsColumns)
{
    LogInAs("bergmann");
    EXPECT_FALSE(List()->SevenColumns());
    // Setting the base customer is enough: the window fills its list and footer before the call
    // returns, without a click.
    Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(kNord));
    EXPECT_EQ(Numbers(), QStringList({"4709", "4708"}));
    EXPECT_EQ(Caption(Window()->stBottonUser()), QStringLiteral("Studio Nord / Jonas Petersen"));
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2);

    // The in-house seller's customer gets the production-unit column, and loses it again.
    LogInAs("harbor");
    // Columns after the first two move one to the right when the production unit is shown: the
    // quantity stands in column 2 of six and in column 3 of seven.
    ASSERT_TRUE(List()->SevenColumns());
    EXPECT_EQ(List()->model()->columnCount(), 7);
    const int row = RowOf("4712");
    ASSERT_GE(row, 0);
    EXPECT_EQ(List()->CellText(row, 2), QStringLiteral("OPL"));
    EXPECT_EQ(List()->CellText(row, 3), QStringLiteral("22"));
    // This user has a single customer and would get a disabled button in a new window. Here the
    // window from the first login is still in use, and its button was enabled for three customers.
    EXPECT_TRUE(Panel()->pbAccess()->isEnabled()) << "the Access rule runs once, when the window opens";
    Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(kBergmann));
    EXPECT_FALSE(List()->SevenColumns());
    EXPECT_EQ(List()->model()->columnCount(), 6);
    // The quantity is back in column 2, so the cells were rebuilt along with the header.
    EXPECT_EQ(List()->CellText(RowOf("4703"), 2), QStringLiteral("36"));
}

TEST_F(MainWindow, AUserWithASingleCustomerCannotSwitch)
{
    // The first login of this test, so the window opens for this user and the Access rule sees a
    // count of 1.
    LogInAs("harbor");
    EXPECT_EQ(Globals::Customers()->Count(), 1);
    EXPECT_FALSE(Panel()->pbAccess()->isEnabled());
    EXPECT_TRUE(Panel()->pbRefresh()->isEnabled());
    // The caption is English here and German for the other customer: the footer follows the
    // customer's language.
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Amount 4 Job(s)"));
}

TEST_F(MainWindow, PagesSwitchWithTheDetailPage)
{
    FormJobList* w = LogInAs("bergmann");
    const OrderPtr order = List()->RowOrder(RowOf("4705"));
    // A null order must not open an empty page, so the list stays in front.
    w->JobListPanel1_ShowOrderDetail(nullptr);
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 0);
    EXPECT_TRUE(w->stBottonInfo()->isVisible());

    // Sends the panel's signal itself, which tests the connection to the window as well as the
    // slot.
    emit Panel()->ShowOrderDetail(order);
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 1);
    EXPECT_FALSE(w->stBottonInfo()->isVisible());
    EXPECT_EQ(w->OrderDetailPanel1()->Order(), order);

    QTest::mouseClick(w->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 0);
    EXPECT_TRUE(w->stBottonInfo()->isVisible());
    EXPECT_EQ(List()->SelectedOrder(), order) << "back on the list with the order selected";
    EXPECT_EQ(w->focusWidget(), List());

    // An identifier no order has clears the selection, so the -1 below cannot be mistaken for a
    // row left over from the step before.
    List()->Order_Select(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    w->JobListPanel1_ShowOrderDetail(order);
    // Going back without an order has to change the page all the same; only the selecting is left
    // out.
    w->OrderDetailPanel1_ShowJobList(nullptr);
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 0);
    EXPECT_EQ(List()->SelectedRowIndex(), -1) << "nothing to select";
}

// With the keyboard alone: Tab leaves the list either way instead of walking its cells, the
// arrows choose a row, and Return opens it as a double-click does.
TEST_F(MainWindow, TheKeyboardAloneReachesAndOpensAnOrder)
{
    FormJobList* w = LogInAs("bergmann");
    w->show();
    // Key focus needs a window that is really on the screen, hence the wait before the first focus
    // check.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // Given back to the list for each key, because the key before has moved the focus away.
        List()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), List());
        QTest::keyClick(List(), key);
        EXPECT_NE(QApplication::focusWidget(), List()) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    }

    // Each order opens with the focus on Back, where Space brings the list again; never on a
    // button its state hides or disables, or on one that acts on the order.
    for (const char* number : {"4705", "4703", "4701"}) {
        SCOPED_TRACE(number);
        List()->setFocus();
        const int target = RowOf(QLatin1String(number));
        ASSERT_GE(target, 0);
        // Goes one row at a time towards the target, and from no selection (-1) first down. The
        // limit of 20 turns a selection that does not move into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 20 && List()->SelectedRowIndex() != target; ++i)
            QTest::keyClick(List(), List()->SelectedRowIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(List()->SelectedRowIndex(), target);
        EXPECT_EQ(w->ppOrderView()->currentIndex(), 0);
        QTest::keyClick(List(), Qt::Key_Return);
        EXPECT_EQ(w->ppOrderView()->currentIndex(), 1) << "the order's page";
        ASSERT_NE(w->OrderDetailPanel1()->Order(), nullptr);
        EXPECT_EQ(w->OrderDetailPanel1()->Order()->Number()->Text(), QLatin1String(number));
        // Runs what was posted during the page change before the focus is read.
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus, w->OrderDetailPanel1()->pbBack()) << focus->objectName().toStdString();
        // Empties the log before Space is pressed, so an UpdateOrder found below can only come
        // from that key or what follows from it.
        Service().ClearLog();
        QTest::keyClick(focus, Qt::Key_Space);
        EXPECT_EQ(w->ppOrderView()->currentIndex(), 0) << "back on the list";
        EXPECT_EQ(QApplication::focusWidget(), List());
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    }
}

// The row that shows the focus frame when the list gets the focus is the selected one: Return
// opens it and Down goes on from it.
TEST_F(MainWindow, TheFramedRowIsTheSelectedRow)
{
    FormJobList* w = LogInAs("bergmann");
    w->show();
    w->activateWindow();
    // QApplication::focusWidget() is null while no window is active, so the focus checks have to
    // wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the main window never became active";
    ASSERT_EQ(QApplication::focusWidget(), Panel()->tfSearchField());
    ASSERT_EQ(List()->SelectedOrder(), nullptr);
    ASSERT_TRUE(vt::test::TabTo(List()));
    EXPECT_EQ(List()->SelectedRowIndex(), 0) << "the framed row is selected";
    EXPECT_EQ(List()->currentIndex().row(), 0);
    const OrderPtr first = List()->RowOrder(0);
    EXPECT_EQ(Value(0), first->Number()->Text() + " - " + first->Name()->Text()) << "its details show";
    // Down has to give row 1. If row 0 were framed but not selected, the key might select row 0
    // first and the user would have to press it twice.
    vt::test::PressIn(Window(), Qt::Key_Down);
    EXPECT_EQ(List()->SelectedRowIndex(), 1) << "Down goes on from the framed row";

    // After a reload that keeps no selection, the same: Return opens the framed row.
    const int ready = RowOf("4703");
    ASSERT_GE(ready, 0);
    List()->SetSelectedRowIndex(ready);
    // Clears the selection but leaves the current index where it was, which is the state the next
    // lines check: a framed row without a selection.
    List()->Order_Select(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    ASSERT_EQ(List()->SelectedRowIndex(), -1);
    ASSERT_EQ(List()->currentIndex().row(), ready);
    // The focus has to leave the list and come back, because it is the arrival of the focus that
    // selects the framed row.
    ASSERT_TRUE(vt::test::TabTo(Panel()->tfSearchField()));
    ASSERT_TRUE(vt::test::TabTo(List()));
    EXPECT_EQ(List()->SelectedRowIndex(), ready) << "the framed row is selected";
    vt::test::PressIn(Window(), Qt::Key_Return);
    EXPECT_EQ(w->ppOrderView()->currentIndex(), 1) << "Return opened the framed row";
    ASSERT_NE(w->OrderDetailPanel1()->Order(), nullptr);
    EXPECT_EQ(w->OrderDetailPanel1()->Order()->Number()->Text(), "4703");
    QTest::mouseClick(w->OrderDetailPanel1()->pbBack(), Qt::LeftButton);
}

// A load gives the list the focus without Tab: the framed row, as the list draws it, is the
// selected one or there is none, and Down and Return go on from what the user sees.
class LoadFocus : public MainWindow {
  protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        // The rows all open: the finished and the cancelled order are not listed.
        WithData([](FakeData& d) {
            // Removed before the login, so the first load already lacks them. The list then starts
            // with 4705 and 4704.
            d.orders.removeIf([](const FakeRecord& o) {
                return o.Get("Number") == QLatin1String("4706") || o.Get("Number") == QLatin1String("4707");
            });
        });
        FormJobList* w = LogInAs("bergmann");
        w->show();
        w->activateWindow();
        // A failed ASSERT in SetUp keeps the test's body from running, so the tests below can rely
        // on an active window with nothing selected.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the main window never became active";
        ASSERT_EQ(List()->SelectedOrder(), nullptr);
    }

    // After the load: the list has the focus (Tab pressed before or not); then Down and Return.
    void ExpectDownAndReturnFromWhatIsShown(bool afterTab = false)
    {
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), List()) << "the load gave the list the focus";
        // Qt sets this attribute on the window once the focus has been moved by keyboard. It
        // separates the two situations the tests cover, and styles may use it to decide whether a
        // focus frame is drawn.
        ASSERT_EQ(Window()->testAttribute(Qt::WA_KeyboardFocusChange), afterTab) << "Tab pressed before";
        // A second row is needed because Down from a framed first row goes to index 1.
        ASSERT_GE(List()->RowCount(), 2);
        // Read from what the list draws and not from its current index, since the two can differ
        // and the user sees just the drawing.
        const QList<int> framed = vt::test::DrawnFocusFrames::RowsOf(List());
        const int selected = List()->SelectedRowIndex();
        EXPECT_TRUE(framed.isEmpty() || framed == QList<int>{selected})
            << "framed row " << (framed.isEmpty() ? -1 : framed.first()) << ", selected row " << selected;

        // Down goes to the row below the framed one, or to the top when none is framed.
        const int expected = framed.isEmpty() ? 0 : framed.first() + 1;
        vt::test::PressIn(Window(), Qt::Key_Down);
        EXPECT_EQ(List()->SelectedRowIndex(), expected);
        EXPECT_EQ(vt::test::DrawnFocusFrames::RowsOf(List()), QList<int>{expected}) << "framed as selected";
        // Fetched before Return, while the list still shows the row that is about to be opened.
        const OrderPtr chosen = List()->RowOrder(expected);
        ASSERT_NE(chosen, nullptr);
        vt::test::PressIn(Window(), Qt::Key_Return);
        EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 1) << "Return opened an order";
        ASSERT_NE(Window()->OrderDetailPanel1()->Order(), nullptr);
        EXPECT_EQ(Window()->OrderDetailPanel1()->Order()->Number()->Text(), chosen->Number()->Text())
            << "the order of the row Down chose";
    }
};

TEST_F(LoadFocus, ASearchFramesOnlyTheSelectedRow)
{
    QLineEdit* field = Panel()->tfSearchField();
    // The field gets its focus by mouse, so the window does not count as worked by keyboard.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "47");
    QTest::keyClick(field, Qt::Key_Return);
    // Makes sure Return really started a search, since the focus check would otherwise say nothing
    // about a load.
    ASSERT_EQ(LastSearchString(), "%47%");
    ExpectDownAndReturnFromWhatIsShown();
}

TEST_F(LoadFocus, RefreshFramesOnlyTheSelectedRow)
{
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    ExpectDownAndReturnFromWhatIsShown();
}

// Where Tab has moved the focus before, the user works by keys: the load's framed row is the
// selected one, and Down goes on from it.
TEST_F(LoadFocus, AfterTabASearchSelectsTheFramedRow)
{
    QLineEdit* field = Panel()->tfSearchField();
    QTest::mouseClick(field, Qt::LeftButton);
    // Tab leaves the field and TabTo comes back to it, which marks the window as worked by
    // keyboard while the focus ends where it began.
    vt::test::PressIn(Window(), Qt::Key_Tab);
    ASSERT_TRUE(vt::test::TabTo(field));
    QTest::keyClicks(field, "47");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(LastSearchString(), "%47%");
    ExpectDownAndReturnFromWhatIsShown(true);
    // Down landed on index 1, so index 0 was framed and selected after the load; from no frame it
    // would have landed on index 0.
    EXPECT_EQ(Window()->OrderDetailPanel1()->Order()->Number()->Text(), List()->RowOrder(1)->Number()->Text())
        << "the first row was framed and selected, Down went on to the second";
}

// A load that fails says so; as the message closes, the window and its list get the focus back.
TEST_F(LoadFocus, TheEndOfAMessageFramesOnlyTheSelectedRow)
{
    Service().Inject(FakeInjection::HttpError(500));
    // Stands in for the message box and runs while the load is reporting its failure. The local
    // window goes at the end of the lambda, before the load carries on.
    dialogs.onShow = [](const MessageBoxRequest&) {
        // The message's window takes the activation and gives it back as it closes.
        QWidget box;
        box.setWindowFlag(Qt::Dialog);
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box)) << "the message never became active";
    };
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    Service().ClearInjections();
    // Asked for explicitly, because not every window system hands the activation back when another
    // window closes.
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never became active again";
    ExpectDownAndReturnFromWhatIsShown();
}

// The six boxes that only show the order's operations are focus stops, and show it round
// the box: the style's own mark inside the box's edge cannot be told from the edge.
TEST_F(MainWindow, TheReadOnlyBoxesShowTheFocus)
{
    FormJobList* w = LogInAs("bergmann");
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << "the main window never became active";
    for (int i = 0; i < 6; ++i) {
        ReadOnlyCheckBox* box = Panel()->cbJobDetailValue(i);
        // Takes the box's picture twice, with and without the focus, so that any difference
        // between the two comes from the focus.
        const vt::test::FocusLooks looks = vt::test::LooksWithAndWithoutFocus(box);
        ASSERT_FALSE(looks.focused.isNull()) << "Tab reaches box " << i << " and leaves it";
        QStyleOptionButton option;
        option.initFrom(box);
        // The indicator's rectangle as the current style lays it out, so the test does not rely on
        // the measures of one style.
        const QRect inside = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // Counts pixels outside the indicator that differ between the two pictures. The pictures
        // are in device pixels and the rectangle in logical ones, so a position is divided by the
        // pixel ratio first: at a ratio of 2, pixel 20 belongs to position 10.
        int around = 0;
        for (int y = 0; y < looks.focused.height(); ++y)
            for (int x = 0; x < looks.focused.width(); ++x)
                if (!inside.contains(QPoint(x, y) / looks.focused.devicePixelRatio()) &&
                    looks.focused.pixel(x, y) != looks.unfocused.pixel(x, y))
                    ++around;
        // More than 8 are asked for, so a few stray pixels do not pass for a frame.
        EXPECT_GT(around, 8) << "box " << i << " shows no focus round it";
    }
}

TEST_F(MainWindow, GeometryComesFromThePreferencesAndGoesBackOnClose)
{
    // Set before the login, because the window reads its geometry when it opens.
    Preferences& p = SharedPreferences();
    p.SetFormJobListTop(60);
    p.SetFormJobListLeft(40);
    p.SetFormJobListWidth(720);
    p.SetFormJobListHeight(510);
    FormJobList* w = LogInAs("bergmann");
    // QRect takes left before top, so the stored top of 60 is the second number here.
    EXPECT_EQ(w->geometry(), QRect(40, 60, 720, 510));

    w->setGeometry(30, 50, 760, 520);
    QList<int> quits;
    // Catches the exit code, so closing the window does not end the test program; the handler goes
    // before the list it refers to does.
    ProgramQuit::SetHandler([&](int code) { quits << code; });
    w->close();
    ProgramQuit::SetHandler({});
    EXPECT_EQ(quits, QList<int>({0})) << "closing the main window ends the program";
    const QJsonObject stored = StoredPreferences();
    // The numbers are stored as text, so they are compared as strings.
    EXPECT_EQ(stored.value("FormJobListTop").toString(), QStringLiteral("50"));
    EXPECT_EQ(stored.value("FormJobListLeft").toString(), QStringLiteral("30"));
    EXPECT_EQ(stored.value("FormJobListWidth").toString(), QStringLiteral("760"));
    EXPECT_EQ(stored.value("FormJobListHeight").toString(), QStringLiteral("520"));
}

TEST_F(MainWindow, AWindowSavedOffEveryScreenOpensAt100100)
{
    // One coordinate out of range is enough: the valid left of 40 is given up too, and both become
    // 100.
    SharedPreferences().SetFormJobListTop(5000);
    SharedPreferences().SetFormJobListLeft(40);
    FormJobList* w = LogInAs("bergmann");
    EXPECT_EQ(w->geometry(), QRect(100, 100, 700, 500));
}

// On a screen from 0,0 to 1920,1040 the top must be more than 10 below the upper edge and at most
// 12 below the lower one. The left may be at most 1920 - 10 = 1910, and the right end must be more
// than 10 inside: -689 + 700 = 11 stays, -690 + 700 = 10 fails. One screen that meets all of this
// is enough; otherwise the result is 100, 100.
TEST(MainWindowPlacement, TheTitleBarMustLieOnAScreen)
{
    const std::vector<RectClass> one = {RectClass(0, 0, 1920, 1040)};
    // The second screen starts above the first. A top of -150 is off the first one but more than
    // 10 below -200, so that place is kept.
    const std::vector<RectClass> two = {RectClass(0, 0, 1920, 1040), RectClass(1920, -200, 1280, 1000)};
    const struct {
        const char* name;
        QRect saved;
        // A reference, so the cases share the two lists above. The empty list of the last case is
        // a temporary that lives as long as the array, because the array is initialised with
        // braces.
        const std::vector<RectClass>& screens;
        QPoint expected;
    } cases[] = {
        {"top at the edge plus 10 fails (strict)", {300, 10, 700, 500}, one, {100, 100}},
        {"top at the edge plus 11 stays", {300, 11, 700, 500}, one, {300, 11}},
        {"top at the bottom plus 12 stays", {300, 1052, 700, 500}, one, {300, 1052}},
        {"top at the bottom plus 13 fails", {300, 1053, 700, 500}, one, {100, 100}},
        {"left at the right edge less 10 stays", {1910, 300, 700, 500}, one, {1910, 300}},
        {"left at the right edge less 9 fails", {1911, 300, 700, 500}, one, {100, 100}},
        {"mostly left of the screen stays", {-689, 300, 700, 500}, one, {-689, 300}},
        {"too far left fails", {-690, 300, 700, 500}, one, {100, 100}},
        {"off the first, on the second screen", {2500, -150, 700, 500}, two, {2500, -150}},
        {"no screen at all", {300, 300, 700, 500}, {}, {100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormJobList::CheckedPosition(c.saved, c.screens), c.expected) << c.name;
}

TEST_F(MainWindow, AFetchWhileBusyDoesNothing)
{
    LogInAs("bergmann");
    {
        // Marks the program as busy for this block alone; the flag is released at the closing
        // brace, before the checks.
        ScopedFlag busy(Globals::Working);
        Panel()->GetOrdersFromServer();
    }
    // The one request is the login's. The rows stay as well, so the refused fetch did not clear
    // the list first.
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1) << "a second fetch during one does nothing";
    EXPECT_EQ(List()->RowCount(), 7);
}

TEST_F(MainWindow, AListThatCannotBeLoadedKeepsItsRowsAndSaysSo)
{
    LogInAs("bergmann");
    // Kept because the unreachable cases replace the address, and the next pass has to reach the
    // service again.
    const QString base = WebServices::WebServiceBaseURL();
    const struct Case {
        const char* name;
        bool search;
        // Run in the middle of the pass, after the list has been loaded and a row chosen, so that
        // just the load under test fails.
        std::function<void()> breakIt;
    } cases[] = {
        {"HTTP 500 on Refresh", false, [&] { Service().Inject(FakeInjection::HttpError(500)); }},
        {"a fault on Refresh", false, [&] { Service().Inject(FakeInjection::Fault("down")); }},
        {"a fault on the search", true, [&] { Service().Inject(FakeInjection::Fault("down")); }},
        {"unreachable on Refresh", false,
         [&] {
             // A port with no listener makes the connection itself fail, a different path from an
             // answer that carries an error.
             WebServices::SetWebServiceBaseURL(
                 QStringLiteral("https://127.0.0.1:%1/").arg(vt::test::FreeLoopbackPort()));
         }},
        {"unreachable on the search", true,
         [&] {
             WebServices::SetWebServiceBaseURL(
                 QStringLiteral("https://127.0.0.1:%1/").arg(vt::test::FreeLoopbackPort()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the same starting point for each case: no search text, the full list, and
        // 4703 selected. The refresh has to work here, so the failure of the case before must
        // already be gone.
        Panel()->tfSearchField()->clear();
        QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
        ClickRow(RowOf("4703"));
        const QStringList rows = Numbers();
        const QString count = Window()->stBottonInfo()->text();
        ASSERT_EQ(count, QStringLiteral("Anzahl 7 Job(s)"));
        // Forgets earlier messages, so that exactly one is expected from the failing load.
        dialogs.shown.clear();

        c.breakIt();
        if (c.search)
            Search(QStringLiteral("Schuhe"));
        else
            QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);

        EXPECT_EQ(Numbers(), rows) << "the rows shown stay";
        // ASSERT, because the text of the first message is read next and must exist.
        ASSERT_EQ(dialogs.shown.size(), 1);
        // The cause first, then what it means here.
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Fehler: ")) &&
                    dialogs.shown[0].text.endsWith(
                        QLatin1Char('\n') + TextDictionary::ForDisplay(
                                                Globals::TextItems().GetText("MessageBox_OrdersNotLoaded"))))
            << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(Window()->stBottonInfo()->text(), count);
        // The selection survives as well as the rows, so its details and the button that needs it
        // stay usable.
        EXPECT_EQ(List()->SelectedOrder()->Number()->Text(), QStringLiteral("4703"));
        EXPECT_TRUE(Value(0).startsWith(QStringLiteral("4703 - "))) << "its details stay";
        EXPECT_TRUE(Panel()->bbShowDetails()->isEnabled());
        EXPECT_FALSE(Globals::Working);
        QApplication::processEvents(); // the busy pointer goes once the event loop has control again
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        // Both ways of breaking the service are undone whatever the case used; clearing or setting
        // what was not changed does no harm.
        Service().ClearInjections();
        WebServices::SetWebServiceBaseURL(base);
    }
    // An empty answer is an empty list.
    dialogs.shown.clear();
    // A search that succeeds without a match replaces the rows and shows no message, unlike a
    // failed one, which keeps them.
    Search(QStringLiteral("no such job"));
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Anzahl 0 Job(s)"));
}

} // namespace

TEST_F(MainWindow, AListThatCannotBeLoadedAfterACustomerSwitchShowsNoRowsAndSaysSo)
{
    // A failed refresh keeps the rows, but here they belong to another customer and have to go.
    // The order of events counts: the new customer is in force and stored before the load fails
    // and its message appears.
    LogInAs("bergmann");
    ClickRow(RowOf("4703"));
    // Shows that the buttons were enabled before, so finding them disabled later means the switch
    // did it.
    ASSERT_TRUE(Panel()->pbOpen()->isEnabled());
    dialogs.shown.clear();

    Service().Inject(FakeInjection::HttpError(500));
    // Chosen in the Access menu: while the message is up, the window behind it and the stored
    // choice name the customer now in force, as the menu does.
    QString footerDuringMessage, storedDuringMessage;
    // Called while the message is up, the one moment at which the half-finished switch can be
    // seen. It writes to local variables and is taken out again once the menu has been used.
    dialogs.onShow = [&](const MessageBoxRequest&) {
        footerDuringMessage = Caption(Window()->stBottonUser());
        storedDuringMessage = StoredPreferences().value("CurrentCustomerID").toString();
    };
    {
        // Has to exist before the click, since it makes the choice in place of the user when the
        // menu opens.
        FakePopupMenu menu;
        menu.ChooseCaption(Globals::Customers()->Value(kNord)->CompanyDisplayName());
        QTest::mouseClick(Panel()->pbAccess(), Qt::LeftButton);
    }
    dialogs.onShow = {};
    EXPECT_EQ(footerDuringMessage, QStringLiteral("Studio Nord / Jonas Petersen"));
    // Compared in lower case, because the two sides may write the same identifier in different
    // case.
    EXPECT_EQ(storedDuringMessage.toLower(),
              Globals::Customers()->Value(kNord)->CustomerID()->Text().toLower());

    EXPECT_EQ(Caption(Window()->stBottonUser()), QStringLiteral("Studio Nord / Jonas Petersen"));
    EXPECT_EQ(List()->RowCount(), 0) << "no order of the customer before is listed under this one";
    EXPECT_EQ(List()->SelectedOrder(), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The cause first, then what it means here.
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Fehler: ")) &&
                dialogs.shown[0].text.endsWith(QLatin1Char('\n') +
                                               TextDictionary::ForDisplay(Globals::TextItems().GetText(
                                                   "MessageBox_CustomerOrdersNotLoaded"))))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(Window()->stBottonInfo()->text(), QStringLiteral("Anzahl 0 Job(s)"));
    EXPECT_EQ(Value(0), QString()) << "no details of the order selected before";
    for (QPushButton* button :
         {Panel()->pbOpen(), Panel()->pbDelete(), Panel()->pbProductionFinish(), Panel()->bbShowDetails()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();

    // Nothing of this customer was loaded yet: a second failure says the same.
    dialogs.shown.clear();
    // The injected error is still in force. The text must again be the one for a customer without
    // loaded orders, and not the one that speaks of a list kept on the screen.
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    EXPECT_EQ(List()->RowCount(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The cause first, then what it means here.
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Fehler: ")) &&
                dialogs.shown[0].text.endsWith(QLatin1Char('\n') +
                                               TextDictionary::ForDisplay(Globals::TextItems().GetText(
                                                   "MessageBox_CustomerOrdersNotLoaded"))))
        << dialogs.shown[0].text.toStdString();
    Service().ClearInjections();
    QTest::mouseClick(Panel()->pbRefresh(), Qt::LeftButton);
    // The first load that works for this customer fills the list, so the failures before have left
    // nothing blocked.
    EXPECT_EQ(Numbers(), QStringList({"4709", "4708"}));

    // Back to the first customer with a failing load: Studio Nord's rows go too.
    Service().Inject(FakeInjection::HttpError(500));
    // The first customer's orders were loaded earlier in this test, but they are not brought back:
    // after a switch an empty list is shown until a load succeeds.
    Globals::Customers()->SetBaseCustomer(Globals::Customers()->Value(kBergmann));
    EXPECT_EQ(List()->RowCount(), 0);
    Service().ClearInjections();
}
