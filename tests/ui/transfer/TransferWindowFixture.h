#pragma once

#include "ui/joblist/JobListFixture.h"

#include "common/WorkingFlags.h"
#include "model/FileClass.h"
#include "services/wsFileTransferService.h"
#include "support/QStringPrinter.h"
#include "support/TransferWindowDriver.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/transfer/FormTransferProcess.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

// The transfer window over the real main window, against the local service: a sample
// customer logged in, a fresh order folder on its file store, local files in a temporary
// folder, and a new job under way (its order set, both busy flags up).
class TransferWindowFixture : public JobListFixture {
  protected:
    using Type = TransferModule::enumTransferType;
    using Status = TransferModule::enumTransferStatus;

    void SetUp() override
    {
        JobListFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        LogInAs(QStringLiteral("bergmann"));
        folder = QStringLiteral("NEW\\90001\\90001_NORD");
        WithData([this](FakeData& d) { ASSERT_TRUE(d.MakeFolder(kBergmann, folder + "\\Sub")); });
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
        WebServices::SetFileTransferService(nullptr);
        JobListFixture::TearDown();
    }

    // A local file of that many random bytes.
    QString MakeFile(const QString& name, qint64 bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray data(bytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
        file.write(data);
        return path;
    }

    // An upload entry as the file browser and the job wizard make them: the local file
    // into the server folder (the order folder when no parent is given).
    FileClassPtr UploadEntry(const QString& localPath, const FileClassPtr& parent = nullptr)
    {
        return std::make_shared<FileClass>(QFileInfo(localPath), parent ? parent->StrPath() : folder, parent);
    }

    // A download entry: a server file of the order folder written to localPath.
    FileClassPtr DownloadEntry(const QString& serverName, qint64 size, const QString& localPath)
    {
        WithData([&](FakeData& d) { ASSERT_TRUE(d.AddFile(kBergmann, folder + "\\" + serverName, size)); });
        auto entry = std::make_shared<FileClass>();
        entry->StrPath(folder + "\\" + serverName);
        entry->Name()->SetValue(serverName);
        entry->Size()->SetValue(size);
        entry->LocalFileRef(localPath);
        return entry;
    }

    bool OnServer(const QString& name)
    {
        bool found = false;
        WithData([&](FakeData& d) { found = d.Entry(kBergmann, folder + "\\" + name).has_value(); });
        return found;
    }

    void ExpectJobEnded()
    {
        EXPECT_FALSE(Globals::Working);
        EXPECT_FALSE(Globals::JobWizzardRunning());
        ASSERT_GT(List()->RowCount(), 0);
        EXPECT_EQ(List()->RowOrder(0), order) << "the new order on top of the list";
        EXPECT_EQ(List()->SelectedRowIndex(), 0);
    }

    static QString Text(const char* key) { return Globals::TextItems().GetText(QString::fromLatin1(key)); }

    QTemporaryDir dir;
    QString folder;
    OrderPtr order;
};
