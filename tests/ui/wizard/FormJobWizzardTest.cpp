/*
 * Drives the new-job wizard by mouse and keyboard against a local fake service and compares its
 * controls, its messages and the records the service ends up with. OpenAs logs a customer in, puts
 * a draft order into TestHost and opens the wizard over the host's window. When the wizard is done
 * or cancelled it calls JobWizzardResume, and host.order then tells the outcome: null after a
 * cancel, an order with a number once the service made it. Failures are injected per service
 * action, while HeldCalls and DuringNextCall let a test act in the middle of a call. A test that
 * opens the wizard more than once deletes the previous one first.
 */
#include "ui/wizard/FormJobWizzard.h"

#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "orders/NewJobOrder.h"
#include "orders/Order.h"
#include "services/WebServices.h"
#include "services/wsFileTransferService.h"
#include "support/DuringNextCall.h"
#include "support/FakeMessageDialog.h"
#include "support/FocusKeys.h"
#include "support/HeldCalls.h"
#include "support/LocalClientFixture.h"
#include "support/LoopbackPort.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/calendar/Calendar.h"
#include "ui/common/ProgramQuit.h"
#include "ui/wizard/JobWizzardHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Takes the text from the loaded dictionary and puts it through the display conversion, so a
// caption can be compared without spelling it out in the test.
QString Text(const char* key)
{
    return TextDictionary::ForDisplay(Globals::TextItems().GetText(QLatin1String(key)));
}

// A caption shortened to fit keeps the whole text as its tool tip.
QString Caption(const QLabel* label)
{
    // U+2026 is the single ellipsis character, so its presence at the end is the sign of a
    // shortened caption. A label that is not shortened is read as it stands.
    return label->text().endsWith(QChar(0x2026)) ? label->toolTip() : label->text();
}

// The main window's part in a new job, as the wizard sees it.
class TestHost final : public JobWizzardHost {
  public:
    // Getter and setter share one name. The wizard fetches the draft through the first and, when
    // the job is dropped, stores null through the second.
    OrderPtr WizzardOrder() const override { return order; }
    void WizzardOrder(const OrderPtr& o) override { order = o; }
    QString WizzardJobName() const override { return name; }
    qint64 WizzardFileCount() const override { return count; }
    qint64 WizzardTotalFileSize() const override { return size; }
    const QList<QFileInfo>& WizzardFis() const override { return fis; }
    // The steps are in this order because the files have to be copied before the wizard is closed,
    // and the reason for an empty upload is told after it has gone from the screen. While Open is
    // still running, wizard is null, because the pointer is stored after Open returns; the call is
    // counted even then.
    void JobWizzardResume() override
    {
        ++resumes;
        if (wizard) {
            files = wizard->Files();
            wizard->CloseWizard();
            // As the main window tells it once the job is listed.
            FailureMessage::Inform(wizard->WhyNothingToUpload());
        }
    }
    // No list is shown behind this wizard.
    void ReadJobListAgain() override {}
    QWidget* HostWindow() override { return &window; }

    OrderPtr order;
    // This name, the count and the size are what the wizard shows when it opens; the layout test
    // expects the same values in its fields.
    QString name = QStringLiteral("Sommerkatalog");
    qint64 count = 12;
    qint64 size = 5 * 1024 * 1024;
    QList<QFileInfo> fis;
    // Counts the hand-backs instead of noting that one happened, so a second one for the same job
    // would be noticed.
    int resumes = 0;
    QList<FileClassPtr> files;
    // Turns null if the wizard is deleted elsewhere, and deleting a null pointer does nothing, so
    // tests and TearDown can both delete it.
    QPointer<FormJobWizzard> wizard;
    QWidget window;
};

// Fixture for the wizard: a host in the main window's place, recorded messages and quit codes, and
// gates for service calls. Its helpers work through real clicks and keys, so the wizard's own
// checks run as they would for a user.
class JobWizzard : public LocalClientFixture {
  protected:
    void SetUp() override
    {
        LocalClientFixture::SetUp();
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        // Collects the codes where the program would have ended. An empty list proves that it
        // would have gone on.
        ProgramQuit::SetHandler([this](int code) { quits << code; });
        host.window.setObjectName(QStringLiteral("FormJobList")); // the window others are placed over
        // The wizard places itself relative to this window, so the fixed geometry makes its
        // position predictable.
        host.window.setGeometry(100, 120, 700, 500);
        host.window.show();
    }
    void TearDown() override
    {
        // Opened first, so that a test which stopped early leaves no call waiting while the rest
        // is taken down.
        held.OpenAll();
        delete host.wizard;
        ProgramQuit::SetHandler({});
        LocalClientFixture::TearDown();
    }

    // The user's ID from Login is needed to load the customers, and the draft has to be in the
    // host before the wizard asks for it. It is separate from OpenAs so that a test can act
    // between login and opening.
    void LogIn(const char* uid)
    {
        const QString userID = WebServices::UserService()->Login(QLatin1String(uid), kPassword);
        EXPECT_TRUE(Globals::Customers()->LoadCustomersByUserID(userID));
        host.order = Order::Create();
        EXPECT_NE(host.order, nullptr);
    }
    FormJobWizzard* OpenAs(const char* uid)
    {
        LogIn(uid);
        host.wizard = FormJobWizzard::Open(host);
        // Login and opening make requests of their own. Clearing them lets the tests count what
        // happens after the wizard is open.
        Service().ClearLog();
        return host.wizard;
    }
    FormJobWizzard* W() { return host.wizard; }

    // Replaces the content as a user would. The Delete key has a step of its own because keyClicks
    // sends nothing for an empty text, and the field would keep its old content.
    static void Type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Sends the click whether or not the button is enabled; the tests of blocked input depend on
    // that.
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }
    static QColor Colour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }
    // The order fixes the bit numbers used by SetOperations: clipping is bit 0, masking 1, alpha
    // mask 2, colour correction 3, composing 4 and vectorization 5. OperationLabels lists its
    // labels in the same order.
    QList<QCheckBox*> Boxes()
    {
        return {W()->cbClipping(),        W()->cbMasking(),   W()->cbAlphaMask(),
                W()->cbColorCorrection(), W()->cbComposing(), W()->cbVectorization()};
    }
    QList<QLabel*> OperationLabels()
    {
        return {W()->stClipping(),        W()->stMasking(),   W()->stAlphaMask(),
                W()->stColorCorrection(), W()->stComposing(), W()->stVectorization()};
    }
    // Sets the six boxes as bits 0..5 say, by clicking the ones that differ.
    void SetOperations(int bits)
    {
        // Example: opening leaves bits 0 and 3 set, so asking for 0b100010 clicks boxes 0, 1, 3
        // and 5 and leaves masking and vectorization ticked.
        for (int i = 0; i < 6; ++i)
            if (Boxes()[i]->isChecked() != bool(bits & (1 << i)))
                Click(Boxes()[i]);
    }
    // Reads the service's record and not the client's order object, so it shows what really
    // arrived. An unknown order gives a null string.
    QString Stored(const QString& orderID, const char* field)
    {
        QString value;
        WithData([&](FakeData& d) {
            if (const FakeRecord* o = d.Order(orderID))
                value = o->Get(QLatin1String(field));
        });
        return value;
    }

    TestHost host;
    FakeMessageDialog messages;
    QList<int> quits;
    // Holds chosen service calls back until their gate is opened, which makes the time during a
    // call long enough to act in.
    HeldCalls held;
    // Label colours for accepted and rejected input in a light palette. Dark mode has a pair of
    // its own, which its test spells out.
    static inline const QColor kBlack = QColor::fromRgb(0x000000);
    static inline const QColor kRed = QColor::fromRgb(0xAF180F);
};

TEST_F(JobWizzard, OpensWithItsControlsWhereTheLayoutPutsThem)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // The rows stand in the order in which Controls() returns the controls. Names are compared as
    // well as places, so a changed order shows up as such and not as a wrong rectangle.
    const struct {
        const char* name;
        QRect place;
    } layout[] = {
        {"stJobName", {4, 12, 79, 16}},
        {"stClipping", {4, 39, 79, 16}},
        {"stComposing", {4, 119, 79, 16}},
        {"stJobInfo", {118, 39, 47, 16}},
        {"cbClipping", {89, 37, 20, 20}},
        {"stUploadTimeInfo", {89, 216, 137, 16}},
        {"BevelButton1", {203, 203, 20, 15}},
        {"Calendar1", {487, 206, 150, 165}},
        {"stAlphaMask", {4, 79, 79, 16}},
        {"cbAlphaMask", {89, 77, 20, 20}},
        {"stRequestedDeliverInfo", {649, 238, 153, 165}},
        {"cbMasking", {89, 57, 20, 20}},
        {"stDeliverDate", {4, 202, 79, 16}},
        {"cbColorCorrection", {89, 97, 20, 20}},
        {"cbComposing", {89, 116, 20, 20}},
        {"efJobNameValue", {89, 11, 349, 18}},
        {"efJobInfoValue", {173, 40, 265, 110}},
        {"stFileCount", {4, 162, 79, 16}},
        {"stDeliverDateValue", {89, 202, 110, 16}},
        {"stTotalFileSize", {4, 182, 79, 16}},
        {"stTotalFileSizeValue", {89, 182, 177, 16}},
        {"stMasking", {4, 59, 79, 16}},
        {"stColorCorrection", {4, 99, 79, 16}},
        {"efFileCountValue", {89, 161, 35, 18}},
        {"cbVectorization", {89, 135, 20, 20}},
        {"stVectorization", {4, 138, 79, 16}},
        {"stFileCountValue", {130, 162, 106, 16}},
        {"bbOrder", {361, 216, 77, 18}},
        {"bbCancel", {361, 190, 77, 18}},
    };
    // Has to stop the test when it fails, since the loop below indexes 29 controls.
    ASSERT_EQ(w->Controls().size(), 29);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(w->Controls()[i]->objectName(), QLatin1String(layout[i].name)) << i;
        EXPECT_EQ(w->Controls()[i]->geometry(), layout[i].place) << layout[i].name;
    }
    // The window is 448 wide, while the calendar starts at 487 and the delivery text at 649: both
    // lie beyond the right edge until the dots button brings them in.
    EXPECT_EQ(w->size(), QSize(448, 243));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->windowTitle(), Text("Titel_JobWizzard"));
    // Over the main window: 23 below its top, centred (100 + (700 - 448) / 2).
    EXPECT_EQ(w->geometry().topLeft(), QPoint(226, 143));

    const std::pair<QLabel*, const char*> captions[] = {
        {w->stJobName(), "Label_TextName"},
        {w->stJobInfo(), "Label_TextInfo"},
        {w->stFileCount(), "Label_TextQuantity"},
        {w->stClipping(), "Label_TextClipping"},
        {w->stMasking(), "Label_TextMasking"},
        {w->stAlphaMask(), "Label_TextAlphaMask"},
        {w->stColorCorrection(), "Label_TextColorCorrection"},
        {w->stComposing(), "Label_TextComposing"},
        {w->stDeliverDate(), "Label_Delivery"},
        {w->stUploadTimeInfo(), "Label_AddUploadTime"},
        {w->stFileCountValue(), "Label_TextQuantityInfo"},
        {w->stVectorization(), "Label_TextVectorizing"},
    };
    for (const auto& [label, key] : captions)
        EXPECT_EQ(Caption(label), Text(key)) << key;
    EXPECT_EQ(w->stTotalFileSize()->text(), "Upload:");
    EXPECT_EQ(w->BevelButton1()->text(), QString(QChar(0x2026)));
    EXPECT_EQ(w->bbOrder()->text(), "Fertig");
    EXPECT_EQ(w->bbCancel()->text(), "Abbrechen");

    // The values of the job and of the template order (clipping and colour correction).
    EXPECT_EQ(w->efJobNameValue()->text(), "Sommerkatalog");
    EXPECT_EQ(w->efFileCountValue()->text(), "12");
    EXPECT_EQ(w->stTotalFileSizeValue()->text(), Globals::ByteFormat(5 * 1024 * 1024));
    EXPECT_EQ(w->efJobInfoValue()->toPlainText(), QString());
    QList<bool> checked;
    for (QCheckBox* b : Boxes())
        checked << b->isChecked();
    EXPECT_EQ(checked, QList<bool>({true, false, false, true, false, false}));

    // The default date went through the calendar and the check before the user can act.
    ASSERT_NE(w->Calendar1()->SelectedDate(), nullptr);
    EXPECT_EQ(*w->Calendar1()->SelectedDate(), w->mReleaseDate());
    // Whole, or to the minute with the whole text as tool tip where the locale's form is wider.
    const QString whole = w->mReleaseDate().DateTimeDisplayString();
    if (w->stDeliverDateValue()->text() != whole) {
        EXPECT_EQ(w->stDeliverDateValue()->text(), w->mReleaseDate().DateTimeDisplayStringToMinute());
        EXPECT_EQ(w->stDeliverDateValue()->toolTip(), whole);
    }
    EXPECT_TRUE(w->mRealeaseDateValidate());
    EXPECT_GT(w->mReleaseDate(), w->mNowDate());
    EXPECT_TRUE(w->bbOrder()->isEnabled());
    // Qt makes push buttons in a dialog autoDefault unless told otherwise, and Return in a field
    // would then press one of them. Both properties have to be off.
    EXPECT_FALSE(w->bbOrder()->isDefault() || w->bbOrder()->autoDefault());
    EXPECT_FALSE(w->bbCancel()->isDefault() || w->bbCancel()->autoDefault());

    // The focus follows the layout's tab indexes.
    const QList<QWidget*> tabs = {w->cbClipping(),       w->BevelButton1(),    w->Calendar1(),
                                  w->cbAlphaMask(),      w->cbMasking(),       w->cbColorCorrection(),
                                  w->cbComposing(),      w->efJobNameValue(),  w->efJobInfoValue(),
                                  w->efFileCountValue(), w->cbVectorization(), w->bbOrder(),
                                  w->bbCancel()};
    // Follows Qt's focus chain past widgets that Tab does not stop at, such as labels, and ends
    // when it is back at the start. It looks at the focus policy and not at what is visible, which
    // is why the calendar appears in the list although it is still out of sight.
    const auto nextTab = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    // Compares neighbours pair by pair, so a failure names the control after which the order goes
    // wrong.
    for (int i = 1; i < tabs.size(); ++i)
        EXPECT_EQ(nextTab(tabs[i - 1]), tabs[i]) << tabs[i]->objectName().toStdString();

    // Return presses neither button.
    w->efJobNameValue()->setFocus();
    QTest::keyClick(w->efJobNameValue(), Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(host.resumes, 0);
}

// Escape is Cancel, wherever the focus is: the calendar, which keeps every other key, lets it
// through to the window.
TEST_F(JobWizzard, EscapeCancelsLikeTheCancelButton)
{
    for (const char* focus : {"efJobNameValue", "Calendar1"}) {
        SCOPED_TRACE(focus);
        FormJobWizzard* w = OpenAs("bergmann");
        ASSERT_NE(w, nullptr);
        // The count is not reset between the two rows, so the test compares with its value just
        // before the key.
        const int before = host.resumes;
        QWidget* field = w->findChild<QWidget*>(QLatin1String(focus));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(host.resumes, before + 1) << "handed back as by Cancel";
        EXPECT_EQ(host.order, nullptr) << "no order is made";
        // The pointer is still good here: closing hides the wizard and does not delete it, so the
        // row has to delete it itself.
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(Service().Log().isEmpty()) << "nothing reached the service";
        delete host.wizard;
    }
}

// The name and info take no character that the service cannot carry, nor the name one that
// the seller mail's one line cannot, however it arrives: what shows is what is sent.
TEST_F(JobWizzard, TheFieldsKeepOutWhatTheServiceCannotCarry)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // Pasting brings the whole text in one step and so goes round any filter that looks at typed
    // keys. Selecting everything first makes it replace the old content.
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    // The control character 0x03 and the tab are dropped, while 0x7F is carried by the service and
    // stays.
    paste(w->efJobNameValue(), QStringLiteral("Katalog\x03 2026\t\x7f"));
    EXPECT_EQ(w->efJobNameValue()->text(), QStringLiteral("Katalog 2026\x7f"));
    // The characters 0x01 and 0x1F are dropped and the pair of carriage return and line feed
    // becomes one line break. The last character takes two QChars, and both halves have to survive
    // together.
    paste(w->efJobInfoValue(), QStringLiteral("Bitte\x01\r\nfreistellen\x1f\U0001F600"));
    EXPECT_EQ(w->efJobInfoValue()->toPlainText(), QStringLiteral("Bitte\nfreistellen\U0001F600"));
    // Typed in the middle: the cursor stays behind what was typed.
    w->efJobNameValue()->setCursorPosition(7);
    // The cursor stands at 7, behind "Katalog", and two characters are typed, so it must end at 9.
    // Setting the field's text anew while filtering would have moved it to the end.
    QTest::keyClicks(w->efJobNameValue(), QStringLiteral("-X"));
    EXPECT_EQ(w->efJobNameValue()->text(), QStringLiteral("Katalog-X 2026\x7f"));
    EXPECT_EQ(w->efJobNameValue()->cursorPosition(), 9);
}

TEST_F(JobWizzard, EveryRuleMarksItsLabelsAndTheOrderButtonFollowsThemAll)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // The count is judged by the number at the start of the text: "1.5", "3 Bilder" and "2abc"
    // pass, while "abc" has none and "0", "0.9" and "-2" stay below one. For operations, one
    // ticked box is enough, whichever it is.
    const struct {
        const char* name;
        const char* count;
        int operations;
        bool nameFails, countFails, operationsFail;
    } cases[] = {
        {"Katalog", "12", 0b000001, false, false, false},
        {"", "12", 0b000001, true, false, false},
        {" ", "12", 0b000001, false, false, false}, // blanks are a name for an ordinary customer
        {"K", "1.5", 0b100000, false, false, false},
        {"K", "3 Bilder", 0b010000, false, false, false},
        {"K", "2abc", 0b000100, false, false, false},
        {"K", "abc", 0b000001, false, true, false},
        {"K", "", 0b000001, false, true, false},
        {"K", "0", 0b000001, false, true, false},
        {"K", "0.9", 0b000001, false, true, false},
        {"K", "-2", 0b000001, false, true, false},
        {"K", "1", 0b000000, false, false, true},
        {"", "x", 0b000000, true, true, true}, // everything at once
        {"K", "1", 0b111111, false, false, false},
    };
    // The rows share one wizard, so they also show that a red label turns black again once its
    // field is in order. A row is judged after its last input, when the three rules have seen
    // their new values.
    for (const auto& c : cases) {
        Type(w->efJobNameValue(), QString::fromUtf8(c.name));
        Type(w->efFileCountValue(), QString::fromUtf8(c.count));
        SetOperations(c.operations);
        const std::string row = std::string(c.name) + " / " + c.count + " / " + std::to_string(c.operations);
        EXPECT_EQ(Colour(w->stJobName()), c.nameFails ? kRed : kBlack) << row;
        EXPECT_EQ(Colour(w->stFileCount()), c.countFails ? kRed : kBlack) << row;
        // With no operation chosen it is not one label that is at fault, so the six change colour
        // together.
        for (QLabel* label : OperationLabels())
            EXPECT_EQ(Colour(label), c.operationsFail ? kRed : kBlack) << row;
        EXPECT_EQ(Colour(w->stDeliverDate()), kBlack) << row;
        // The button follows the three rules together: one failure is enough to disable it.
        EXPECT_EQ(w->bbOrder()->isEnabled(), !(c.nameFails || c.countFails || c.operationsFail)) << row;
    }
    // Typing in the info area judges nothing.
    Type(w->efJobNameValue(), "");
    // The name was just emptied, so its label is red already; the keys typed here must leave that
    // verdict as it is.
    QTest::keyClicks(w->efJobInfoValue(), "info");
    EXPECT_EQ(Colour(w->stJobName()), kRed);
}

TEST_F(JobWizzard, TheInHouseSellersCustomersNameJobsBetweenHashes)
{
    FormJobWizzard* w = OpenAs("harbor");
    ASSERT_NE(w, nullptr);
    // The passing names have a hash at the first and at the eighth place. "#abcde#" has its second
    // hash one place too early and "#abcdefg" has none, so both fail, while "#abcdef#x" shows that
    // text may follow.
    const struct {
        const char* name;
        bool passes;
    } cases[] = {
        {"#abcdef#", true}, {"#abcdef#x", true}, {"#abcdefg", false},
        {"#abcde#", false}, {"abcdefgh", false}, {"", false},
    };
    for (const auto& c : cases) {
        Type(w->efJobNameValue(), QLatin1String(c.name));
        EXPECT_EQ(Colour(w->stJobName()), c.passes ? kBlack : kRed) << c.name;
        EXPECT_EQ(w->bbOrder()->isEnabled(), c.passes) << c.name;
    }
}

TEST_F(JobWizzard, ADateTooShortMarksTheDeliveryAndAnAcceptedOneClearsIt)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // The check writes its verdict into the order as well as onto the labels, so the order is kept
    // here to read it.
    const OrderPtr order = host.order;
    // 24 hours is the minimum, 48 the default production time.
    w->CheckProductionTime(std::make_shared<CustomDateTime>(w->mNowDate().AddSeconds(3600)));
    EXPECT_EQ(Colour(w->stDeliverDate()), kRed);
    EXPECT_FALSE(w->bbOrder()->isEnabled());
    EXPECT_FALSE(w->mRealeaseDateValidate());
    // The text beside the calendar has a red of its own, different from the one used for the
    // labels.
    EXPECT_EQ(Colour(w->stRequestedDeliverInfo()), QColor::fromRgb(0xDD0000));
    // A date one hour ahead is refused as too short and also marks the order as express. The
    // accepted date below takes the mark back.
    EXPECT_EQ(order->StrExpress()->Text(), "t");

    // Ten days are 240 hours, well beyond both the minimum and the default production time, so the
    // label, the button and the text have to recover together.
    const CustomDateTime later = w->mNowDate().AddDays(10);
    w->CheckProductionTime(std::make_shared<CustomDateTime>(later));
    EXPECT_EQ(Colour(w->stDeliverDate()), kBlack);
    EXPECT_TRUE(w->bbOrder()->isEnabled());
    EXPECT_EQ(w->mReleaseDate(), later);
    EXPECT_EQ(w->stRequestedDeliverInfo()->text(), QString());
    EXPECT_EQ(order->StrExpress()->Text(), "f");
}

TEST_F(JobWizzard, TheDotsRevealTheCalendarOnce)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    Click(w->BevelButton1());
    // The height grows by 155, from 243 to 398, and the lower controls move down by the same:
    // Cancel from 190 to 345, the order button and the upload time text from 216 to 371. The
    // calendar and the delivery text keep their height and move left into the window, the calendar
    // from 487 to 81.
    EXPECT_EQ(w->size(), QSize(448, 398));
    EXPECT_FALSE(w->BevelButton1()->isVisible());
    EXPECT_FALSE(w->stDeliverDateValue()->isVisible());
    EXPECT_EQ(w->Calendar1()->geometry(), QRect(81, 206, 150, 165));
    EXPECT_EQ(w->stRequestedDeliverInfo()->geometry(), QRect(255, 238, 153, 165));
    EXPECT_EQ(w->stRequestedDeliverInfo()->text(), QString());
    EXPECT_EQ(w->stUploadTimeInfo()->pos(), QPoint(89, 371));
    EXPECT_EQ(w->bbCancel()->pos(), QPoint(361, 345));
    EXPECT_EQ(w->bbOrder()->pos(), QPoint(361, 371));
    EXPECT_EQ(w->geometry().topLeft(), QPoint(226, 143)) << "it grows downwards";
}

// The calendar is out of sight until "…" shows it: no Tab reaches it and no key changes a
// date the window does not show; the order is made for the date shown. Once shown, the keys
// move the date it shows, and that is the date ordered.
TEST_F(JobWizzard, TheKeysChangeOnlyTheDateThatIsShown)
{
    using vt::test::FocusIn;
    using vt::test::PressIn;
    // Both runs press the same keys at the end. What differs is whether the calendar was shown,
    // and so whether the keys may move the date.
    for (const bool reveal : {false, true}) {
        SCOPED_TRACE(reveal ? "calendar shown" : "calendar hidden");
        FormJobWizzard* w = OpenAs("bergmann");
        ASSERT_NE(w, nullptr);
        w->BevelButton1()->setFocus(Qt::TabFocusReason);
        // Copied now, because in the run with the calendar shown the wizard's own date changes
        // with the keys.
        const CustomDateTime shown = w->mReleaseDate();
        const QString shownText = w->stDeliverDateValue()->text();
        if (reveal) {
            // Space presses the dots button, which has the focus. The button then disappears, so
            // the focus has to go somewhere, and the calendar is the useful place.
            PressIn(w, Qt::Key_Space);
            EXPECT_TRUE(w->Calendar1()->isVisible());
            EXPECT_EQ(FocusIn(w), w->Calendar1()) << "the calendar takes the button's place";
        } else {
            // Every stop once round: the hidden calendar is none of them.
            for (int i = 0; i < 13; ++i) {
                // The wizard has 13 stops with the calendar among them, so 13 presses go round at
                // least once when it is skipped.
                PressIn(w, Qt::Key_Tab);
                EXPECT_NE(FocusIn(w), w->Calendar1()) << "a hidden calendar took the focus";
            }
            // Goes back to the button just before the calendar in the tab order. If a hidden
            // calendar could take the focus, this Tab would give it to it, and the arrow keys
            // below would change the date unseen.
            w->BevelButton1()->setFocus(Qt::TabFocusReason);
            PressIn(w, Qt::Key_Tab);
        }
        PressIn(w, Qt::Key_Right, 3);
        ASSERT_NE(w->Calendar1()->SelectedDate(), nullptr);
        // With the calendar shown, its new selection is what must be ordered; hidden, it is the
        // date from before the keys.
        const CustomDateTime expected = reveal ? *w->Calendar1()->SelectedDate() : shown;
        if (reveal)
            EXPECT_NE(expected, shown) << "the keys moved the date the calendar shows";
        else
            EXPECT_EQ(w->stDeliverDateValue()->text(), shownText);
        EXPECT_EQ(w->mReleaseDate(), expected);

        // The order button is reached and pressed by keyboard too, so the focus passes over the
        // remaining controls without changing the date on the way.
        ASSERT_TRUE(vt::test::TabTo(w->bbOrder()));
        const int resumes = host.resumes;
        PressIn(w, Qt::Key_Space);
        ASSERT_EQ(host.resumes, resumes + 1) << "Fertig made the order";
        ASSERT_NE(host.order, nullptr);
        EXPECT_TRUE(host.order->IsPersistend());
        // StoredDelivery turns the date into the form that the order keeps, so both sides are
        // compared in that form.
        EXPECT_EQ(host.order->StrRequestedDeliver()->Text(), NewJobOrder::StoredDelivery(expected))
            << "the order is made for the date shown";
        delete host.wizard;
    }
}

TEST_F(JobWizzard, InDarkModeAcceptedLabelsAreWhite)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // The palette belongs to the whole application. It is set before the wizard opens, so the
    // labels get their first colours from it, and the old one is put back at the end for the tests
    // that follow.
    QApplication::setPalette(dark);
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Colour(w->stJobName()), QColor::fromRgb(0xFFFFFF));
    Type(w->efJobNameValue(), "");
    // Rejected input has a lighter red here than in a light palette, so both colours depend on the
    // palette and not just the one for accepted labels.
    EXPECT_EQ(Colour(w->stJobName()), QColor::fromRgb(0xFC5153));
    QApplication::setPalette(before);
}

TEST_F(JobWizzard, CancelAndTheCloseBoxDropTheOrder)
{
    for (const bool closeBox : {false, true}) {
        // Set back so that both ways of cancelling can be held to exactly one hand-back.
        host.resumes = 0;
        FormJobWizzard* w = OpenAs("bergmann");
        ASSERT_NE(w, nullptr);
        if (closeBox)
            w->close();
        else
            Click(w->bbCancel());
        EXPECT_EQ(host.order, nullptr) << closeBox;
        EXPECT_EQ(host.resumes, 1) << closeBox;
        EXPECT_TRUE(host.files.isEmpty());
        EXPECT_FALSE(host.wizard && host.wizard->isVisible());
        // The draft exists on the client alone until the order button is pressed, so dropping it
        // needs no call to the service.
        EXPECT_TRUE(Requests("CreateOrder").isEmpty());
        ASSERT_NE(host.wizard, nullptr);
        EXPECT_FALSE(host.wizard->isVisible()) << "closed for good";
        delete host.wizard;
    }
}

// Return presses the button that has the focus (reached by Tab), as Space does: "Abbrechen"
// drops the order, "Fertig" makes it. Return in a field presses neither (above).
TEST_F(JobWizzard, ReturnPressesTheFocusedButton)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // Keys go to the focused control of the active window, so the wizard is made the active one
    // before Tab is used.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(vt::test::TabTo(w->bbCancel()));
    QTest::keyClick(vt::test::FocusIn(w), Qt::Key_Return);
    EXPECT_EQ(host.resumes, 1) << "Abbrechen handed back";
    EXPECT_EQ(host.order, nullptr) << "and made no order";
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(Requests("CreateOrder").isEmpty());
    delete host.wizard;

    w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(vt::test::TabTo(w->bbOrder()));
    // The keypad's Enter is a key of its own in Qt, with its own modifier, and has to work like
    // Return.
    QTest::keyClick(vt::test::FocusIn(w), Qt::Key_Enter, Qt::KeypadModifier);
    // The count goes on from the cancelled wizard above, so the second hand-back makes it 2.
    EXPECT_EQ(host.resumes, 2) << "Fertig handed back";
    ASSERT_NE(host.order, nullptr);
    EXPECT_TRUE(host.order->IsPersistend()) << "and made the order";
    EXPECT_EQ(Requests("CreateOrder").size(), 1);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(JobWizzard, TheOrderIsCreatedFromWhatWasTyped)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // The blanks around the name are meant: they must reach the service unchanged. The count below
    // is cut down to its leading number instead, so "2abc" is stored as 2.
    Type(w->efJobNameValue(), "  Herbst 2026 ");
    Type(w->efFileCountValue(), "2abc");
    QTest::keyClicks(w->efJobInfoValue(), "Bitte freistellen");
    // Leaves masking and vectorization ticked and unticks clipping, which the template had set. A
    // stored "f" for clipping therefore shows that the boxes and not the template decide.
    SetOperations(0b100010);
    const CustomDateTime chosen = w->mReleaseDate();
    // The service's clock, a little behind this machine's: the order is created at its time.
    const QString serviceNow =
        QDateTime::currentDateTimeUtc().addSecs(-137).toString(QStringLiteral("yyyyMMddHHmmss"));
    // The service's clock is set 137 seconds back, so a creation time taken from this machine
    // could not match the expected one.
    WithData([&](FakeData& d) { d.serverTimeOverride = serviceNow; });
    Click(w->bbOrder());

    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    EXPECT_EQ(host.resumes, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    const OrderPtr order = host.order;
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->IsPersistend());
    EXPECT_GT(order->Number()->Value().toLongLong(), 0);
    const QString id = order->OrderID()->Text();
    // From here the service's record is compared, that is what was sent, and not the object the
    // wizard filled.
    EXPECT_EQ(Stored(id, "Name"), "  Herbst 2026 ");
    EXPECT_EQ(Stored(id, "Info"), "Bitte freistellen");
    EXPECT_EQ(Stored(id, "Quantity"), "2");
    EXPECT_EQ(Stored(id, "StrMasking"), "t");
    EXPECT_EQ(Stored(id, "StrVectorization"), "t");
    EXPECT_EQ(Stored(id, "StrClipping"), "f");
    // Both IDs are put in lower case, so a difference in case alone does not count.
    EXPECT_EQ(Stored(id, "CreatedByID").toLower(),
              Globals::Customers()->BaseCustomer()->UserID()->Text().toLower());
    EXPECT_EQ(Stored(id, "StrCreated"), serviceNow);
    EXPECT_EQ(order->StrCreated()->Text(), serviceNow);
    // The chosen date waits in the order, in UTC, for the release after the upload.
    EXPECT_EQ(order->StrRequestedDeliver()->Text(), NewJobOrder::StoredDelivery(chosen));
    // The new order's folder is looked up once after the order is made, before files can go into
    // it.
    EXPECT_EQ(Requests("FileExists").size(), 1);
    EXPECT_TRUE(quits.isEmpty());
}

// "Fertig" asks the service for its time first: however that call fails, nothing is created,
// the message names the cause with the warning icon, and the wizard stays open for a retry.
TEST_F(JobWizzard, WithoutTheServiceTimeNothingIsCreatedAndTheWizardStaysOpen)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    const QString base = WebServices::WebServiceBaseURL();
    // Nobody listens on this port, so a connection to it is refused. A result of 0 means that no
    // such port was found.
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    notSoap.contentType = QStringLiteral("text/html");
    // Despite its name this is the sentence saying that no order was made. The expected texts end
    // in it, and the cause stands before it.
    const QString created =
        QStringLiteral("Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut oder "
                       "brechen Sie ab.");
    const struct {
        const char* what;
        std::optional<FakeInjection> answer; // none: no service
        QString says;
    } cases[] = {
        {"no service", std::nullopt,
         QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:%1/'\n").arg(closedPort) +
             created},
        {"a dropped connection", FakeInjection::Drop(),
         QStringLiteral("Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\n") +
             created},
        {"a gateway's 503", FakeInjection::HttpError(503),
         QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n") +
             created},
        {"a page that is not SOAP", notSoap,
         QStringLiteral(
             "Fehler: Die Antwort von '127.0.0.1' konnte nicht gelesen werden. Bitte versuchen Sie es "
             "später erneut; wenn es wieder geschieht, wenden Sie sich bitte an Ihren "
             "Netzwerkadministrator.\n") +
             created},
        {"a fault with HTTP 200", FakeInjection::Fault(QStringLiteral("no clock")),
         QStringLiteral(
             "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: no clock\nDer Dienst "
             "hat seine Uhrzeit nicht geliefert.\n") +
             created},
        {"a fault with HTTP 500",
         FakeInjection::Fault(QStringLiteral("no clock"), "soap:Server", "soap", 500),
         QStringLiteral(
             "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: no clock\nDer Dienst "
             "hat seine Uhrzeit nicht geliefert.\n") +
             created},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        if (c.answer) {
            FakeInjection answer = *c.answer;
            // Ties the failure to the call for the time, so another call would still get its
            // normal answer. One use leaves the next row and the retry undisturbed.
            answer.action = QStringLiteral("GetServerUTCTime");
            answer.times = 1;
            Service().Inject(answer);
        } else {
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
        }
        Click(w->bbOrder());
        // The click returns when the whole action is over, so the address can be put back here,
        // before the next row or the retry needs the service.
        WebServices::SetWebServiceBaseURL(base);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, c.says);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(Requests("CreateOrder").isEmpty());
        EXPECT_EQ(host.resumes, 0);
        EXPECT_TRUE(w->isVisible());
        // The inputs are disabled while the order is being made. A failure has to enable them
        // again, or the user could neither retry nor cancel.
        EXPECT_TRUE(w->bbOrder()->isEnabled());
        EXPECT_TRUE(w->bbCancel()->isEnabled());
        EXPECT_TRUE(w->efJobNameValue()->isEnabled());
    }

    Click(w->bbOrder()); // the retry goes through
    EXPECT_EQ(Requests("CreateOrder").size(), 1);
    EXPECT_EQ(host.resumes, 1);
}

// The call that makes the order fails short of the service's own number: however it failed, its
// fault included, the cause is told, the program goes on and the wizard stays with what was chosen
// for another try. A call that went out and broke off, or was answered with something unreadable,
// may have made the order: the job list is read again first, and a list that holds none of it is
// the service's answer. Where nothing could be read, the order is not sent again until the service
// can be asked for it.
TEST_F(JobWizzard, AFailedCreationIsToldByItsCauseAndTheWizardKeepsWhatWasChosen)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    Type(w->efJobNameValue(), "Herbst 2026");
    Type(w->efFileCountValue(), "7");
    QTest::keyClicks(w->efJobInfoValue(), "Bitte freistellen");
    SetOperations(0b100010);
    // Kept as shown text, to prove after each failure that the chosen date is still the one on
    // display.
    const QString date = w->stDeliverDateValue()->text();
    const QString base = WebServices::WebServiceBaseURL();
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    notSoap.contentType = QStringLiteral("text/html");
    const QString notCreated = QStringLiteral(
        "Der Auftrag wurde nicht angelegt. Bitte versuchen Sie es erneut oder brechen Sie ab.");
    const QString broken =
        QStringLiteral("Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\n");
    const QString unread =
        QStringLiteral("Fehler: Die Antwort von '127.0.0.1' konnte nicht gelesen werden. Bitte versuchen Sie "
                       "es später erneut; wenn es wieder geschieht, wenden Sie sich bitte an Ihren "
                       "Netzwerkadministrator.\n");
    // The service's own words come first, then the wizard's error number and advice. A fault is an
    // answer, so the order is known not to exist and the list is not read for it.
    const QString faultTold = QStringLiteral(
        "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: the order has no "
        "name\nError -214\nDer Auftrag konnte nicht erstellt werden.\nBitte ueberpeufen Sie ihre "
        "Angaben (z.b. Auftragsname, InfoText, ...) \nund versuchen Sie es erneut.");
    // Told when the order may exist and nothing could be read to find out. It announces what the
    // next press of the button does, and the end of the test checks that.
    const QString unlisted = QStringLiteral(
        "Der Auftrag wurde gesendet und ist daher vielleicht doch angelegt worden, aber die Auftragsliste "
        "konnte nicht neu gelesen werden, um ihn zu zeigen.\nEin neuer Versuch fragt den Dienst zuerst nach "
        "dem Auftrag und sendet ihn nur, wenn der Dienst ihn nicht hat.");
    const QString listUnavailable =
        QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n");
    const struct {
        const char* what;
        std::optional<FakeInjection> answer; // none: the service is not reached
        bool listRead;                       // whether the customer's job list can be read again
        QString says;
        // Expected readings of the job list. 0 where it is certain that no order was made: service
        // not reached, an HTTP error status, or its own fault. 1 where the request went out and
        // the answer was lost or unreadable.
        int listReads;
    } cases[] = {
        {"the service not reached", std::nullopt, true,
         QStringLiteral("Fehler: Keine Verbindung zum Host 'https://127.0.0.1:%1/'\n").arg(closedPort) +
             notCreated,
         0},
        {"a gateway's 503", FakeInjection::HttpError(503), true,
         QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\n") +
             notCreated,
         0},
        {"an error page with HTTP 500", FakeInjection::HttpError(500), true,
         QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 500).\n") +
             notCreated,
         0},
        {"the service's fault with HTTP 200", FakeInjection::Fault(QStringLiteral("the order has no name")),
         true, faultTold, 0},
        {"the service's fault with HTTP 500",
         FakeInjection::Fault(QStringLiteral("the order has no name"), "soap:Client", "soap", 500), true,
         faultTold, 0},
        {"a connection dropped after the order was sent", FakeInjection::Drop(), true, broken + notCreated,
         1},
        {"a connection closed with no answer", FakeInjection::Nothing(), true, broken + notCreated, 1},
        {"a page that is not SOAP", notSoap, true, unread + notCreated, 1},
        {"an answer that is no number",
         FakeInjection::Raw(FakeService::ResultEnvelope("CreateOrder", "kein Auftrag")), true,
         unread + notCreated, 1},
        {"a dropped connection, and the job list not read again", FakeInjection::Drop(), false,
         broken + listUnavailable + unlisted, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        Service().ClearLog();
        if (!c.listRead) {
            // No number of uses is set, so the list stays unavailable after this row. The try
            // after the loop depends on that, and ClearInjections ends it.
            FakeInjection list = FakeInjection::HttpError(503);
            list.action = QStringLiteral("GetOrdersByCustomerID");
            Service().Inject(list);
        }
        // Declared outside the branch so that it lives until the click below has run, but filled
        // just for the row without a service.
        std::optional<DuringNextCall> away;
        if (c.answer) {
            FakeInjection answer = *c.answer;
            answer.action = QStringLiteral("CreateOrder");
            answer.times = 1;
            Service().Inject(answer);
        } else {
            // The service's time still comes; the call after it finds nobody.
            const auto gate = held.Next(Service(), QStringLiteral("GetServerUTCTime"));
            // The time call is held while the address is changed. It has gone out already and gets
            // its answer once the gate opens, whereas the following call, the one that makes the
            // order, goes to the closed port.
            away.emplace([gate, closedPort] {
                WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
                gate->Open();
            });
        }
        Click(w->bbOrder());
        WebServices::SetWebServiceBaseURL(base);
        // Where the service was not reached it has seen no request. In the other rows there is
        // exactly one, so a failure does not lead to a second sending by itself.
        EXPECT_EQ(Requests("CreateOrder").size(), c.answer ? 1 : 0);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, c.says);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), c.listReads) << "the whole job list read";
        EXPECT_TRUE(quits.isEmpty()) << "the program goes on";
        EXPECT_EQ(host.resumes, 0) << "the job goes on in the wizard";
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->bbOrder()->isEnabled());
        EXPECT_TRUE(w->bbCancel()->isEnabled());
        EXPECT_TRUE(w->efJobNameValue()->isEnabled());
        // What the user chose is still there.
        EXPECT_EQ(w->efJobNameValue()->text(), "Herbst 2026");
        EXPECT_EQ(w->efFileCountValue()->text(), "7");
        EXPECT_EQ(w->efJobInfoValue()->toPlainText(), "Bitte freistellen");
        QList<bool> checked;
        for (QCheckBox* box : Boxes())
            checked << box->isChecked();
        // Masking and vectorization in the order of Boxes(), the same pattern 0b100010 that was
        // set before the first failure.
        EXPECT_EQ(checked, QList<bool>({false, true, false, false, false, true}));
        EXPECT_EQ(w->stDeliverDateValue()->text(), date);
    }

    // Whether the last one made the order is not known: another try asks first and, while nothing
    // can be read, sends nothing.
    messages.shown.clear();
    // Cleared so that the counts below belong to this try, which has to ask for the list before it
    // may send.
    Service().ClearLog();
    Click(w->bbOrder());
    EXPECT_TRUE(Requests("CreateOrder").isEmpty()) << "sent again while it may have been made";
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, listUnavailable + unlisted);
    EXPECT_EQ(host.resumes, 0);
    EXPECT_TRUE(w->bbOrder()->isEnabled());

    Service().ClearInjections(); // the service holds none of it
    Click(w->bbOrder());         // another try makes the order
    EXPECT_EQ(Requests("CreateOrder").size(), 1);
    EXPECT_EQ(host.resumes, 1);
    EXPECT_TRUE(quits.isEmpty());
    // The number comes from the service, so a value above 0 proves that the order was made before
    // its record is read.
    ASSERT_GT(host.order->Number()->Value().toLongLong(), 0);
    EXPECT_EQ(Stored(host.order->OrderID()->Text(), "Name"), "Herbst 2026");
    EXPECT_EQ(Stored(host.order->OrderID()->Text(), "Info"), "Bitte freistellen");
}

TEST_F(JobWizzard, ARefusedOrderOrAMissingFolderEndsTheProgram)
{
    struct Case {
        const char* action;
        const char* message;
        // Whether the order has a number at that point. The folder is checked after the order is
        // made, so a missing folder still leaves a numbered order, while a refused one stays
        // without.
        bool numbered;
        const char* answer; // the service's own answer
    };
    // The service's own answers of no order or no folder; a call that failed, its fault
    // included, is none (above).
    for (const Case c :
         {Case{"CreateOrder", "Fehler -211", false, "0"}, Case{"CreateOrder", "Fehler -211", false, "-1"},
          Case{"FileExists", "Fehler -210", true, "false"}}) {
        messages.shown.clear();
        // The three rows share the fixture, so codes, messages and hand-backs are set back for
        // each.
        quits.clear();
        host.resumes = 0;
        FormJobWizzard* w = OpenAs("bergmann");
        ASSERT_NE(w, nullptr);
        // A well-formed result and not an error, so the wizard has to take it as the service's own
        // word. That is what separates these cases, which end the program, from failed calls,
        // which do not.
        FakeInjection refuse =
            FakeInjection::Raw(FakeService::ResultEnvelope(QLatin1String(c.action), QLatin1String(c.answer)));
        refuse.action = QLatin1String(c.action);
        refuse.times = 1;
        Service().Inject(refuse);
        Click(w->bbOrder());
        ASSERT_EQ(messages.shown.size(), 1) << c.action;
        EXPECT_EQ(messages.shown[0].text, QLatin1String(c.message));
        // The handler records the code and does not end anything, so the wizard's hand-back after
        // it can be observed too.
        EXPECT_EQ(quits, QList<int>({0})) << c.action;
        EXPECT_EQ(host.resumes, 1) << "the wizard still hands back";
        EXPECT_EQ(host.order->Number()->Value().toLongLong() > 0, c.numbered) << c.action;
        EXPECT_TRUE(host.files.isEmpty());
        delete host.wizard;
    }
}

// The check of the new order's folder fails: no missing folder, so no "Fehler -210" and no end of
// the program. The job exists and is handed back with nothing to upload; the user reads why.
TEST_F(JobWizzard, AFailedCheckOfTheNewFolderIsToldAndEndsNothing)
{
    struct Case {
        const char* what;
        FakeInjection answer;
        const char* cause;
    };
    for (const Case& c :
         {Case{"a gateway's 503", FakeInjection::HttpError(503),
               "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503)."},
          Case{"a fault with HTTP 200", FakeInjection::Fault(QStringLiteral("refused")),
               "Fehler: Der Dienst auf '127.0.0.1' hat mit einem Fehler geantwortet: refused"},
          Case{"a connection closed with no answer", FakeInjection::Nothing(),
               "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam."}}) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        quits.clear();
        host.resumes = 0;
        FormJobWizzard* w = OpenAs("bergmann");
        ASSERT_NE(w, nullptr);
        // A copy is needed because the row is const and the injection still has to be tied to the
        // folder check.
        FakeInjection failing = c.answer;
        failing.action = QStringLiteral("FileExists");
        Service().Inject(failing);
        Click(w->bbOrder());
        // The injection has no number of uses, so it would also answer the next row's check if it
        // were not removed here.
        Service().ClearInjections();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(
            messages.shown[0].text,
            QLatin1String(c.cause) +
                QStringLiteral("\nDer Auftrag wurde angelegt, aber ob sein Ordner auf dem Server liegt, "
                               "ließ sich nicht prüfen.\nEs wurden keine Bilder hochgeladen, und der "
                               "Auftrag wurde nicht freigegeben. Bitte laden Sie sie im Auftrag hoch und "
                               "geben Sie ihn dort frei."));
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(quits.isEmpty()) << "the program goes on";
        EXPECT_EQ(host.resumes, 1) << "the wizard hands back the job it made";
        // The order was made before the check failed, so it keeps its number and is handed back as
        // a real job. Dropping it would leave an order on the service that the program does not
        // show.
        EXPECT_GT(host.order->Number()->Value().toLongLong(), 0);
        EXPECT_TRUE(host.files.isEmpty()) << "nothing to upload";
        delete host.wizard;
    }
}

TEST_F(JobWizzard, ACustomerWithoutAFileStoreGetsTheOrderWithoutAnUpload)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    // Emptied after the wizard has opened, which shows that the folder is looked at when the order
    // is made and not remembered from the opening.
    Globals::Customers()->BaseCustomer()->FTPLocalPath()->SetValue(QString());
    Click(w->bbOrder());
    // That the job exists without its images, unreleased, and where to release it.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("Der Auftrag wurde ohne seine Bilder angelegt, weil Ihr Konto keinen Ordner auf "
                       "dem Server hat, und er wurde nicht freigegeben.\nBitte öffnen Sie ihn in der "
                       "Auftragsliste und geben Sie ihn auf seiner Detailseite mit \"Bestellen\" frei."));
    // With no folder on the server there is nothing to look up, so the check is left out and
    // cannot fail.
    EXPECT_TRUE(Requests("FileExists").isEmpty());
    EXPECT_GT(host.order->Number()->Value().toLongLong(), 0);
    EXPECT_EQ(host.resumes, 1);
    EXPECT_TRUE(quits.isEmpty());
}

TEST_F(JobWizzard, WhileTheOrderIsCreatedEveryInputWaits)
{
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    const auto gate = held.Next(Service(), QStringLiteral("GetServerUTCTime"));
    // Starts as true, so the expectation below fails if the code inside the call did not get to
    // read the button.
    bool cancelEnabled = true;
    DuringNextCall early([&] {
        // Opens the gate however this block is left. If it stayed closed, the click that started
        // the action would go on waiting.
        const auto open = qScopeGuard([&] { gate->Open(); });
        cancelEnabled = w->bbCancel()->isEnabled();
        // Tries the ways in one after another while the action waits: Cancel, a box, the close box
        // and the order button again. None of them may drop the order, close the wizard early or
        // send a second one.
        Click(w->bbCancel());
        Click(w->cbVectorization());
        w->close();
        Click(w->bbOrder());
    });
    Click(w->bbOrder());
    // Without this the test could pass although the clicks came before or after the call and not
    // during it.
    EXPECT_TRUE(early.RanDuringCall());
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(Requests("CreateOrder").size(), 1) << "no second order";
    EXPECT_EQ(host.resumes, 1);
    ASSERT_NE(host.order, nullptr) << "Cancel did not drop the order under the running action";
    EXPECT_GT(host.order->Number()->Value().toLongLong(), 0);
}

TEST_F(JobWizzard, TheUploadListHoldsTheFilesToSendIntoTheOrdersFolder)
{
    QTemporaryDir dir;
    // Makes the folders on the way to the file and returns the full path, so that files can be
    // written and listed in one expression.
    const auto write = [&](const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    write("Shoot/1.jpg", "1");
    write("Shoot/2.jpg", "22");
    write("Shoot/3.jpg", "333");
    QDir().mkpath(dir.filePath("Shoot/Leer"));
    write("Other/Shoot/4.jpg", "4444"); // a second folder of the same name
    // A mixture of what is sent and what is left out without a word: the hidden file, the missing
    // one and the one of zero bytes drop out. The archive is taken although its content is no
    // archive, so it is not opened here.
    host.fis = {QFileInfo(write("a.jpg", "a")),
                QFileInfo(write(".hidden.jpg", "h")),
                QFileInfo(dir.filePath("gone.jpg")),
                QFileInfo(write("empty.jpg", "")),
                QFileInfo(write("photos.zip", "not read")),
                QFileInfo(dir.filePath("Shoot")),
                QFileInfo(dir.filePath("Other/Shoot"))};
    // The answer has to be ready before the click, because the question comes up while the list is
    // being built.
    messages.answers = {1}; // the second Shoot meets the first on the service: cancel
    FormJobWizzard* w = OpenAs("bergmann");
    ASSERT_NE(w, nullptr);
    Click(w->bbOrder());

    const QString number = host.order->Number()->Text();
    // The order's number appears twice in the path: order 17 would have its files in
    // NEW\17\17_BFG. Names below it keep their relative folders.
    const QString folder = "NEW\\" + number + "\\" + number + "_BFG";
    QStringList paths;
    for (const FileClassPtr& f : host.files)
        paths << f->StrPath();
    // The cancelled second folder adds nothing, so 4.jpg is missing, while the files of the first
    // Shoot stay in the list.
    EXPECT_EQ(paths, QStringList({folder + "\\a.jpg", folder + "\\photos.zip", folder + "\\Shoot\\1.jpg",
                                  folder + "\\Shoot\\2.jpg", folder + "\\Shoot\\3.jpg"}));
    ASSERT_EQ(host.files.size(), 5);
    // A file chosen by itself has no parent, whereas one found inside a folder points to that
    // folder's entry.
    EXPECT_EQ(host.files[0]->ParentFolder(), nullptr);
    ASSERT_NE(host.files[2]->ParentFolder(), nullptr);
    EXPECT_EQ(host.files[2]->ParentFolder()->StrPath(), folder + "\\Shoot");
    ASSERT_EQ(messages.shown.size(), 1) << "only the replace question, nothing for the left-out items";
    EXPECT_EQ(messages.shown[0].title, "Upload");
    bool emptyFolderCreated = false;
    // An empty folder adds no file to the list, so it would be lost if it were not created on the
    // service while the list is made. The service's own entries are looked at for that reason.
    WithData([&](FakeData& d) {
        const auto entry =
            d.Entry(Globals::Customers()->BaseCustomer()->CustomerID()->Text(), folder + "\\Shoot\\Leer");
        emptyFolderCreated = entry && entry->directory;
    });
    EXPECT_TRUE(emptyFolderCreated);
}

TEST_F(JobWizzard, NothingCanBeOrderedWhileTheWizardOpens)
{
    // Login is done by itself, because the gate has to be set after the login and before the
    // wizard opens.
    LogIn("bergmann");
    const auto gate = held.Next(Service(), QStringLiteral("GetServerUTCTime")); // the calendar's today
    bool enabled = true;
    DuringNextCall during([&] {
        const auto open = qScopeGuard([&] { gate->Open(); });
        // Open has not returned yet, so host.wizard is still null and the wizard is found as the
        // active modal window instead.
        FormJobWizzard* w = qobject_cast<FormJobWizzard*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves this lambda and not the test; the guard above opens the gate in
        // that case too.
        ASSERT_NE(w, nullptr);
        enabled = w->bbOrder()->isEnabled();
        Click(w->bbOrder());
    });
    // Open asks the service for the time and waits in the held call, so the code above runs inside
    // this line.
    host.wizard = FormJobWizzard::Open(host);
    EXPECT_TRUE(during.RanDuringCall());
    EXPECT_FALSE(enabled);
    // The click met a disabled button, so no request may have gone out and the host may not have
    // been called.
    EXPECT_TRUE(Requests("CreateOrder").isEmpty());
    EXPECT_EQ(host.resumes, 0);
    ASSERT_NE(W(), nullptr);
    EXPECT_TRUE(W()->bbOrder()->isEnabled()) << "once opened, the fields decide";
}

} // namespace
