#pragma once

#include "model/ModelTypes.h"
#include "model/ServerFileService.h"

#include <QList>
#include <QString>
#include <optional>

class PingResult;

// Client of the file service (FileServices.asmx). id is the customer whose file store is
// meant, path is relative to it with "\" between the parts. Failures never throw and show
// nothing. Operations are virtual so that tests can put an in-memory fake in place through
// WebServices::SetFileTransferService; the server file entity reaches the current one
// through ServerFileService.
class wsFileTransferService : public ServerFileService {
  public:
    bool CreateFolder(const QString& id, const QString& path) override;
    bool Delete(const QString& id, const QString& path) override;
    bool FileExists(const QString& id, const QString& path) override;
    // The same question with the call's outcome: nothing when the call failed, so that a
    // folder the service could not be asked about is not taken for a missing one.
    virtual std::optional<bool> FileExistsAnswer(const QString& id, const QString& path);
    // The entry of a "FileClass" reply; nullptr when the call fails or the entry's name
    // begins with ".".
    FileClassPtr GetFile(const QString& id, const QString& path) override;
    // Entries whose names begin with "." are left out.
    QList<FileClassPtr> GetFilesList(const QString& id, const QString& path) override;
    std::optional<QList<FileClassPtr>> GetFilesListAnswer(const QString& id, const QString& path) override;
    // Never fails as a call: the outcome travels in the result. The arguments are unused.
    virtual PingResult Ping(bool wait, const QString& url);
    virtual int PingWithHTTPCodeResult(bool wait, const QString& url);
    virtual bool Rename(const QString& id, const QString& path, const QString& newName);

    QString URL() const;

    CallOutcome LastOutcome() const override { return mLastReach; }

  private:
    CallOutcome mLastReach;
};
