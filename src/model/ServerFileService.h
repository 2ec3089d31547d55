#pragma once

#include "model/ModelTypes.h"

#include <QList>
#include <QString>
#include <memory>

// What the server file entity needs of the file service. The service client implements it;
// start-up installs that client here (WebServices::SetFileTransferService), tests install
// in-memory stores. Calls are synchronous; failures give False, an empty list or nullptr.
class ServerFileService {
  public:
    virtual ~ServerFileService() = default;

    virtual bool CreateFolder(const QString& id, const QString& path) = 0;
    virtual bool Delete(const QString& id, const QString& path) = 0;
    virtual bool FileExists(const QString& id, const QString& path) = 0;
    virtual FileClassPtr GetFile(const QString& id, const QString& path) = 0;
    virtual QList<FileClassPtr> GetFilesList(const QString& id, const QString& path) = 0;

    // The installed service; nullptr before start-up has installed one.
    static std::shared_ptr<ServerFileService> Installed();
    static void Install(std::shared_ptr<ServerFileService> service);
};
