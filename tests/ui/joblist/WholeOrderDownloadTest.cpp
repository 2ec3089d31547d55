/*
 * Saves an order's finished files from the fake service to a local folder, by emitting the panel's
 * download signal and steering the transfer window that opens. Both tests fill the READY folder of
 * order 4703, take the order from its row and hand it over with a target directory. The
 * TransferWindowDriver has to stand before the emit, because the emit returns only when the
 * transfer is over. One test lets the transfer finish and checks the files and the global action
 * flag; the other asks the main window to close halfway and checks what stays on disk.
 */
#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "platform/ReplacingFile.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/ProgramQuit.h"

#include <QDir>
#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using WholeOrderDownloadWindow = WithFileService<JobListFixture>;

TEST_F(WholeOrderDownloadWindow, TheMainWindowDownloadsTheOrdersFinishedImages)
{
    LogInAs(QStringLiteral("bergmann"));
    WithData([this](FakeData& d) {
        d.MakeFolder(kBergmann, "READY\\4703\\TIFF");
        d.AddFile(kBergmann, "READY\\4703\\TIFF\\IMG_2301.tif", 10);
        d.AddFile(kBergmann, "READY\\4703\\Lieferschein.pdf", 10);
    });
    const OrderPtr order = List()->RowOrder(RowOf(QStringLiteral("4703")));
    ASSERT_NE(order, nullptr);
    int runs = 0;
    TransferWindowDriver driver([&](FormTransferProcess&) { ++runs; },
                                [](FormTransferProcess& w) {
                                    // The window has one action button whose caption changes with
                                    // its state, so the driver presses it only under the finish
                                    // caption; a press under another caption would not be the one
                                    // that closes a completed transfer.
                                    const QString finish =
                                        Globals::TextItems().GetText(QStringLiteral("Label_Finish"));
                                    if (w.btnTransferAction()->text() == finish)
                                        QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                                });
    emit Panel()->DownloadJob(order, dir.path());
    EXPECT_EQ(runs, 1);
    // The folder is named after the order, and the paths below READY\4703 are kept inside it:
    // TIFF\IMG_2301.tif lands in TIFF, the delivery note directly in the folder.
    const QString target = dir.filePath(order->Number()->Text() + " - " + order->Name()->Text());
    EXPECT_TRUE(QFileInfo(target + "/TIFF/IMG_2301.tif").isFile());
    EXPECT_TRUE(QFileInfo(target + "/Lieferschein.pdf").isFile());
    EXPECT_FALSE(AppFlags::DisableAction());

    // While another action runs, the download does not start.
    AppFlags::DisableAction() = true;
    emit Panel()->DownloadJob(order, dir.filePath("elsewhere"));
    AppFlags::DisableAction() = false;
    EXPECT_EQ(runs, 1);
}

// The main window's close box while a save runs (the window system's request, which the
// modal transfer window keeps from the main window): the transfer ends as its Cancel ends it,
// and only then the main window closes and the program ends, nothing asked. No part file stays.
TEST_F(WholeOrderDownloadWindow, TheCloseBoxDuringASaveCancelsItAndThenEndsTheProgram)
{
    LogInAs(QStringLiteral("bergmann"));
    WithData([this](FakeData& d) {
        d.MakeFolder(kBergmann, "READY\\4703");
        // 256 MiB keep the transfer running long enough for the driver to catch it under way.
        d.AddFile(kBergmann, "READY\\4703\\Gross.tif", 256LL * 1024 * 1024);
    });
    const OrderPtr order = List()->RowOrder(RowOf(QStringLiteral("4703")));
    ASSERT_NE(order, nullptr);
    QList<int> quits;
    ProgramQuit::SetHandler([&](int code) { quits << code; });
    bool requested = false;
    bool openMeanwhile = false;
    TransferWindowDriver driver({}, [&](FormTransferProcess& w) {
        // The driver calls this again and again. It waits until the bar shows at least 1, so that
        // a part file can exist, and the flag lets the close request go out once.
        if (requested || w.pbCurrentTransferProcess()->value() < 1)
            return;
        requested = true;
        Window()->CloseRequestDuringTransfer();
        openMeanwhile = Window()->isVisible() && quits.isEmpty();
    });
    emit Panel()->DownloadJob(order, dir.path());
    ASSERT_TRUE(requested);
    EXPECT_TRUE(openMeanwhile) << "the transfer ends first";
    EXPECT_TRUE(driver.closed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quits.isEmpty(); }, 10000)) << "the end hung";
    ProgramQuit::SetHandler({});
    EXPECT_EQ(quits, QList<int>({0}));
    EXPECT_FALSE(Window()->isVisible());
    // The part file is removed as pending work that may outlast the closing, so the folder is
    // searched only after that work is done.
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000)) << "the part file's removal hung";
    const QString target = dir.filePath(order->Number()->Text() + " - " + order->Name()->Text());
    QStringList files;
    for (QDirIterator it(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    EXPECT_EQ(files, QStringList()) << "no part file, no short file";
}

} // namespace
