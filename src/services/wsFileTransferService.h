#pragma once

#include "model/ModelTypes.h"
#include "model/ServerFileService.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class PingResult;
class SoapMethod_;

// Client of the file service (FileServices.asmx). id is the customer whose file store is
// meant, path is relative to it with "\" between the parts. Failures never throw and show
// nothing. Operations are virtual so that tests can put an in-memory fake in place through
// WebServices::SetFileTransferService; the server file entity reaches the current one
// through ServerFileService.
class wsFileTransferService : public ServerFileService {
  public:
    YesNoAnswer CreateFolder(const QString& id, const QString& path) override;
    YesNoAnswer Delete(const QString& id, const QString& path) override;
    YesNoAnswer FileExists(const QString& id, const QString& path) override;
    // The entry of a "FileClass" reply; a null one when the reply holds none or the entry's
    // name begins with "."; the failure when the call fails.
    LookupAnswer<FileClassPtr> GetFile(const QString& id, const QString& path) override;
    // Entries whose names begin with "." are left out; nothing when the call failed.
    std::optional<QList<FileClassPtr>> GetFilesList(const QString& id, const QString& path) override;
    // Never fails as a call: the outcome travels in the result. The arguments are unused.
    virtual PingResult Ping(bool wait, const QString& url);
    virtual int PingWithHTTPCodeResult(bool wait, const QString& url);
    YesNoAnswer Rename(const QString& id, const QString& path, const QString& newName) override;

    QString URL() const;

    CallOutcome LastOutcome() const override { return mLastReach; }

  private:
    YesNoAnswer YesNo(const char* action, const std::function<void(SoapMethod_&)>& params);

    CallOutcome mLastReach;
};
