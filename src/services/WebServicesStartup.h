#pragma once

#include <functional>
#include <memory>

class PingResult;
class QString;
class wsUserService;
class wsOrderService;
class wsFileTransferService;
class wsVersionService;

namespace WebServices {

// The four service objects of the process: none until INIT_WebServices has run.
std::shared_ptr<wsUserService> UserService();
std::shared_ptr<wsOrderService> OrderService();
std::shared_ptr<wsFileTransferService> FileTransferService();
std::shared_ptr<wsVersionService> VersionService();

// Replace the service objects (tests put in-memory fakes in place).
void SetUserService(std::shared_ptr<wsUserService> service);
void SetOrderService(std::shared_ptr<wsOrderService> service);
void SetFileTransferService(std::shared_ptr<wsFileTransferService> service);
void SetVersionService(std::shared_ptr<wsVersionService> service);

// Creates the service objects, sets the base URL, loads the proxy list and runs the
// connectivity check with its one retry through the proxy settings window.
bool INIT_WebServices();

// Pings the version and the file service. On failure shows one message naming what was
// recognised; with retry opens the proxy settings window and tests once more.
bool IsConnected(bool retry);

// The proxy settings window lives in the widget layer; it installs how the check opens it
// (modal on the live proxy list, returning once closed and saved).
void SetProxySettingsWindowOpener(std::function<void()> opener);

} // namespace WebServices
