#include "services/wsVersionService.h"

#if __has_include("services/PingResult.h")
#include "services/PingResult.h"
#define HAVE_PING_RESULT 1
#endif

bool wsVersionService::GetCurrentVersionOfApplication(const QString&) { return false; }
bool wsVersionService::GetMinVersion(const QString&) { return false; }
#ifdef HAVE_PING_RESULT
PingResult wsVersionService::Ping(bool, const QString&) { return PingResult(1, 0); }
#endif
QString wsVersionService::URL() { return {}; }
