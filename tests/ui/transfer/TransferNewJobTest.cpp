// The upload of a new job ends the job whatever becomes of the run: the order is listed
// and the busy flags are cleared.

#include "ui/joblist/JobListFixture.h"

#include "common/AppFlags.h"
#include "common/WorkingFlags.h"
#include "model/FileClass.h"
#include "support/TransferWindowDriver.h"
#include "ui/transfer/FormTransferProcess.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Type = TransferModule::enumTransferType;
using Status = TransferModule::enumTransferStatus;

class TransferNewJob : public JobListFixture {
  protected:
    void SetUp() override
    {
        JobListFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        LogInAs(QStringLiteral("bergmann"));
        order = Order::Create();
        ASSERT_NE(order, nullptr);
        order->Number()->SetValue(QStringLiteral("90001"));
        order->Name()->SetValue(QStringLiteral("Spring catalogue"));
        Window()->WizzardOrder(order);
        Globals::Working = true;
        Globals::JobWizzardRunning() = true;
    }
    void TearDown() override
    {
        TransferWindowDriver::ReleaseWindows();
        JobListFixture::TearDown();
    }

    FileClassPtr LocalEntry(const QString& name, qint64 bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(bytes), 'x'));
        file.close();
        return std::make_shared<FileClass>(QFileInfo(path), QStringLiteral("NEW\\90001\\90001_NORD"),
                                           nullptr);
    }

    void ExpectJobEnded()
    {
        EXPECT_FALSE(Globals::Working);
        EXPECT_FALSE(Globals::JobWizzardRunning());
        ASSERT_GT(List()->RowCount(), 0);
        EXPECT_EQ(List()->RowOrder(0), order) << "the new order on top of the list";
        EXPECT_EQ(List()->SelectedRowIndex(), 0);
    }

    QTemporaryDir dir;
    OrderPtr order;
};

} // namespace

TEST_F(TransferNewJob, ACanceledUploadStillEndsTheJob)
{
    TransferWindowDriver driver(
        [](FormTransferProcess& w) { QTest::mouseClick(w.btnTransferAction(), Qt::LeftButton); });
    FormTransferProcess::Instance()->Init({LocalEntry(QStringLiteral("a.psd"), 100)}, nullptr, true,
                                          Type::Upload);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(driver.closed);
    ExpectJobEnded();
}

TEST_F(TransferNewJob, AnUploadWithoutItemsEndsTheJobAtOnce)
{
    TransferWindowDriver driver;
    FormTransferProcess::Instance()->Init({}, nullptr, true, Type::Upload);
    EXPECT_EQ(driver.shown, 0);
    ExpectJobEnded();
}
