#include "services/wsFileTransferService.h"

#if __has_include("services/PingResult.h")
#include "services/PingResult.h"
#define HAVE_PING_RESULT 1
#endif

bool wsFileTransferService::CreateFolder(const QString&, const QString&) { return false; }
bool wsFileTransferService::Delete(const QString&, const QString&) { return false; }
bool wsFileTransferService::FileExists(const QString&, const QString&) { return false; }
FileClassPtr wsFileTransferService::GetFile(const QString&, const QString&) { return nullptr; }
QList<FileClassPtr> wsFileTransferService::GetFilesList(const QString&, const QString&) { return {}; }
#ifdef HAVE_PING_RESULT
PingResult wsFileTransferService::Ping(bool, const QString&) { return PingResult(1, 0); }
#endif
int wsFileTransferService::PingWithHTTPCodeResult(bool, const QString&) { return 0; }
bool wsFileTransferService::Rename(const QString&, const QString&, const QString&) { return false; }
QString wsFileTransferService::URL() const { return {}; }
