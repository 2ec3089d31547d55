#pragma once

#include "model/ModelTypes.h"

#include <QList>
#include <QString>

class PingResult;

// Client of the file service (FileServices.asmx). id is the customer whose file store is
// meant, path is relative to it with "\" between the parts. Failures never throw and show
// nothing. Operations are virtual so that tests can put an in-memory fake in place through
// WebServices::SetFileTransferService.
class wsFileTransferService {
  public:
    virtual ~wsFileTransferService() = default;

    virtual bool CreateFolder(const QString& id, const QString& path);
    virtual bool Delete(const QString& id, const QString& path);
    virtual bool FileExists(const QString& id, const QString& path);
    // Entries are the factory's entities of "FileClass" elements (the server file entity).
    // nullptr when the call fails or the entry's name begins with ".".
    virtual AbstractObjectPtr GetFile(const QString& id, const QString& path);
    // Entries whose names begin with "." are left out.
    virtual QList<AbstractObjectPtr> GetFilesList(const QString& id, const QString& path);
    // Never fails as a call: the outcome travels in the result. The arguments are unused.
    virtual PingResult Ping(bool wait, const QString& url);
    virtual int PingWithHTTPCodeResult(bool wait, const QString& url);
    virtual bool Rename(const QString& id, const QString& path, const QString& newName);

    QString URL() const;
};
