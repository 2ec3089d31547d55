#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "support/WithFileService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDir>
#include <QPushButton>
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
                                    const QString finish =
                                        Globals::TextItems().GetText(QStringLiteral("Label_Finish"));
                                    if (w.btnTransferAction()->text() == finish)
                                        QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton);
                                });
    emit Panel()->DownloadJob(order, dir.path());
    EXPECT_EQ(runs, 1);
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

} // namespace
