// The answers to the user's own drop on the order's folder open from the drop's delay, not from
// the drop itself, so they count as windows the program opened by itself: the replace question
// and the messages of a failed check. Keys typed on across their opening (a burst begun in the
// main window) never answer them; once the user has paused, a key typed into the answer in front
// acts there: Return presses the default button, Escape cancels, Space presses the focused
// button. Each row reads the words on the screen and what the service holds afterwards.

#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "support/DrivenClock.h"
#include "support/QueuedInput.h"
#include "support/TransferWindowDriver.h"
#include "support/UserSteps.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/QtMessageDialog.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/orderdetail/CallFailureWays.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"
#include "ui/transfer/FormTransferProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <vector>

namespace {

const QString kDropFolder = QStringLiteral("NEW\\4701\\4701_BFG");
constexpr qint64 kOnTheServer = 2300; // a.jpg in the order's folder
constexpr qint64 kDroppedSize = 3000; // the local file that is dropped
constexpr qint64 kNotThere = -1;
// How long a step may wait for what it needs; a deaf answer never closes.
constexpr int kDeferredHangMs = 15000;
// Keys typed with these pauses are one burst.
constexpr int kWithinABurstMs = 100;

// The program handles what came before the next key (a real key comes tens of milliseconds
// after the one before).
void SettleBeforeAKey()
{
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    QWindowSystemInterface::flushWindowSystemEvents();
}

using vt::test::KeyboardKey;
using vt::test::KeyboardKeyNow;
using StepsInsideTheAnswer = vt::test::UserSteps;

// The words of the message box, as the user reads them.
QString WordsOf(const QMessageBox* box)
{
    QTextDocument shown;
    shown.setHtml(box->text());
    return shown.toPlainText().trimmed();
}

// What the drop meets, the words of the answer it opens, the key typed after the pause, and
// what the service holds afterwards.
struct DeferredAnswerRow {
    const char* name;
    const char* failingCall; // answered with a gateway's 503; none: the calls go through
    const char* dropped;     // the local file's name: a.jpg is on the server, b.jpg is not
    QString words;
    Qt::Key key;
    const char* focusedCaption; // the button that has the focus; Space presses it
    qint64 sizeAfter;           // the dropped name on the service once the answer is given
    // Typed at a slow typist's pace, a key this long after the one before, from the drop on
    // across the answer's opening; 0: a burst of keys.
    int slowPaceMs = 0;
    const char* slowlyTyped = "anna\tdemo\n";
    // The slow typing's last key goes out once the answer is open, its pace after the key before.
    bool lastKeyOnceOpen = false;
};

void PrintTo(const DeferredAnswerRow& row, std::ostream* os)
{
    *os << row.name;
}

const QString kReplaceQuestion =
    QStringLiteral("Auf dem Server existiert bereits ein Objekt mit dem Name \"a.jpg\". Möchten Sie es "
                   "durch das Objekt ersetzen, das Sie bewegen?");
const QString kCheckFailed =
    QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\nOb \"a.jpg\" "
                   "schon auf dem Server liegt, ließ sich nicht prüfen.\nEs wurde nichts hochgeladen oder "
                   "ersetzt. Bitte versuchen Sie es später erneut.");
const QString kListingFailed =
    QStringLiteral("Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\nDer Ordner des "
                   "Auftrags konnte nicht vom Dienst gelesen werden.\nBitte öffnen Sie den Auftrag später "
                   "erneut.");

const DeferredAnswerRow kDeferredAnswerRows[] = {
    {"ReplaceQuestionReturnReplaces", nullptr, "a.jpg", kReplaceQuestion, Qt::Key_Return, "Ersetzen",
     kDroppedSize},
    {"ReplaceQuestionEscapeCancels", nullptr, "a.jpg", kReplaceQuestion, Qt::Key_Escape, "Ersetzen",
     kOnTheServer},
    {"ReplaceQuestionSpacePressesTheFocusedButton", nullptr, "a.jpg", kReplaceQuestion, Qt::Key_Space,
     "Ersetzen", kDroppedSize},
    // A name, Tab, a password and Return, 1.1 s apart: neither a letter nor the Return answers it.
    {"ReplaceQuestionTypedOnASecondApartThenReturnReplaces", nullptr, "a.jpg", kReplaceQuestion,
     Qt::Key_Return, "Ersetzen", kDroppedSize, 1100},
    // A name and Return, 1.8 s apart: a steady pace, however slow, answers nothing.
    {"ReplaceQuestionNameAndReturnTypedOnAtOneAndEightTenthsSecondsThenReturnReplaces", nullptr, "a.jpg",
     kReplaceQuestion, Qt::Key_Return, "Ersetzen", kDroppedSize, 1800, "anna\n"},
    // A letter as the question opens and Return 2.2, 2.5 and 3 s after it: a Return that soon after
    // a letter ends the typing, and presses nothing.
    {"ReplaceQuestionALetterThenReturnTwoAndTwoTenthsSecondsLaterThenReturnReplaces", nullptr, "a.jpg",
     kReplaceQuestion, Qt::Key_Return, "Ersetzen", kDroppedSize, 2200, "a\n", true},
    {"ReplaceQuestionALetterThenReturnTwoAndAHalfSecondsLaterThenReturnReplaces", nullptr, "a.jpg",
     kReplaceQuestion, Qt::Key_Return, "Ersetzen", kDroppedSize, 2500, "a\n", true},
    {"ReplaceQuestionALetterThenReturnThreeSecondsLaterThenReturnReplaces", nullptr, "a.jpg",
     kReplaceQuestion, Qt::Key_Return, "Ersetzen", kDroppedSize, 3000, "a\n", true},
    {"FailedExistsCheckReturn", "FileExists", "a.jpg", kCheckFailed, Qt::Key_Return, "OK", kOnTheServer},
    {"FailedExistsCheckEscape", "FileExists", "a.jpg", kCheckFailed, Qt::Key_Escape, "OK", kOnTheServer},
    {"FailedExistsCheckSpace", "FileExists", "a.jpg", kCheckFailed, Qt::Key_Space, "OK", kOnTheServer},
    // A letter as the message opens and the blank 2.5 s after it: the message stays to be read.
    {"FailedExistsCheckALetterThenSpaceTwoAndAHalfSecondsLaterThenReturn", "FileExists", "a.jpg",
     kCheckFailed, Qt::Key_Return, "OK", kOnTheServer, 2500, "a ", true},
    // The folder cannot be listed again before the upload: nothing goes up.
    {"FailedFolderListingReturn", "GetFilesList", "b.jpg", kListingFailed, Qt::Key_Return, "OK", kNotThere},
};

class DeferredAnswers : public WithFileService<JobListFixture>,
                        public ::testing::WithParamInterface<DeferredAnswerRow> {
  protected:
    void SetUp() override
    {
        WithFileService<JobListFixture>::SetUp();
        // The NEW folder of 4701: a.jpg (2,300 bytes).
        WithData([](FakeData& d) {
            d.Remove(kBergmann, kDropFolder);
            d.MakeFolder(kBergmann, kDropFolder);
            d.AddFile(kBergmann, kDropFolder + "\\a.jpg", kOnTheServer);
        });
        ASSERT_NE(LogInAs(QStringLiteral("bergmann")), nullptr);
        const int row = RowOf(QStringLiteral("4701"));
        ASSERT_GE(row, 0);
        Window()->JobListPanel1_ShowOrderDetail(List()->RowOrder(row));
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window())) << "the main window never took the keyboard";
        // The program's own message boxes, as the user sees them.
        MessageDialog::SetInstance(&real);
    }
    void TearDown() override
    {
        MessageDialog::SetInstance(&dialogs);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WithFileService<JobListFixture>::TearDown();
    }

    FileBrowserPanel* Browser() { return Window()->OrderDetailPanel1()->FileBrowserPanel1(); }
    qint64 SizeOnTheServer(const QString& name)
    {
        qint64 size = kNotThere;
        WithData([&](FakeData& d) {
            if (const auto entry = d.Entry(kBergmann, kDropFolder + '\\' + name))
                size = entry->size;
        });
        return size;
    }
    QString MakeDroppedFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kDroppedSize, 'x'));
        return path;
    }

    QtMessageDialog real;
};

TEST_P(DeferredAnswers, TakeNoKeyTypedOnAcrossTheirOpeningAndTheNextKeyAfterAPause)
{
    const DeferredAnswerRow& row = GetParam();
    // The user's keys and pauses come at their times on the clock that the program measures
    // pauses with, however busy the machine is.
    vt::test::DrivenClock clock;
    const QString dropped = QLatin1String(row.dropped);
    const qint64 before = SizeOnTheServer(dropped);
    if (row.failingCall) {
        FakeInjection failure = InjectionOf(CallFailure::Gateway503);
        failure.action = QLatin1String(row.failingCall);
        Service().Inject(failure);
    }
    // An upload that goes ahead runs to its end in the transfer window.
    TransferWindowDriver transfers({}, [](FormTransferProcess& w) {
        if (w.btnTransferAction()->text() == Globals::TextItems().GetText(QStringLiteral("Label_Finish")))
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
    });

    const QString slowlyTyped = QString::fromLatin1(row.slowlyTyped);
    vt::test::TypingHand hand(row.lastKeyOnceOpen ? slowlyTyped.chopped(1) : slowlyTyped, row.slowPaceMs);
    vt::test::TypingHand lastKey(row.lastKeyOnceOpen ? slowlyTyped.right(1) : QString(), 0);
    QObject keysToCome; // the keys still to come go with the test
    int typedBeforeTheOpening = -1;
    QPointer<QMessageBox> answer;
    QString words;
    bool stayedThroughTheBurst = false;
    qint64 sizeWhileOpen = kNotThere - 1; // not read
    bool inFront = false;
    QString focused;
    bool closedOnTheKey = false;
    StepsInsideTheAnswer user(
        {
            {"the answer opens",
             [&] {
                 answer = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                 return answer && answer->isVisible();
             },
             [&] {
                 words = WordsOf(answer);
                 typedBeforeTheOpening = hand.Typed();
                 if (row.lastKeyOnceOpen)
                     vt::test::ClockAfter(row.slowPaceMs - hand.SinceLastKey(), &keysToCome,
                                          [&] { lastKey.Start(); });
                 if (row.slowPaceMs)
                     return;
                 // The burst goes on: the keys that would answer it, typed as it opens.
                 for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
                     vt::test::ClockWait(kWithinABurstMs);
                     KeyboardKey(key);
                 }
                 vt::test::ClockWait(kWithinABurstMs);
                 stayedThroughTheBurst = answer && answer->isVisible();
                 sizeWhileOpen = SizeOnTheServer(dropped);
             }},
            {"the slow typing's end", [&] { return !row.slowPaceMs || (hand.Done() && lastKey.Done()); },
             [&] {
                 if (!row.slowPaceMs)
                     return;
                 SettleBeforeAKey();
                 stayedThroughTheBurst = answer && answer->isVisible();
                 sizeWhileOpen = SizeOnTheServer(dropped);
             }},
            {"the pause", [&] { return true; },
             [&] {
                 vt::test::ClockWait(vt::test::ReadingPauseMs(row.slowPaceMs));
                 if (!answer)
                     return;
                 inFront = QGuiApplication::focusWindow() == answer->windowHandle();
                 if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                     focused = button->text();
                 // The key typed after the pause is the user's move to the answer in front.
                 KeyboardKey(row.key);
                 closedOnTheKey = !answer || !answer->isVisible();
             }},
            // A deaf answer never closes: the steps close it once they give up.
            {"the answer closes", [&] { return !answer || !answer->isVisible(); }, [] {}},
        },
        kDeferredHangMs);

    Browser()->fileBrowser()->setFocus();
    ASSERT_TRUE(vt::test::SendDrop(Browser()->fileBrowser()->viewport(),
                                   {QUrl::fromLocalFile(MakeDroppedFile(dropped))}))
        << "the order's folder refused the drop";
    // The user types on in the main window while the drop's delay runs out; the answer opens in
    // the middle of the burst (its loop runs inside this wait).
    if (row.slowPaceMs)
        hand.Start();
    QElapsedTimer typing;
    typing.start();
    while (!row.slowPaceMs) {
        SettleBeforeAKey();
        if (user.Missing() != "the answer opens" || typing.elapsed() >= kDeferredHangMs)
            break;
        KeyboardKeyNow(Qt::Key_unknown, 'q');
        // As long as the drop's delay takes; the driven clock stands still meanwhile.
        QTest::qWait(kWithinABurstMs);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return user.Missing().empty(); }, 2 * kDeferredHangMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !AppFlags::DisableAction() && Browser()->DropFiles().isEmpty(); }, kDeferredHangMs))
        << "the drop's work hung";

    EXPECT_EQ(words, row.words);
    if (row.slowPaceMs) {
        EXPECT_TRUE(typedBeforeTheOpening > 0 && typedBeforeTheOpening < slowlyTyped.size())
            << typedBeforeTheOpening << " keys typed before the answer opened: not typed across its opening";
    }
    EXPECT_TRUE(stayedThroughTheBurst) << "a key typed on across its opening answered it";
    EXPECT_EQ(sizeWhileOpen, before) << "nothing was uploaded or replaced while it was open";
    EXPECT_TRUE(inFront) << "the answer does not hold the keyboard";
    EXPECT_EQ(focused, QLatin1String(row.focusedCaption));
    EXPECT_TRUE(closedOnTheKey) << "the key typed after the pause did not act";
    EXPECT_EQ(SizeOnTheServer(dropped), row.sizeAfter);
    EXPECT_EQ(transfers.shown, row.sizeAfter == kDroppedSize ? 1 : 0) << "uploads started";
}

INSTANTIATE_TEST_SUITE_P(EachAnswerAndKey, DeferredAnswers, ::testing::ValuesIn(kDeferredAnswerRows),
                         [](const ::testing::TestParamInfo<DeferredAnswerRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
