// The upload of a new job ends the job whatever becomes of the run: the order is listed
// and the busy flags are cleared.

#include "TransferWindowFixture.h"

#include "common/AppFlags.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TransferNewJob = TransferWindowFixture;

} // namespace

// Init blocks until the window has closed, so the server and the job can be checked right after
// it. The third argument, true, marks the run as the upload of a new job, and the driver presses
// nothing, so the close comes from the run itself.
TEST_F(TransferNewJob, ACompletedUploadEndsTheJobWithoutAPress)
{
    TransferWindowDriver driver;
    FormTransferProcess::Instance()->Init(
        {UploadEntry(MakeFile("a.psd", 300000)), UploadEntry(MakeFile("b.psd", 10))}, nullptr, true,
        Type::Upload);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(driver.closed);
    EXPECT_TRUE(OnServer("a.psd"));
    EXPECT_TRUE(OnServer("b.psd"));
    ExpectJobEnded();
}

TEST_F(TransferNewJob, AFailedUploadWaitsForThePressThenEndsTheJob)
{
    QString error;
    bool stillRunningAtFailure = true;
    QElapsedTimer failedFor;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        // The callback runs again and again while the window is open; a height of 240 is the sign
        // that the run has failed.
        if (w.height() != 240)
            return;
        // The first look after the failure only records the error and the busy flag. The press
        // waits more than 300 ms, which shows that the window stays open by itself until then.
        if (!failedFor.isValid()) {
            failedFor.start();
            error = w.taErrorMessage()->toPlainText();
            stillRunningAtFailure = Globals::JobWizzardRunning();
        } else if (failedFor.elapsed() > 300 && w.btnTransferAction()->text() == Text("Label_Finish")) {
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        }
    });
    // The second file is gone by the time its turn comes.
    const QString gone = MakeFile("b.psd", 10);
    // The entry is made while the file still exists, so the run accepts it and fails only when it
    // comes to read it.
    const FileClassPtr second = UploadEntry(gone);
    ASSERT_TRUE(QFile::remove(gone));
    FormTransferProcess::Instance()->Init(
        {UploadEntry(MakeFile("a.psd", 100)), second, UploadEntry(MakeFile("c.psd", 100))}, nullptr, true,
        Type::Upload);
    EXPECT_TRUE(driver.closed);
    EXPECT_EQ(error, "File could not be read.");
    EXPECT_TRUE(stillRunningAtFailure) << "the job ends with the press, not before";
    EXPECT_TRUE(OnServer("a.psd"));
    EXPECT_FALSE(OnServer("c.psd")) << "the run stops at the failed item";
    ExpectJobEnded();
}

TEST_F(TransferNewJob, AnUploadCanceledWhileItGoesStillEndsTheJob)
{
    // A large file without data blocks: quick to make, long enough to cancel.
    const QString big = dir.filePath("big.psd");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(256LL * 1024 * 1024));
    file.close();
    bool canceled = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        // The item's bar cuts fractions off, so a value above 0 means at least 1 percent, over 2.5
        // of the 256 MB, has gone and the cancel falls in the middle of a request.
        if (!canceled && w.pbCurrentTransferProcess()->value() > 0) {
            canceled = true;
            QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
        }
    });
    QPointer<FormTransferProcess> w = FormTransferProcess::Instance();
    w->Init({UploadEntry(big), UploadEntry(MakeFile("small.psd", 10))}, nullptr, true, Type::Upload);
    EXPECT_TRUE(driver.closed);
    EXPECT_TRUE(canceled);
    // The status is read from the window after its close, so it must not have been deleted yet.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mTransferStatus()->Status(), Status::Canceled);
    EXPECT_FALSE(OnServer("big.psd"));
    EXPECT_FALSE(OnServer("small.psd"));
    ExpectJobEnded();
}

TEST_F(TransferNewJob, ACanceledUploadStillEndsTheJob)
{
    // Before the first tick: nothing is sent.
    TransferWindowDriver driver(
        [](FormTransferProcess& w) { QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton); });
    FormTransferProcess::Instance()->Init({UploadEntry(MakeFile("a.psd", 100))}, nullptr, true, Type::Upload);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(driver.closed);
    EXPECT_FALSE(OnServer("a.psd"));
    ExpectJobEnded();
}

// No window appears and nobody can press anything, so Init itself has to end the job; otherwise
// the busy flags would stay up.
TEST_F(TransferNewJob, AnUploadWithoutItemsEndsTheJobAtOnce)
{
    TransferWindowDriver driver;
    FormTransferProcess::Instance()->Init({}, nullptr, true, Type::Upload);
    EXPECT_EQ(driver.shown, 0);
    ExpectJobEnded();
}
