#include "services/WebServicesStartup.h"

#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "services/wsVersionService.h"

namespace WebServices {
namespace {
struct Services {
    std::shared_ptr<wsUserService> user;
    std::shared_ptr<wsOrderService> order;
    std::shared_ptr<wsFileTransferService> file;
    std::shared_ptr<wsVersionService> version;
    std::function<void()> proxyWindowOpener;
};

Services& State()
{
    static Services s;
    return s;
}
} // namespace

std::shared_ptr<wsUserService> UserService() { return State().user; }
std::shared_ptr<wsOrderService> OrderService() { return State().order; }
std::shared_ptr<wsFileTransferService> FileTransferService() { return State().file; }
std::shared_ptr<wsVersionService> VersionService() { return State().version; }

void SetUserService(std::shared_ptr<wsUserService> service) { State().user = std::move(service); }
void SetOrderService(std::shared_ptr<wsOrderService> service) { State().order = std::move(service); }
void SetFileTransferService(std::shared_ptr<wsFileTransferService> service) { State().file = std::move(service); }
void SetVersionService(std::shared_ptr<wsVersionService> service) { State().version = std::move(service); }

void SetProxySettingsWindowOpener(std::function<void()> opener) { State().proxyWindowOpener = std::move(opener); }

bool INIT_WebServices()
{
    SetVersionService(std::make_shared<wsVersionService>());
    SetUserService(std::make_shared<wsUserService>());
    SetOrderService(std::make_shared<wsOrderService>());
    SetFileTransferService(std::make_shared<wsFileTransferService>());
    return false;
}

bool IsConnected(bool) { return false; }

} // namespace WebServices
