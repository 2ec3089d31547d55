#pragma once

#include "model/FileClass.h"
#include "platform/ReplacingFile.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "support/GlobalsFixture.h"
#include "support/wsServiceFixture.h"
#include "transfer/TransferCURL.h"
#include "transfer/TransferDisplay.h"
#include "transfer/TransferModule.h"
#include "transfer/TransferStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

// What the engine reported, as the display saw it at the moment.
struct SeenUpdate {
    QString kind;
    TransferModule::enumTransferStatus status;
    qint64 totalTransferByte = 0;
    qint64 currentTransferByte = 0;
    qint64 currentByteToTransfer = 0;
    qint64 totalTranferFiles = 0;
    TransferFilePtr item;
};

// A display without widgets: records every update, runs the test's hook and lets the event
// loop handle pending events once, as the window's display does.
class RecordingDisplay : public TransferDisplay {
  public:
    void UpdateControls(const Pair& pair) override
    {
        SeenUpdate seen;
        seen.kind = pair.Left;
        if (const TransferStatusPtr run = pair.Status()) {
            seen.status = run->Status();
            seen.totalTransferByte = run->TotalTransferByte();
            seen.currentTransferByte = run->CurrentTransferByte();
            seen.currentByteToTransfer = run->CurrentByteToTransfer();
            seen.totalTranferFiles = run->TotalTranferFiles();
        }
        if (const TransferFilePtr item = pair.File()) {
            seen.status = item->Status();
            seen.item = item;
        }
        updates.append(seen);
        if (hook)
            hook(pair);
        QCoreApplication::processEvents();
    }

    QList<SeenUpdate> Of(const QString& kind) const
    {
        QList<SeenUpdate> out;
        for (const SeenUpdate& u : updates)
            if (u.kind == kind)
                out.append(u);
        return out;
    }

    QList<SeenUpdate> updates;
    std::function<void(const Pair&)> hook;
};

// The engine against the local service's upload and download pages, logged in as a sample
// customer with a fresh upload folder, local files in a temporary folder.
class TransferFixture : public LocalServiceSuite<GlobalsFixture> {
  protected:
    void SetUp() override
    {
        LocalServiceSuite<GlobalsFixture>::SetUp();
        ASSERT_TRUE(dir.isValid());
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        local->WithData([this](FakeData& d) {
            const FakeRecord* c = d.Customer(kCustomer);
            ASSERT_TRUE(c);
            root = c->Get("FTPLocalPath");
            userID = c->Get("UserID");
            folder = "NEW\\9990\\9990_T";
            ASSERT_TRUE(d.MakeFolder(kCustomer, folder));
        });
        auto customer = std::make_shared<Customer>();
        customer->CustomerID()->SetValue(kCustomer);
        customer->UserID()->SetValue(userID);
        customer->FTPLocalPath()->SetValue(root);
        Globals::Customers()->SetBaseCustomer(customer);
    }

    void TearDown() override
    {
        WebServices::SetFileTransferService(nullptr);
        LocalServiceSuite<GlobalsFixture>::TearDown();
    }

    QString LocalPath(const QString& name) const { return dir.filePath(name); }

    // A local file of `size` random bytes.
    QString MakeFile(const QString& name, qint64 size)
    {
        const QString path = LocalPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        f.write(bytes);
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // An upload entry: the local file into the test's server folder.
    FileClassPtr UploadEntry(const QString& localPath, const QString& serverName = QString())
    {
        auto entry = std::make_shared<FileClass>();
        entry->LocalFileRef(localPath);
        entry->StrPath(folder + "\\" + (serverName.isEmpty() ? QFileInfo(localPath).fileName() : serverName));
        return entry;
    }

    // A download entry: the server file as the store lists it, written to localPath.
    FileClassPtr DownloadEntry(const QString& serverPath, const QString& localPath)
    {
        auto entry = std::make_shared<FileClass>();
        std::optional<FakeFile> file;
        local->WithData([&](FakeData& d) { file = d.Entry(kCustomer, serverPath); });
        entry->StrPath(serverPath);
        entry->Name()->SetValue(serverPath.section('\\', -1));
        entry->Size()->SetValue(file ? file->size : 0);
        entry->LocalFileRef(localPath);
        return entry;
    }

    // A run over the entries with the URLs the window builds.
    TransferStatusPtr MakeRun(TransferModule::enumTransferType type, const QList<FileClassPtr>& entries)
    {
        QList<TransferFilePtr> items;
        for (const FileClassPtr& e : entries) {
            const QString url =
                type == TransferModule::enumTransferType::Upload
                    ? TransferModule::UploadUrl(local->BaseUrl(), kCustomer, e->StrPath())
                    : TransferModule::DownloadUrl(local->BaseUrl(), userID, root, e->StrPath());
            items.append(std::make_shared<TransferFile>(e, url, type));
        }
        return std::make_shared<TransferStatus>(items, type);
    }

    TransferStatusPtr Run(TransferModule::enumTransferType type, const QList<FileClassPtr>& entries)
    {
        const TransferStatusPtr run = MakeRun(type, entries);
        TransferCURL engine(&display);
        engine.Transfer(run);
        return run;
    }

    // The bytes the service keeps for a file of its store.
    QByteArray Stored(const QString& serverPath)
    {
        std::optional<FakeFile> file;
        local->WithData([&](FakeData& d) { file = d.Entry(kCustomer, serverPath); });
        return file ? Read(local->Contents().StoredFile(file->fileID)) : QByteArray("(none)");
    }

    int Requests(const QString& path)
    {
        int n = 0;
        for (const FakeLogEntry& e : Service().Log())
            n += e.path == path;
        return n;
    }

    // Waits (pumping events) until the condition holds, at most 10 s.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition()) {
            if (waited.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }

    // Files beside the downloads other than the expected ones (left-over temporary files), once
    // the writing threads have done what was left to them.
    QStringList Entries() const
    {
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000));
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static inline const QString kCustomer = QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c");

    QTemporaryDir dir;
    QString root;
    QString userID;
    QString folder;
    RecordingDisplay display;
};
