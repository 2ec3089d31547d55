#pragma once

#include "common/CallOutcome.h"
#include "common/ServiceSlot.h"
#include "model/ModelTypes.h"

#include <QList>
#include <QString>
#include <optional>

// What the server file entity needs of the file service. The file service client
// implements it; start-up installs where the current one comes from
// (ServerFileService::Install). Calls are synchronous; failures give false, an empty list
// or nullptr.
class ServerFileService : public ServiceSlot<ServerFileService> {
  public:
    virtual ~ServerFileService() = default;

    virtual bool CreateFolder(const QString& id, const QString& path) = 0;
    virtual bool Delete(const QString& id, const QString& path) = 0;
    virtual bool FileExists(const QString& id, const QString& path) = 0;
    virtual FileClassPtr GetFile(const QString& id, const QString& path) = 0;
    virtual QList<FileClassPtr> GetFilesList(const QString& id, const QString& path) = 0;
    // The listing, or nothing when the call failed, so that a failure is not taken for an
    // empty folder. A service that cannot fail answers its GetFilesList.
    virtual std::optional<QList<FileClassPtr>> GetFilesListAnswer(const QString& id, const QString& path)
    {
        return GetFilesList(id, path);
    }
    // How the last call ended, so that the user is told its cause.
    virtual CallOutcome LastOutcome() const { return {}; }
};
