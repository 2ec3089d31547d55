/*
 * Checks the question asked before a new job, from the yes/no decision in AutologinMandantorAlert
 * down to the window's texts, geometry and placement. A test that opens the window installs a
 * runner through SetModalRunner; INIT hands the real widget to that runner, which clicks an answer
 * and returns, so no modal loop blocks. Runner, shared preferences and application palette are
 * process-wide, so tests set the preference before asking and put the runner and the palette back
 * afterwards. The "don't show again" flag is read both from the shared object and from a fresh
 * Preferences, which shows whether a click reached the file.
 */
#include "ui/joblist/FormAutoLoginAlert.h"
#include "app/AutologinMandantorAlert.h"
#include "model/Customer.h"
#include "settings/SharedPreferences.h"
#include "support/FakeKeyboardState.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// None stands for a case in which no window may appear. The two Tick values work the box before
// the button, because the box stores its state at the click and not with the answer.
enum class Answer { None, Continue, Cancel, CloseBox, TickThenCancel, TickUntickContinue };

// Sends a real click, so the box's own handling runs and stores the flag; a second call takes the
// first one back.
void Tick(QCheckBox* box)
{
    // On the indicator, whatever the length of the text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Answers the question window on the real widget instead of a modal loop.
struct WindowDriver {
    Answer answer = Answer::None;
    // Counts the questions, so a test can tell none from one and one from two.
    int shown = 0;
    QString message;
    // Starts as true so that a test expecting an unchecked box fails when the runner never ran.
    bool boxCheckedAtStart = true;
    QStringList captions;

    // The runner captures this object's address, so the driver has to stay in place until the last
    // question is answered. It replaces whatever runner was installed before.
    WindowDriver()
    {
        FormAutoLoginAlert::SetModalRunner([this](FormAutoLoginAlert& w) {
            ++shown;
            // Shown first: the check at the end, that the window is no longer visible, would
            // otherwise pass even if the answer closed nothing.
            w.show();
            message = w.stMessage()->text();
            boxCheckedAtStart = w.cbDontShowAgain()->isChecked();
            captions = {w.cbDontShowAgain()->text(), w.bbCancel()->text(), w.bbContinue()->text()};
            switch (answer) {
            case Answer::None:
                // ADD_FAILURE records the failure and goes on, so the window is still closed and
                // the caller gets control back.
                ADD_FAILURE() << "the question was not expected";
                w.close();
                break;
            case Answer::Continue:
                QTest::mouseClick(w.bbContinue(), Qt::LeftButton);
                break;
            case Answer::Cancel:
                QTest::mouseClick(w.bbCancel(), Qt::LeftButton);
                break;
            case Answer::CloseBox:
                w.close();
                break;
            case Answer::TickThenCancel:
                Tick(w.cbDontShowAgain());
                QTest::mouseClick(w.bbCancel(), Qt::LeftButton);
                break;
            case Answer::TickUntickContinue:
                Tick(w.cbDontShowAgain());
                Tick(w.cbDontShowAgain());
                QTest::mouseClick(w.bbContinue(), Qt::LeftButton);
                break;
            }
            EXPECT_FALSE(w.isVisible()) << "the answer closes the window";
        });
    }
    // Takes the runner away before the address it captured becomes invalid.
    ~WindowDriver() { FormAutoLoginAlert::SetModalRunner({}); }
};

// The question names the customer as "company (UID)": these two values give "Acme Imaging
// (ACM-042)".
CustomerPtr MakeCustomer(const QString& company, const QString& uid)
{
    auto customer = std::make_shared<Customer>();
    customer->CompanyName()->SetValue(company);
    customer->UID()->SetValue(uid);
    return customer;
}

// What is stored in the file, not only in the shared object.
bool StoredDontShow()
{
    Preferences fresh;
    return fresh.DontShowFormAutoLoginAlert();
}

QString Expected(const QString& customerText)
{
    // ForDisplay is applied to the dictionary text before the customer goes in, so the name is
    // expected character for character.
    QString text = TextDictionary::ForDisplay(Globals::TextItems().GetText("Label_JobCreateWarning"));
    // Replaces by position and length, so just the first placeholder is filled and the inserted
    // name is not searched again.
    return text.replace(text.indexOf("{customerName}"), QString("{customerName}").size(), customerText);
}

// With two or more customers the result is true without a question, and the preference stays as it
// was even with Ctrl. With one customer, or none yet, the question comes unless the preference
// suppresses it; Ctrl clears the preference first and so brings the question back. Cancel alone
// gives false: the close box counts as going on.
TEST(AutologinMandantorAlert, DecisionTable)
{
    const struct Case {
        const char* name;
        qsizetype customers;
        bool ctrl;
        bool prefBefore;
        Answer answer;
        bool asked;
        bool result;
        // Expected in the shared object and in the file alike. "Tick then cancel" ends with true:
        // cancelling the job does not undo the tick.
        bool prefAfter;
    } cases[] = {
        {"two customers", 2, false, false, Answer::None, false, true, false},
        {"three customers, box ticked before", 3, false, true, Answer::None, false, true, true},
        {"two customers, Ctrl leaves the preference", 2, true, true, Answer::None, false, true, true},
        {"one customer, continue", 1, false, false, Answer::Continue, true, true, false},
        {"one customer, cancel", 1, false, false, Answer::Cancel, true, false, false},
        {"one customer, close box", 1, false, false, Answer::CloseBox, true, true, false},
        {"one customer, box ticked before", 1, false, true, Answer::None, false, true, true},
        {"one customer, Ctrl brings the question back", 1, true, true, Answer::Continue, true, true, false},
        {"one customer, Ctrl and cancel", 1, true, true, Answer::Cancel, true, false, false},
        {"one customer, Ctrl without the preference", 1, true, false, Answer::CloseBox, true, true, false},
        {"tick then cancel", 1, false, false, Answer::TickThenCancel, true, false, true},
        {"tick, untick, continue", 1, false, false, Answer::TickUntickContinue, true, true, false},
        {"no customer list yet", 0, false, false, Answer::Continue, true, true, false},
    };
    // The count is passed separately from the customer, so the same customer serves the cases with
    // 0, 2 and 3 as well.
    const CustomerPtr customer = MakeCustomer("Acme Imaging", "ACM-042");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the box and Ctrl change the stored flag and would carry
        // over into the next row.
        SharedPreferences().SetDontShowFormAutoLoginAlert(c.prefBefore);
        FakeKeyboardState keys(c.ctrl);
        // One driver per case: the count of questions starts at 0 and the runner goes at the end
        // of the pass.
        WindowDriver driver;
        driver.answer = c.answer;

        // Example "one customer, Ctrl and cancel": the flag is true before, Ctrl clears it, the
        // question appears, Cancel returns false, and the flag stays false.
        EXPECT_EQ(AutologinMandantorAlert(c.customers, customer), c.result);
        EXPECT_EQ(driver.shown, c.asked ? 1 : 0);
        EXPECT_EQ(SharedPreferences().DontShowFormAutoLoginAlert(), c.prefAfter);
        EXPECT_EQ(StoredDontShow(), c.prefAfter);
        if (c.asked) {
            EXPECT_EQ(driver.message, Expected("Acme Imaging (ACM-042)"));
            EXPECT_TRUE(driver.message.contains("Acme Imaging (ACM-042)"));
            // Holds for the Ctrl cases too, where the flag was true before: it has been cleared by
            // the time the window is built.
            EXPECT_FALSE(driver.boxCheckedAtStart);
        }
    }
}

TEST(AutologinMandantorAlert, EachQuestionGetsAFreshWindow)
{
    SharedPreferences().SetDontShowFormAutoLoginAlert(false);
    FakeKeyboardState keys(false);
    const CustomerPtr customer = MakeCustomer("Solo", "1");
    // QPointer turns null when the object it watches is destroyed, which makes the deletion
    // visible without touching a dead window.
    QPointer<FormAutoLoginAlert> first;
    FormAutoLoginAlert::SetModalRunner([&](FormAutoLoginAlert& w) {
        first = &w;
        // Leaves the preference set, so the second question further down appears only because Ctrl
        // is held then.
        Tick(w.cbDontShowAgain());
        w.close();
    });
    EXPECT_TRUE(AutologinMandantorAlert(1, customer));
    FormAutoLoginAlert::SetModalRunner({});
    // No event loop runs here, so a deleteLater would stay pending; this delivers it by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the closed window is deleted";

    // Ctrl clears the preference again; the new window starts unchecked.
    keys.control = true;
    WindowDriver driver;
    driver.answer = Answer::Continue;
    EXPECT_TRUE(AutologinMandantorAlert(1, customer));
    EXPECT_EQ(driver.shown, 1);
    EXPECT_FALSE(driver.boxCheckedAtStart);
}

// Without a customer there is nothing to name in the question, and the result is false as after
// Cancel. The driver's answer stays None, so a window would also fail inside the runner.
TEST(AutologinMandantorAlert, NoBaseCustomerDropsTheJobWithoutAQuestion)
{
    SharedPreferences().SetDontShowFormAutoLoginAlert(false);
    FakeKeyboardState keys(false);
    WindowDriver driver;
    EXPECT_FALSE(AutologinMandantorAlert(1, nullptr));
    EXPECT_EQ(driver.shown, 0);
}

// These tests call INIT directly, and the box writes to the file at once, so each one starts from
// a cleared flag.
class FormAutoLoginAlertWindow : public ::testing::Test {
  protected:
    void SetUp() override { SharedPreferences().SetDontShowFormAutoLoginAlert(false); }
};

TEST_F(FormAutoLoginAlertWindow, TextsLayoutAndBox)
{
    FormAutoLoginAlert::SetModalRunner([](FormAutoLoginAlert& w) {
        w.show();
        EXPECT_EQ(w.size(), QSize(370, 110));
        EXPECT_TRUE(w.windowTitle().isEmpty());
        EXPECT_EQ(w.stMessage()->text(), Expected("Big Co (B-7)"));
        EXPECT_EQ(w.cbDontShowAgain()->text(),
                  TextDictionary::ForDisplay(Globals::TextItems().GetText("Label_DontShowAgain")));
        EXPECT_EQ(w.bbCancel()->text(), Globals::TextItems().GetText("Label_Cancel"));
        EXPECT_EQ(w.bbContinue()->text(), Globals::TextItems().GetText("Label_Continue"));
        EXPECT_EQ(w.stMessage()->geometry(), QRect(11, 22, 349, 51));
        EXPECT_EQ(w.bbCancel()->geometry(), QRect(194, 85, 77, 18));
        EXPECT_EQ(w.bbContinue()->geometry(), QRect(283, 85, 77, 18));
        // In a QDialog, Return presses an auto-default button; both are off so that the key check
        // below can hold.
        EXPECT_FALSE(w.bbCancel()->autoDefault() || w.bbContinue()->autoDefault());

        // The box writes at once, both ways, before any button is pressed.
        Tick(w.cbDontShowAgain());
        EXPECT_TRUE(SharedPreferences().DontShowFormAutoLoginAlert());
        EXPECT_TRUE(StoredDontShow());
        Tick(w.cbDontShowAgain());
        EXPECT_FALSE(StoredDontShow());
        // The third click leaves the flag set, so the check after INIT can tell whether closing
        // the window disturbs it.
        Tick(w.cbDontShowAgain());

        // Neither Escape nor Return answers the question.
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());

        // The box stays at the bottom edge; the buttons stay where they are.
        w.resize(500, 200);
        // The box keeps its top 26 pixels above the bottom edge, which is 174 at a height of 200.
        EXPECT_EQ(w.cbDontShowAgain()->y(), 200 - 26);
        EXPECT_EQ(w.bbContinue()->pos(), QPoint(283, 85));
        w.close();
    });
    // The test shares ownership of the result and can read it after the window has closed. Closing
    // without a button must leave Cancel() false.
    auto result = std::make_shared<FormResult>();
    FormAutoLoginAlert::Instance()->INIT(result, "Big Co (B-7)");
    FormAutoLoginAlert::SetModalRunner({});
    EXPECT_FALSE(result->Cancel());
    EXPECT_TRUE(StoredDontShow());
}

// A name too long for the 51 pixel high label makes the label and the window grow, and the
// controls below move down with them.
TEST_F(FormAutoLoginAlertWindow, LongCustomerNameIsNotCutOff)
{
    FormAutoLoginAlert::SetModalRunner([](FormAutoLoginAlert& w) {
        w.show();
        QLabel* label = w.stMessage();
        // heightForWidth gives the height the wrapped text needs at the label's present width;
        // less than that would hide a line.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "every line of the question shows";
        EXPECT_GT(w.height(), 110);
        // The row below the question moves down with it and stays inside the window.
        for (QWidget* control :
             {static_cast<QWidget*>(w.cbDontShowAgain()), static_cast<QWidget*>(w.bbCancel()),
              static_cast<QWidget*>(w.bbContinue())}) {
            // bottom() is the last pixel row inside the label, so a greater y means the control
            // starts below it.
            EXPECT_GT(control->y(), label->geometry().bottom()) << control->objectName().toStdString();
            EXPECT_LE(control->geometry().bottom(), w.height()) << control->objectName().toStdString();
        }
        EXPECT_EQ(w.bbCancel()->y(), w.bbContinue()->y());
        w.close();
    });
    FormAutoLoginAlert::Instance()->INIT(nullptr,
                                         "Internationale Gesellschaft f\u00fcr Bildbearbeitung, "
                                         "Fotografie, Reprografie, Satz und Druckvorstufe mbH & Co. "
                                         "KG, Niederlassung Hamburg-Altona, Abteilung Katalogproduktion und "
                                         "Onlineshop-Bildbearbeitung (IGB-2024-000017)");
    FormAutoLoginAlert::SetModalRunner({});
}

TEST_F(FormAutoLoginAlertWindow, NullResultGetsAHolderOfItsOwn)
{
    FormAutoLoginAlert::SetModalRunner([](FormAutoLoginAlert& w) {
        w.show();
        // ASSERT_NE leaves just this lambda, so a missing holder is not dereferenced below and the
        // test still goes on after INIT.
        ASSERT_NE(w.Result(), nullptr);
        QTest::mouseClick(w.bbCancel(), Qt::LeftButton);
        EXPECT_TRUE(w.Result()->Cancel());
    });
    FormAutoLoginAlert::Instance()->INIT(nullptr, "x");
    FormAutoLoginAlert::SetModalRunner({});
}

TEST_F(FormAutoLoginAlertWindow, MessageFollowsThePaletteForDarkMode)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    FormAutoLoginAlert::SetModalRunner([](FormAutoLoginAlert& w) {
        w.show();
        QLabel* label = w.stMessage();
        // The colour is looked up through the label's own palette and role, so a colour fixed on
        // the label would show here as a difference from 235.
        EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(235, 235, 235));
        w.close();
    });
    FormAutoLoginAlert::Instance()->INIT(nullptr, "x");
    FormAutoLoginAlert::SetModalRunner({});
    // The palette belongs to the application and would otherwise colour the windows of later
    // tests.
    QApplication::setPalette(original);
}

// The window's left edge is main.x + (main.width - 370) / 2 with integer division, and its top is
// the main window's top: 100 + 630 / 2 = 415. For a width of 301 it is 100 + (-69 / 2) = 100 - 34
// = 66. The result is then moved into the available area, at most to 1920 - 370 = 1550 and 1040 -
// 110 = 930. Where the area is smaller than the window, its left and top edges win.
TEST(FormAutoLoginAlertPlacement, CentredOverTheMainWindowAndKeptInsideTheArea)
{
    const QSize own(370, 110);
    const struct {
        const char* name;
        QRect main;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"centred, tops aligned", QRect(100, 200, 1000, 700), QRect(0, 0, 1920, 1040), QPoint(415, 200)},
        {"odd difference drops the fraction", QRect(100, 200, 1001, 700), QRect(0, 0, 1920, 1040),
         QPoint(415, 200)},
        {"narrower main window: the fraction goes toward zero", QRect(100, 200, 301, 700),
         QRect(0, 0, 1920, 1040), QPoint(66, 200)},
        {"above the area", QRect(100, -50, 1000, 700), QRect(0, 0, 1920, 1040), QPoint(415, 0)},
        {"far to the left", QRect(-900, 200, 1000, 700), QRect(0, 0, 1920, 1040), QPoint(0, 200)},
        {"below the area", QRect(100, 1000, 1000, 700), QRect(0, 0, 1920, 1040), QPoint(415, 930)},
        {"far to the right", QRect(1800, 200, 1000, 700), QRect(0, 0, 1920, 1040), QPoint(1550, 200)},
        {"area with an offset, above", QRect(1000, 10, 800, 600), QRect(1920, 40, 1600, 860),
         QPoint(1920, 40)},
        {"area with an offset, below right", QRect(3400, 880, 800, 600), QRect(1920, 40, 1600, 860),
         QPoint(3150, 790)},
        {"area smaller than the window keeps the corner", QRect(0, 0, 370, 110), QRect(50, 60, 200, 80),
         QPoint(50, 60)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormAutoLoginAlert::Placement(c.main, own, c.available), c.expected) << c.name;
}

TEST(FormAutoLoginAlertPlacement, OpensOverTheNamedMainWindow)
{
    // Never shown: the object name and the geometry are enough for the window to find its place.
    QWidget main;
    main.setObjectName("FormJobList");
    main.setGeometry(200, 300, 800, 500);
    FormAutoLoginAlert* w = FormAutoLoginAlert::Instance();
    // The display differs between machines, so the expected place is computed with the screen's
    // real area. Before any move into that area it is 200 + (800 - 370) / 2 = 415 across and 300
    // down.
    const QRect available = w->screen()->availableGeometry();
    // The place is already set when Instance() returns, before INIT fills in the question.
    EXPECT_EQ(w->pos(), FormAutoLoginAlert::Placement(QRect(200, 300, 800, 500), QSize(370, 110), available));
    FormAutoLoginAlert::SetModalRunner([](FormAutoLoginAlert& dialog) { dialog.close(); });
    w->INIT(nullptr, "x");
    FormAutoLoginAlert::SetModalRunner({});
}

} // namespace
