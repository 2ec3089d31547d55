#pragma once

#include "common/CallOutcome.h"
#include "common/LookupAnswer.h"
#include "common/ServiceSlot.h"
#include "common/YesNoAnswer.h"
#include "model/ModelTypes.h"

#include <QList>
#include <QString>
#include <optional>

// What the server file entity needs of the file service. The file service client
// implements it; start-up installs where the current one comes from
// (ServerFileService::Install). Calls are synchronous. A yes-or-no call answers yes, no or
// its failure, so that a call that failed is never taken for "no"; a listing that failed is
// nothing, never an empty folder; a read of one entry answers the entry, none, or its failure.
class ServerFileService : public ServiceSlot<ServerFileService> {
  public:
    virtual ~ServerFileService() = default;

    virtual YesNoAnswer CreateFolder(const QString& id, const QString& path) = 0;
    virtual YesNoAnswer Delete(const QString& id, const QString& path) = 0;
    virtual YesNoAnswer FileExists(const QString& id, const QString& path) = 0;
    // The entry; a null one when the service answered with none that is shown.
    virtual LookupAnswer<FileClassPtr> GetFile(const QString& id, const QString& path) = 0;
    virtual std::optional<QList<FileClassPtr>> GetFilesList(const QString& id, const QString& path) = 0;
    virtual YesNoAnswer Rename(const QString& id, const QString& path, const QString& newName) = 0;
    // How the last call ended, so that the user is told its cause.
    virtual CallOutcome LastOutcome() const { return {}; }
};
