#pragma once

#include "common/Globals.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

// An in-memory file store in place of the file service client. Every listing gives
// new entries, as the real service does. Folders are listed by path (any case); entries
// can be shaped freely, hostile ones included. Records every call.
class FakeFileStore : public wsFileTransferService {
  public:
    struct Entry {
        QString name;
        QString path;
        bool directory = false;
        QString size;
        QString written;
        bool hidden = false;
        bool exists = true;
        bool readOnly = false;
        QString fileID = Globals::NewGuid();
    };

    // A plain entry of folder: path folder + "\" + name.
    Entry& Add(const QString& folder, const QString& name, bool directory = false, const QString& size = "10")
    {
        Entry e;
        e.name = name;
        e.path = folder + "\\" + name;
        e.directory = directory;
        e.size = size;
        e.written = QStringLiteral("20240315101500");
        auto& list = listings[folder.toLower()];
        list.append(e);
        return list.last();
    }
    Entry& AddEntry(const QString& folder, const Entry& e)
    {
        auto& list = listings[folder.toLower()];
        list.append(e);
        return list.last();
    }

    static FileClassPtr Make(const Entry& e)
    {
        auto f = std::make_shared<FileClass>();
        f->Name()->SetValue(e.name);
        f->StrPath(e.path);
        f->Directory(e.directory);
        f->Size()->SetValue(e.size);
        f->FindProperty("StrLastWriteTime")->SetValue(e.written);
        f->Hidden(e.hidden);
        f->FindProperty("StrExists")->SetValue(e.exists ? "t" : "f");
        f->ReadOnly(e.readOnly);
        f->FIleID()->SetValue(e.fileID);
        return f;
    }

    // With `fail`, every listing is empty; a folder in `failing` has no answer at all, as a
    // listing that failed.
    std::optional<QList<FileClassPtr>> GetFilesList(const QString& id, const QString& path) override
    {
        calls << "GetFilesList:" + path;
        ids << id;
        if (failing.contains(path.toLower()))
            return std::nullopt;
        if (onList)
            onList(path);
        if (fail)
            return QList<FileClassPtr>();
        QList<FileClassPtr> out;
        if (generate)
            return generate(path);
        for (const Entry& e : listings.value(path.toLower()))
            out.append(Make(e));
        return out;
    }
    LookupAnswer<FileClassPtr> GetFile(const QString& id, const QString& path) override
    {
        calls << "GetFile:" + path;
        ids << id;
        return LookupAnswer<FileClassPtr>::Answered(nullptr);
    }
    YesNoAnswer Delete(const QString& id, const QString& path) override
    {
        calls << "Delete:" + path;
        ids << id;
        return YesNoAnswer::Answered(deleteAnswer);
    }
    YesNoAnswer FileExists(const QString& id, const QString& path) override
    {
        calls << "FileExists:" + path;
        ids << id;
        return YesNoAnswer::Answered(false);
    }
    YesNoAnswer CreateFolder(const QString& id, const QString& path) override
    {
        calls << "CreateFolder:" + path;
        ids << id;
        return YesNoAnswer::Answered(false);
    }
    YesNoAnswer Rename(const QString& id, const QString& path, const QString& newName) override
    {
        calls << "Rename:" + path + ">" + newName;
        ids << id;
        return YesNoAnswer::Answered(false);
    }

    int Count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QHash<QString, QList<Entry>> listings; // lower-case folder path -> entries in order
    QStringList calls;
    QStringList ids;
    bool fail = false;
    QSet<QString> failing; // lower-case folder paths whose listing fails
    bool deleteAnswer = true;
    std::function<QList<FileClassPtr>(const QString&)> generate; // replaces the listings
    std::function<void(const QString&)> onList;                  // runs inside each listing call
};

// Installs a fake store as the file service, as start-up installs the client, and a base
// customer of its own for a test's lifetime.
struct InstalledFileStore {
    std::shared_ptr<FakeFileStore> store = std::make_shared<FakeFileStore>();
    QString customerID = Globals::NewGuid();
    InstalledFileStore()
    {
        WebServices::SetFileTransferService(store);
        auto customer = std::make_shared<Customer>();
        customer->CustomerID()->SetValue(customerID);
        Globals::Customers()->SetBaseCustomer(customer);
    }
    ~InstalledFileStore() { WebServices::SetFileTransferService(nullptr); }
    InstalledFileStore(const InstalledFileStore&) = delete;
    InstalledFileStore& operator=(const InstalledFileStore&) = delete;
};
