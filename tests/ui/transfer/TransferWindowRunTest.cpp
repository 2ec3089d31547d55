// Runs of the transfer window against the local service over HTTPS, as the file browser
// starts them: what the user sees while the run goes, how it ends, and the tree afterwards.

#include "TransferWindowFixture.h"

#include "common/AppFlags.h"
#include "platform/ReplacingFile.h"
#include "support/CutTexts.h"
#include "support/QueuedInput.h"
#include "support/SlowDisk.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Node.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <qpa/qwindowsysteminterface.h>

namespace {

// What the user saw while the window was open.
struct Seen {
    QStringList totals; // the first line, each new text once
    QStringList bytes;  // the byte line, each new text once
    QStringList captions;
    int largestCurrentBar = 0;

    void Record(FormTransferProcess& w)
    {
        Add(totals, w.lbTotalTranferFiles()->text());
        Add(bytes, w.lbCurrentTransferStatus()->text());
        Add(captions, w.btnTransferAction()->text());
        largestCurrentBar = qMax(largestCurrentBar, w.pbCurrentTransferProcess()->value());
    }
    static void Add(QStringList& list, const QString& text)
    {
        if (list.isEmpty() || list.last() != text)
            list << text;
    }
};

class TransferWindowRun : public TransferWindowFixture {
  protected:
    void SetUp() override
    {
        TransferWindowFixture::SetUp();
        tree.resize(500, 300);
        tree.INIT();
        ASSERT_TRUE(tree.ReloadRoot(folder));
        sub = tree.GetNodeByFilePath(folder + "\\Sub");
        ASSERT_NE(sub, nullptr);
    }

    TreeView_NodePtr TopNodeOf(const FileClassPtr& file) const
    {
        for (const TreeView_NodePtr& node : tree.GetRoot()->Children())
            if (node->FileClass() == file)
                return node;
        return nullptr;
    }
    static bool Keeps(const FileClassPtr& folderEntry, const QString& path)
    {
        for (const FileClassPtr& child : folderEntry->KeptChildren())
            if (child->StrPath().compare(path, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QString Of() const { return Text("Label_From"); }

    TreeView_ListBox tree;
    TreeView_NodePtr sub;
};

} // namespace

TEST_F(TransferWindowRun, UploadFromTheFileBrowserShowsEachStepClosesByItselfAndFillsTheTree)
{
    Seen seen;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) { seen.Record(w); });
    const FileClassPtr top = UploadEntry(MakeFile("top.psd", 3 * 1024 * 1024));
    const FileClassPtr inSub = UploadEntry(MakeFile("inSub.psd", 2000), sub->FileClass());
    WithData([&](FakeData& d) { ASSERT_TRUE(d.MakeFolder(kBergmann, folder + "\\Unshown")); });
    auto unshown = std::make_shared<FileClass>(QFileInfo(dir.path()), folder, nullptr);
    unshown->StrPath(folder + "\\Unshown");
    const FileClassPtr inUnshown = UploadEntry(MakeFile("inUnshown.psd", 10), unshown);
    AppFlags::DisableAction() = true;

    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({top, inSub, inUnshown}, &tree, false, Type::Upload);

    EXPECT_TRUE(driver.closed) << "no press needed";
    ASSERT_TRUE(w) << "deleted only later";
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Completed);
    EXPECT_TRUE(OnServer("top.psd"));
    EXPECT_TRUE(OnServer("Sub\\inSub.psd"));
    EXPECT_TRUE(OnServer("Unshown\\inUnshown.psd"));

    // What the user saw, in order.
    const QString upload = QStringLiteral("Upload %1") + Of() + QStringLiteral("3");
    EXPECT_EQ(seen.totals, QStringList({"Uploading...", upload.arg(1), upload.arg(2), upload.arg(3)}));
    EXPECT_EQ(seen.captions.first(), Text("Label_Cancel"));
    EXPECT_GT(seen.bytes.size(), 3) << "the byte line moves while a file goes up";
    const QRegularExpression byteLine(QStringLiteral("^[0-9.]+ (Bytes|KB|MB)") +
                                      QRegularExpression::escape(Of()) +
                                      QStringLiteral("[0-9.]+ (Bytes|KB|MB) - [0-9.]+ (Bytes|KB|MB)/s$"));
    for (const QString& text : seen.bytes.mid(1))
        EXPECT_TRUE(byteLine.match(text).hasMatch()) << text.toStdString();
    EXPECT_GT(seen.largestCurrentBar, 0);
    // The last report before the close.
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), upload.arg(3));
    EXPECT_EQ(w->lbCurrentTransferFileName()->text(), "inUnshown.psd");
    EXPECT_EQ(w->pbTotalTransfereProcess()->value(), 100);
    EXPECT_EQ(w->btnTransferAction()->text(), Text("Label_Finish"));
    EXPECT_EQ(w->height(), 130);

    // Sizes are the local lengths; the tree holds what it can place.
    EXPECT_EQ(top->Size()->Text(), QString::number(3 * 1024 * 1024));
    EXPECT_EQ(inSub->Size()->Text(), "2000");
    EXPECT_NE(TopNodeOf(top), nullptr) << "uploaded into the root: a new top row";
    EXPECT_NE(tree.GetNodeByFilePath(folder + "\\top.psd"), nullptr) << "shown";
    EXPECT_TRUE(Keeps(sub->FileClass(), folder + "\\Sub\\inSub.psd"));
    EXPECT_TRUE(sub->FileClass()->Expand());
    EXPECT_TRUE(tree.isExpanded(tree.model()->index(0, 0))) << "Sub is open on its new file";
    EXPECT_NE(tree.GetNodeByFilePath(folder + "\\Sub\\inSub.psd"), nullptr) << "shown";
    // A folder the tree did not show yet gets its row, open on the file that went into it.
    EXPECT_NE(tree.GetNodeByFilePath(folder + "\\Unshown"), nullptr);
    EXPECT_NE(tree.GetNodeByFilePath(folder + "\\Unshown\\inUnshown.psd"), nullptr);
    EXPECT_EQ(TopNodeOf(inUnshown), nullptr) << "not a top-level row";
    EXPECT_TRUE(AppFlags::DisableAction()) << "only a press clears it";
    EXPECT_TRUE(Globals::JobWizzardRunning()) << "not a new job's run";
}

TEST_F(TransferWindowRun, DownloadWritesTheFilesAndClosesByItself)
{
    Seen seen;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) { seen.Record(w); });
    const QString first = dir.filePath("first.tif");
    const QString second = dir.filePath("second.tif");
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init(
        {DownloadEntry("first.tif", 2 * 1024 * 1024 + 5, first), DownloadEntry("second.tif", 700, second)},
        nullptr, false, Type::Download);
    EXPECT_TRUE(driver.closed);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Completed);
    EXPECT_EQ(QFileInfo(first).size(), 2 * 1024 * 1024 + 5);
    EXPECT_EQ(QFileInfo(second).size(), 700);
    const QString download = QStringLiteral("Download %1") + Of() + QStringLiteral("2");
    EXPECT_EQ(seen.totals, QStringList({"Downloading...", download.arg(1), download.arg(2)}));
    EXPECT_TRUE(w->lbCurrentTransferStatus()->text().startsWith(QStringLiteral("700 Bytes") + Of() +
                                                                QStringLiteral("700 Bytes - ")))
        << w->lbCurrentTransferStatus()->text().toStdString();
    EXPECT_EQ(w->pbCurrentTransferProcess()->value(), 100);
    EXPECT_EQ(w->pbTotalTransfereProcess()->value(), 100);
}

TEST_F(TransferWindowRun, AFailedRunKeepsItsErrorOnScreenUntilThePress)
{
    Service().Inject(FakeInjection::HttpError(500));
    QString error;
    QSize failedSize;
    bool pressed = false;
    QElapsedTimer failedFor;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (w.height() != 240 || pressed)
            return;
        if (!failedFor.isValid()) {
            failedFor.start();
            error = w.taErrorMessage()->toPlainText();
            failedSize = w.size();
            EXPECT_FALSE(w.taErrorMessage()->visibleRegion().isEmpty());
            QTest::keyClick(&w, Qt::Key_Escape);
        } else if (failedFor.elapsed() > 300) {
            EXPECT_TRUE(w.isVisible());
            pressed = true;
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        }
    });
    AppFlags::DisableAction() = true;
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    const FileClassPtr second = UploadEntry(MakeFile("b.psd", 10));
    w->Init({UploadEntry(MakeFile("a.psd", 1000)), second}, &tree, false, Type::Upload);
    EXPECT_TRUE(driver.closed);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(error, "Errorcode: 0, 500");
    EXPECT_EQ(failedSize, QSize(550, 240));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->ErrorMessage(), "Errorcode: 0, 500");
    EXPECT_EQ(w->mTransferFiles()[1]->Status(), Status::Waiting) << "the run stopped at the failed item";
    EXPECT_FALSE(AppFlags::DisableAction()) << "the press clears it";
    EXPECT_EQ(TopNodeOf(second), nullptr);
    EXPECT_TRUE(Globals::JobWizzardRunning()) << "not a new job's run";
}

// The window through its own modal loop, as the program runs it (no test runner in its
// place): a completed run closes it by itself, a failed one keeps it open until the press;
// Init returns only then.
TEST_F(TransferWindowRun, TheRealModalLoopEndsByItselfOrAfterThePress)
{
    struct Case {
        const char* what;
        bool fail;
        Status status;
    };
    const Case cases[] = {{"completed", false, Status::Completed}, {"failed", true, Status::Failed}};
    for (const Case& c : cases) {
        Service().ClearInjections();
        if (c.fail)
            Service().Inject(FakeInjection::HttpError(500));
        QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
        bool modal = false;
        bool pressed = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!w || !w->isVisible())
                return;
            modal = modal || (QApplication::activeModalWidget() == w && w->isModal());
            if (w->height() == 240 && !pressed) {
                pressed = true;
                QTest::mouseClick(w->btnTransferAction(), Qt::LeftButton);
            }
            if (++ticks > 1500)
                w->done(0); // never hang the suite
        });
        poll.start();
        const QString name = QStringLiteral("%1.psd").arg(QString::fromLatin1(c.what));
        w->Init({UploadEntry(MakeFile(name, 1000))}, &tree, false, Type::Upload);
        poll.stop();
        EXPECT_LE(ticks, 1500) << c.what;
        EXPECT_TRUE(modal) << c.what << ": shown modally while it ran";
        EXPECT_EQ(pressed, c.fail) << c.what;
        ASSERT_TRUE(w) << c.what;
        EXPECT_FALSE(w->isVisible()) << c.what;
        EXPECT_EQ(w->mTransferStatus()->Status(), c.status) << c.what;
        EXPECT_EQ(tree.GetNodeByFilePath(folder + "\\" + name) != nullptr, !c.fail) << c.what;
        TransferWindowDriver::ReleaseWindows();
    }
}

// Unlike a service call's wait, the run takes the user's input: a Cancel clicked while a
// file moves reaches it at once.
TEST_F(TransferWindowRun, ACancelClickedWhileAFileMovesReachesTheRun)
{
    const QString big = dir.filePath("big.tif");
    const QString small = dir.filePath("small.tif");
    bool clicked = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (clicked || w.pbCurrentTransferProcess()->value() < 1)
            return;
        clicked = true;
        vt::test::QueueClick(w.btnTransferAction());
    });
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({DownloadEntry("big.tif", 256LL * 1024 * 1024, big), DownloadEntry("small.tif", 10, small)},
            nullptr, false, Type::Download);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferFiles()[0]->Status(), Status::Canceled)
        << "the click stopped the file it came during";
    EXPECT_EQ(w->mTransferFiles()[1]->Status(), Status::Waiting);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled);
    if (w->isVisible())
        w->done(0);
}

// The window system's close request (the window manager's close, Alt+F4) during a download
// does what Cancel does: the run ends canceled, the window closes by itself, the old file
// stays as it was and no part file is left.
TEST_F(TransferWindowRun, ACloseRequestDuringADownloadCancelsIt)
{
    const QString big = dir.filePath("big.tif");
    {
        QFile old(big);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    bool requested = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (requested || w.pbCurrentTransferProcess()->value() < 1)
            return;
        requested = true;
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w.windowHandle());
    });
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({DownloadEntry("big.tif", 256LL * 1024 * 1024, big)}, nullptr, false, Type::Download);
    EXPECT_TRUE(driver.closed);
    ASSERT_TRUE(requested);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled);
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), Text("Label_Canceled"));
    QFile old(big);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old") << "the old file stays as it was";
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000)) << "the part file's removal hung";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        << "no hidden part file";
}

// A download whose every byte has arrived (the window shows them all) while the disk is behind
// (a frozen file system): its last writes, or only its final flush and rename, wait. The
// button's Cancel comes too late for them: the window says that the file is being finished, the
// run waits on and completes once the disk is back, and the window says so until its Finish is
// pressed. A close request (the window system's, or CloseOpen for the main window's close box and
// the program's end) leaves the run instead: the window closes while the disk still stalls, the
// old file stays until the writing thread has finished on its own, and then the target is the
// whole new file with no part file beside it.
TEST_F(TransferWindowRun, AStalledFinalFlushIgnoresCancelButTheWindowCanClose)
{
    enum class Way { CloseRequest, CloseOpen, Cancel, CancelThenCloseRequest };
    const SlowDisk::Stalls flush{.flush = true};
    const SlowDisk::Stalls writes{.write = true};
    const struct {
        const char* name;
        Way way;
        SlowDisk::Stalls stalls;
    } cases[] = {
        {"a close request", Way::CloseRequest, flush},
        {"the main window's close box or the program's end", Way::CloseOpen, flush},
        {"Cancel, then the disk is back", Way::Cancel, flush},
        {"Cancel, then a close request", Way::CancelThenCloseRequest, flush},
        {"the last writes stall: a close request", Way::CloseRequest, writes},
        {"the last writes stall: the main window's close box or the program's end", Way::CloseOpen, writes},
        {"the last writes stall: Cancel, then the disk is back", Way::Cancel, writes}};
    constexpr qint64 kSize = 2 * 1024 * 1024 + 5;
    constexpr int kTurnsAfterCancel = 3; // turns of the run's wait that see the Cancel
    const QString target = dir.filePath("image.tif");
    int round = 0;
    for (const auto& c : cases) {
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly)) << c.name;
            old.write("old");
        }
        const bool cancelFirst = c.way == Way::Cancel || c.way == Way::CancelThenCloseRequest;
        SlowDisk disk(c.stalls);
        int stalledTurns = 0;
        bool acted = false;
        bool runningAfterCancel = false;
        QString saidAfterCancel;
        bool pressedWhenDone = false;
        const auto thens = std::make_shared<int>(0); // outlives the case if the window lingers
        TransferWindowDriver driver(
            {},
            [&](FormTransferProcess& w) {
                if (acted && c.way == Way::Cancel) {
                    if (!pressedWhenDone &&
                        w.lbTotalTranferFiles()->text() == Text("Label_TransferFinished")) {
                        pressedWhenDone = true;
                        QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                    }
                    return;
                }
                // Once every byte has arrived (the window shows them all).
                if (acted || !disk.Stalling() || w.mTransferStatus()->CurrentTransferByte() != kSize)
                    return;
                ++stalledTurns;
                if (cancelFirst && stalledTurns == 1) {
                    QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                    return;
                }
                if (cancelFirst && stalledTurns <= kTurnsAfterCancel)
                    return;
                acted = true;
                if (cancelFirst) {
                    runningAfterCancel = w.mTransferStatus()->Status() == Status::Running;
                    saidAfterCancel = w.lbTotalTranferFiles()->text();
                }
                switch (c.way) {
                case Way::CloseRequest:
                case Way::CancelThenCloseRequest:
                    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                        w.windowHandle());
                    break;
                case Way::CloseOpen:
                    EXPECT_TRUE(FormTransferProcess::CloseOpen([thens] { ++*thens; })) << c.name;
                    break;
                case Way::Cancel:
                    disk.Resume();
                    break;
                }
            },
            90000);
        QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
        const QString serverName = QStringLiteral("flush%1.tif").arg(++round);
        w->Init({DownloadEntry(serverName, kSize, target)}, nullptr, false, Type::Download);

        EXPECT_TRUE(driver.closed) << c.name;
        ASSERT_TRUE(acted)
            << c.name
            << ": the window closed before the step during the stalled flush (did Cancel end the flush?)";
        EXPECT_FALSE(disk.SafetyLimitReached())
            << c.name << ": the window waited for the stalled disk (hung)";
        ASSERT_TRUE(w) << c.name;
        if (cancelFirst) {
            EXPECT_TRUE(runningAfterCancel) << c.name << ": Cancel ended the run during the final flush";
            EXPECT_EQ(saidAfterCancel, Text("Label_TransferFinishing")) << c.name;
        }
        if (c.way == Way::Cancel) {
            EXPECT_EQ(w->mTransferStatus()->Status(), Status::Completed) << c.name;
            EXPECT_TRUE(pressedWhenDone) << c.name << ": the window never said that the file was done";
        } else {
            EXPECT_TRUE(disk.Stalling()) << c.name << ": the window closed only once the disk was back";
            EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled) << c.name;
            EXPECT_EQ(w->lbTotalTranferFiles()->text(), Text("Label_Canceled")) << c.name;
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(old.readAll(), "old") << c.name << ": the old file stays until the rename";
        }
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(60000)) << c.name << ": the writing thread hung";
        EXPECT_EQ(QFileInfo(target).size(), kSize) << c.name << ": the flushed file, whole";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"image.tif"}))
            << c.name << ": no part file";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.way == Way::CloseOpen) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return *thens == 1; }, 10000))
                << c.name << ": the step after the window's end never ran (hung)";
        }
        TransferWindowDriver::ReleaseWindows();
    }
}

// A close request to a window that shows a failed run does what its button does: it finishes.
TEST_F(TransferWindowRun, ACloseRequestFinishesAFailedRun)
{
    Service().Inject(FakeInjection::HttpError(500));
    bool requested = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (w.height() != 240 || requested)
            return;
        requested = true;
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w.windowHandle());
    });
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({UploadEntry(MakeFile("a.psd", 1000))}, &tree, false, Type::Upload);
    EXPECT_TRUE(requested);
    EXPECT_TRUE(driver.closed);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Failed);
}

TEST_F(TransferWindowRun, CancelDuringADownload)
{
    const QString big = dir.filePath("big.tif");
    const QString small = dir.filePath("small.tif");
    ASSERT_TRUE(QFile(big).open(QIODevice::WriteOnly));
    bool canceled = false;
    QStringList afterPress;
    bool keptOpenAfterSecondPress = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        if (canceled || w.pbCurrentTransferProcess()->value() < 1)
            return;
        canceled = true;
        QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        afterPress << w.lbTotalTranferFiles()->text() << w.btnTransferAction()->text();
        // A second press while the run is still ending does nothing.
        if (w.btnTransferAction()->text() == Text("Label_Finish")) {
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
            keptOpenAfterSecondPress = w.isVisible();
        }
    });
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({DownloadEntry("big.tif", 256LL * 1024 * 1024, big), DownloadEntry("small.tif", 10, small)},
            nullptr, false, Type::Download);
    EXPECT_TRUE(driver.closed);
    ASSERT_TRUE(canceled);
    EXPECT_EQ(afterPress, QStringList({Text("Label_Canceled"), Text("Label_Finish")}));
    EXPECT_TRUE(keptOpenAfterSecondPress);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled);
    EXPECT_EQ(w->mTransferFiles()[0]->Status(), Status::Canceled);
    EXPECT_EQ(w->mTransferFiles()[1]->Status(), Status::Waiting);
    EXPECT_EQ(w->lbTotalTranferFiles()->text(), Text("Label_Canceled"));
    EXPECT_EQ(QFileInfo(big).size(), 0) << "the old file stays as it was";
    EXPECT_FALSE(QFileInfo::exists(small));
}

// Cancel clicked after a download's last byte, while the answer's end is still to come and the
// disk then holds the final flush: the Cancel comes too late, since the file is whole. The window
// never says "canceled": it says that the file is being finished and can no longer be canceled
// (its button does nothing meanwhile, and says so by looking disabled), and once the disk is back
// that the download is done, the old file of that name replaced; its Finish then closes it.
TEST_F(TransferWindowRun, CancelAfterTheLastByteSaysTheFileIsFinishedThenThatItIsDone)
{
    constexpr qint64 kSize = 300 * 1024 + 7;
    const QString target = dir.filePath("late.tif");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const auto released = std::make_shared<std::atomic<bool>>(false);
    FakeInjection held;
    held.page = "FileDownload.aspx";
    held.withoutLength = true; // the end of the answer is the end of the connection
    held.holdAfter = kSize;
    held.release = [released] { return released->load(); };
    Service().Inject(held);
    SlowDisk disk({.flush = true});

    enum class Step { WaitForLastByte, WaitForFinishing, WaitForDone, Done };
    Step step = Step::WaitForLastByte;
    Seen seen;
    QString finishingCaption;
    bool finishingEnabled = true;
    QStringList cutWhileFinishing;
    QStringList cutWhenDone;
    bool pressedWhileFinishingKeptIt = false;
    bool doneBeforeThaw = false;
    TransferWindowDriver driver(
        {},
        [&](FormTransferProcess& w) {
            seen.Record(w);
            switch (step) {
            case Step::WaitForLastByte:
                // Every byte shown, the answer's end held by the service.
                if (w.mTransferStatus()->CurrentTransferByte() != kSize)
                    return;
                step = Step::WaitForFinishing;
                QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                return;
            case Step::WaitForFinishing:
                if (!disk.Stalling() || w.lbTotalTranferFiles()->text() != Text("Label_TransferFinishing"))
                    return;
                finishingCaption = w.btnTransferAction()->text();
                finishingEnabled = w.btnTransferAction()->isEnabled();
                cutWhileFinishing = vt::test::CutTexts::In(&w);
                QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                pressedWhileFinishingKeptIt =
                    w.isVisible() && w.lbTotalTranferFiles()->text() == Text("Label_TransferFinishing");
                step = Step::WaitForDone;
                doneBeforeThaw = w.mTransferStatus()->Status() == Status::Completed;
                disk.Resume();
                return;
            case Step::WaitForDone:
                if (w.lbTotalTranferFiles()->text() != Text("Label_TransferFinished"))
                    return;
                step = Step::Done;
                cutWhenDone = vt::test::CutTexts::In(&w);
                QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                return;
            case Step::Done:
                return;
            }
        },
        60000);
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({DownloadEntry("late.tif", kSize, target)}, nullptr, false, Type::Download);
    released->store(true);

    EXPECT_TRUE(driver.closed);
    EXPECT_EQ(step, Step::Done) << "the window closed before it said that the file was done";
    EXPECT_FALSE(disk.SafetyLimitReached()) << "the window waited for the stalled disk (hung)";
    EXPECT_FALSE(seen.totals.contains(Text("Label_Canceled")))
        << "it said canceled: " << seen.totals.join(" | ").toStdString();
    EXPECT_EQ(finishingCaption, Text("Label_Cancel"));
    EXPECT_FALSE(finishingEnabled) << "a button that does nothing must look so";
    EXPECT_TRUE(pressedWhileFinishingKeptIt);
    EXPECT_FALSE(doneBeforeThaw);
    EXPECT_EQ(cutWhileFinishing, QStringList());
    EXPECT_EQ(cutWhenDone, QStringList());
    EXPECT_EQ(seen.captions, QStringList({Text("Label_Cancel"), Text("Label_Finish")}))
        << "Finish is offered once the file is done";
    EXPECT_EQ(seen.totals.mid(seen.totals.size() - 2),
              QStringList({Text("Label_TransferFinishing"), Text("Label_TransferFinished")}));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Completed);
    EXPECT_EQ(QFileInfo(target).size(), kSize) << "the new file replaced the old one";
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(30000));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"late.tif"}))
        << "no part file";
}

// The words of a download being finished, and then done, are whole in the first line (the
// window's whole width) in every language.
TEST_F(TransferWindowRun, TheFinishingWordsAreWholeInEveryLanguage)
{
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    const QLabel* line = w->lbTotalTranferFiles();
    constexpr int kRoom = 530 - 2;
    for (const QString& language : TextDictionary::Languages())
        for (const char* key : {"Label_TransferFinishing", "Label_TransferFinished"}) {
            const QString text = Globals::TextItems().GetText(QString::fromLatin1(key), language);
            EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(text), kRoom)
                << key << " " << language.toStdString() << ": " << text.toStdString();
        }
}
