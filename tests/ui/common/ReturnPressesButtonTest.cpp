#include "orders/Order.h"

#include "support/DuringNextCall.h"
#include "support/FakeBrowserOpener.h"
#include "support/FocusKeys.h"
#include "support/HeldCalls.h"
#include "support/QueuedInput.h"
#include "support/WithFileService.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/joblist/JobListFixture.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Return and Enter on the focused push button of the program's windows, reached as a user
// reaches it: by Tab, by a click, by the window's own choice of focus. The key filter is the one
// that the program's start installs (AppInstallation, which the test program's start calls as
// main() does): nothing here installs it.
class ReturnOnAButton : public WithFileService<JobListFixture> {
  protected:
    void TearDown() override
    {
        held.OpenAll();
        WithFileService<JobListFixture>::TearDown();
    }

    // Logs in and clicks the order's row (a ready one by default), so "Öffnen" is a stop.
    void LogInAndChoose(const char* number = "4703")
    {
        ASSERT_NE(LogInAs(QStringLiteral("bergmann")), nullptr);
        QApplication::setActiveWindow(Window());
        const QRect cell = List()->visualRect(List()->model()->index(RowOf(QLatin1String(number)), 1));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(Panel()->bbShowDetails()->isEnabled()) << "a row is chosen";
    }
    static bool OnDetailPage() { return Window()->ppOrderView()->currentIndex() == 1; }
    static OrderDetailPanel* Detail() { return Window()->OrderDetailPanel1(); }

    HeldCalls held;
};

TEST_F(ReturnOnAButton, ReturnAndEnterPressTheFocusedButtonOfTheMainWindow)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier},
    };
    LogInAndChoose();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // "Öffnen" reached by Tab opens the chosen order, whose page gives "Zurück" the focus.
        ASSERT_TRUE(vt::test::TabTo(Panel()->bbShowDetails()));
        Service().ClearLog();
        QTest::keyClick(vt::test::FocusIn(Window()), k.key, k.modifiers);
        ASSERT_TRUE(OnDetailPage()) << "Öffnen opened the order";
        EXPECT_FALSE(Requests("GetFilesList").isEmpty()) << "its folder is listed";
        ASSERT_EQ(vt::test::FocusIn(Window()), Detail()->pbBack());
        QTest::keyClick(vt::test::FocusIn(Window()), k.key, k.modifiers);
        EXPECT_FALSE(OnDetailPage()) << "Zurück went back to the list";
    }

    // "Rechnungen" reached by a click keeps the focus: Return opens the bills once more.
    FakeBrowserOpener browser;
    QTest::mouseClick(Panel()->pbBilling(), Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1) << "the click opened the bills";
    ASSERT_EQ(vt::test::FocusIn(Window()), Panel()->pbBilling());
    QTest::keyClick(Panel()->pbBilling(), Qt::Key_Return);
    EXPECT_EQ(browser.opened.size(), 2) << "Return opened them again";
    // With a modifier Return is no press of the button.
    QTest::keyClick(Panel()->pbBilling(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

// The main window names no default button: Return in a text field of the order's page presses
// nothing, and the page stays with what was typed.
TEST_F(ReturnOnAButton, ReturnInAFieldOfAWindowWithoutADefaultButtonPressesNothing)
{
    // A new order's page, as "Neu" shows it: its name field is open for typing.
    ASSERT_NE(LogInAs(QStringLiteral("bergmann")), nullptr);
    QApplication::setActiveWindow(Window());
    const OrderPtr order = Order::Create();
    ASSERT_NE(order, nullptr);
    Window()->JobListPanel1_ShowOrderDetail(order);
    ASSERT_TRUE(OnDetailPage());
    QLineEdit* name = Detail()->efName();
    ASSERT_TRUE(name->isVisible() && name->isEnabled() && !name->isReadOnly());
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_EQ(vt::test::FocusIn(Window()), name);
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral("x"));
    Service().ClearLog();
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(OnDetailPage()) << "not Zurück";
    EXPECT_TRUE(name->text().endsWith(QLatin1Char('x'))) << "nothing saved or dropped the edit";
    EXPECT_FALSE(order->IsPersistend()) << "not saved";
    EXPECT_TRUE(Service().Log().isEmpty()) << "no button sent anything";
}

// While a call waits, Return on the focused button is refused like any key, and it does not
// come later: the refusal comes before the button's own key handling.
TEST_F(ReturnOnAButton, ReturnOnTheFocusedButtonDuringACallIsRefused)
{
    LogInAndChoose();
    ASSERT_TRUE(vt::test::TabTo(Panel()->pbRefresh()));
    Service().ClearLog();
    const auto gate = held.Next(Service(), QStringLiteral("GetOrdersByCustomerID"));
    DuringNextCall user([&] {
        vt::test::QueueKey(Panel()->pbRefresh(), Qt::Key_Return);
        HeldCalls::OpenAfterATurn(Window(), gate);
    });
    QTest::keyClick(Panel()->pbRefresh(), Qt::Key_Return);
    ASSERT_TRUE(user.RanDuringCall());
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1) << "the Return made during the load was refused";
    // The load gave the list the focus; Tab comes back to Refresh.
    ASSERT_TRUE(vt::test::TabTo(Panel()->pbRefresh()));
    vt::test::QueueKey(Panel()->pbRefresh(), Qt::Key_Return);
    vt::test::DeliverQueuedInput();
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 2) << "after the load Return presses it again";
}

// The program's message boxes keep their own keys: Return and Enter press the focused button,
// not the default one.
TEST(ReturnInAMessageBox, PressesTheFocusedButton)
{
    MessageBoxRequest request;
    request.title = QStringLiteral("Upload");
    request.text = QStringLiteral("Replace the file?");
    request.buttons = {QStringLiteral("Replace"), QStringLiteral("Keep"), QStringLiteral("Cancel")};
    request.defaultButton = 0;
    request.cancelButton = 2;
    QtMessageDialog dialog;
    const auto whenShown = [](std::function<void(QMessageBox*)> act) {
        QTimer::singleShot(0, [act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "no message box";
            act(box);
        });
    };
    const auto button = [](QMessageBox* box, const QString& caption) -> QPushButton* {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    };

    whenShown([&](QMessageBox* box) {
        QPushButton* keep = button(box, QStringLiteral("Keep"));
        ASSERT_NE(keep, nullptr);
        QApplication::setActiveWindow(box);
        ASSERT_TRUE(vt::test::TabTo(keep));
        QTest::keyClick(keep, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.Show(request), 1) << "Return pressed the focused Keep";

    whenShown([&](QMessageBox* box) {
        QPushButton* cancel = button(box, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        QApplication::setActiveWindow(box);
        ASSERT_TRUE(vt::test::TabTo(cancel));
        QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(dialog.Show(request), 2) << "Enter pressed the focused Cancel";
}

} // namespace
