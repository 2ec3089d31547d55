#include "services/WebServicesStartup.h"

#include "common/MessageDialog.h"
#include "services/PingResult.h"
#include "services/WebServices.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "services/wsVersionService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QStringList>
#include <QUrl>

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

// libcurl result codes the check explains to the user.
constexpr qint64 kCouldntResolveHost = 6;
constexpr qint64 kCouldntConnect = 7;
constexpr qint64 kOperationTimedOut = 28;
constexpr qint64 kPeerFailedVerification = 60;
constexpr qint64 kProxyAuthenticationRequired = 407;

const QString kLineEnd = QStringLiteral("\r\n");

bool CertificateNotTrusted(const PingResult& ping)
{
    return ping.PerformCode() == kPeerFailedVerification;
}

// The host as the user knows it: its name, without scheme, port or path.
QString HostName(const QString& address)
{
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

// A line of the program's own in the user's language, naming the host.
QString HostLine(const char* key, const QString& address)
{
    return Globals::TextItems().GetText(QLatin1String(key)).arg(HostName(address)) + kLineEnd;
}

// The host's certificate is not trusted: no proxy setting changes that, so the line says it
// plainly, once per host (the update host and the service host may be one).
QString CertificateLines(const PingResult& v, const PingResult& f)
{
    QStringList hosts;
    QString text;
    const std::pair<const PingResult*, QString> pings[] = {{&v, UpdateHostAddress()},
                                                           {&f, ServiceHostAddress()}};
    for (const auto& [ping, address] : pings) {
        if (!CertificateNotTrusted(*ping) || hosts.contains(HostName(address)))
            continue;
        hosts << HostName(address);
        text += HostLine("MessageBox_CertificateNotTrusted", address);
    }
    return text;
}

QString FailureText(const PingResult& v, const PingResult& f)
{
    const QString updateHost = UpdateHostAddress();
    const QString serviceHost = ServiceHostAddress();
    QString text = CertificateLines(v, f);
    if (v.PerformCode() == kCouldntResolveHost)
        text += "Error: Could not resolve host '" + updateHost + "'" + kLineEnd;
    if (f.PerformCode() == kCouldntResolveHost)
        text += "Error: Could not resolve host '" + serviceHost + "'" + kLineEnd;
    if (v.PerformCode() == kCouldntConnect)
        text += "Error: Could not connect host '" + updateHost + "'" + kLineEnd;
    if (f.PerformCode() == kCouldntConnect)
        text += "Error: Could not connect host '" + serviceHost + "'" + kLineEnd;
    if (v.PerformCode() == kOperationTimedOut)
        text += "Error: the timeout time was reached on '" + updateHost + "'" + kLineEnd;
    if (f.PerformCode() == kOperationTimedOut)
        text += "Error: the timeout time was reached on '" + serviceHost + "'" + kLineEnd;
    if (v.HttpStatusCode() == kProxyAuthenticationRequired ||
        f.HttpStatusCode() == kProxyAuthenticationRequired)
        text += "Error: Proxy Authentication Required. " + kLineEnd +
                "Please use the login information for the proxy. If you don't know it, contact your network "
                "administrator.";
    return text;
}

// The last word before the program ends: names the first service that was not reached,
// also when the cause is none of the explained ones.
QString UnexplainedText(const PingResult& v, const PingResult& f)
{
    const bool versionFailed = v.Status() != PingResult::enumPingResutStatus::Reached;
    const PingResult& failed = versionFailed ? v : f;
    const QString host = versionFailed ? UpdateHostAddress() : ServiceHostAddress();
    return QStringLiteral("Error: '%1' could not be reached (libcurl code %2, HTTP status %3)")
        .arg(host)
        .arg(failed.PerformCode())
        .arg(failed.HttpStatusCode());
}

bool Check(bool retry, bool lastChance)
{
    // The check may run from the proxy window before the start-up made the clients; they
    // hold no state, so plain ones serve.
    auto version = State().version ? State().version : std::make_shared<wsVersionService>();
    auto file = State().file ? State().file : std::make_shared<wsFileTransferService>();

    const PingResult v = version->Ping(true, version->URL());
    const PingResult f = file->Ping(true, WebServiceBaseURL() + QStringLiteral("FileServices.asmx"));
    if (v.Status() == PingResult::enumPingResutStatus::Reached &&
        f.Status() == PingResult::enumPingResutStatus::Reached)
        return true;

    QString text = FailureText(v, f);
    if (text.isEmpty() && lastChance)
        text = UnexplainedText(v, f);
    if (!text.isEmpty())
        MessageDialog::Inform(text, MessageBoxRequest::Icon::Warning);
    // The proxy settings cannot make a certificate trusted: the window would only mislead.
    const bool onlyCertificates =
        (v.Status() == PingResult::enumPingResutStatus::Reached || CertificateNotTrusted(v)) &&
        (f.Status() == PingResult::enumPingResutStatus::Reached || CertificateNotTrusted(f));
    if (!retry || onlyCertificates)
        return false;

    if (const auto opener = State().proxyWindowOpener)
        opener();
    return Check(false, true);
}

} // namespace

QString ServiceNotReachedText(const PingResult& failed)
{
    // Something answered, yet not with the service's answer (a login page of a network, a
    // server's error page sent as success): it was reached, and what came back is unreadable.
    if (failed.PerformCode() == 0 && failed.HttpStatusCode() >= 200 && failed.HttpStatusCode() < 300)
        return HostLine("MessageBox_AnswerNotRead", ServiceHostAddress());
    const PingResult reached(0, 200);
    const QString text = FailureText(reached, failed);
    return text.isEmpty() ? UnexplainedText(reached, failed) : text;
}

std::shared_ptr<wsUserService> UserService()
{
    return State().user;
}
std::shared_ptr<wsOrderService> OrderService()
{
    return State().order;
}
std::shared_ptr<wsFileTransferService> FileTransferService()
{
    return State().file;
}
std::shared_ptr<wsVersionService> VersionService()
{
    return State().version;
}

void SetUserService(std::shared_ptr<wsUserService> service)
{
    State().user = std::move(service);
}
void SetOrderService(std::shared_ptr<wsOrderService> service)
{
    State().order = std::move(service);
}
void SetFileTransferService(std::shared_ptr<wsFileTransferService> service)
{
    State().file = std::move(service);
}
void SetVersionService(std::shared_ptr<wsVersionService> service)
{
    State().version = std::move(service);
}

void SetProxySettingsWindowOpener(std::function<void()> opener)
{
    State().proxyWindowOpener = std::move(opener);
}

bool INIT_WebServices()
{
    SetVersionService(std::make_shared<wsVersionService>());
    SetUserService(std::make_shared<wsUserService>());
    SetOrderService(std::make_shared<wsOrderService>());
    SetFileTransferService(std::make_shared<wsFileTransferService>());
    SetWebServiceBaseURL(ServiceHostAddress());
    LoadProxySettings();
    return IsConnected(true);
}

bool IsConnected(bool retry)
{
    return Check(retry, false);
}

} // namespace WebServices
