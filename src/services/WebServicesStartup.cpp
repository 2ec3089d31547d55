#include "services/WebServicesStartup.h"

#include "common/FailureMessage.h"
#include "common/MessageDialog.h"
#include "services/PingResult.h"
#include "services/WebServices.h"
#include "services/wsCall.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "services/wsVersionService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace WebServices {
namespace {

struct Services {
    std::shared_ptr<wsUserService> user;
    std::shared_ptr<wsOrderService> order;
    std::shared_ptr<wsFileTransferService> file;
    std::shared_ptr<wsVersionService> version;
    std::function<void()> proxyWindowOpener;
};

Services& ServicesState()
{
    static Services s;
    return s;
}

const QString kLineEnd = QStringLiteral("\r\n");

bool CertificateNotTrusted(const PingResult& ping)
{
    return ping.PerformCode() == CallOutcome::kPeerFailedVerification;
}

// A line of the program's own in the user's language, naming the host.
QString HostLine(const char* key, const QString& address)
{
    return Globals::TextItems().GetText(QLatin1String(key)).arg(FailureMessage::HostName(address)) + kLineEnd;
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
        if (!CertificateNotTrusted(*ping) || hosts.contains(FailureMessage::HostName(address)))
            continue;
        hosts << FailureMessage::HostName(address);
        text += HostLine("MessageBox_CertificateNotTrusted", address);
    }
    return text;
}

// How a ping ended, as the words of the one place take it.
CallOutcome PingOutcome(const PingResult& ping, const QString& address)
{
    CallOutcome outcome;
    outcome.kind = ping.Kind();
    outcome.curlCode = ping.PerformCode();
    outcome.httpStatus = ping.HttpStatusCode();
    outcome.address = address;
    outcome.proxy = wsCall::ProxyName();
    return outcome;
}

// The host took the connection: it answered with an error page, or broke off a connection it
// had taken (directly, or through a tunnel that the proxy had opened). No proxy setting is the
// remedy for either.
bool HostAnswered(const CallOutcome& outcome)
{
    if (outcome.kind == CallOutcome::Kind::Error || outcome.kind == CallOutcome::Kind::Unreadable)
        return true;
    if (outcome.kind != CallOutcome::Kind::NotReached)
        return false;
    switch (outcome.curlCode) {
    case CallOutcome::kPartialFile:
    case CallOutcome::kGotNothing:
    case CallOutcome::kSendError:
    case CallOutcome::kRecvError:
        return outcome.proxy.isEmpty() || outcome.httpStatus == 200;
    default:
        return false;
    }
}

// The connection itself failed (the host's or the proxy's): the proxy settings may mend it.
bool ConnectionFailed(const CallOutcome& outcome)
{
    return outcome.kind == CallOutcome::Kind::NotReached &&
           outcome.curlCode != CallOutcome::kPeerFailedVerification && !HostAnswered(outcome);
}

// Host and port of an address: the update host and the service host may be one.
QString HostKey(const QString& address)
{
    const QUrl url(address);
    return url.host().isEmpty() ? address : url.host() + ':' + QString::number(url.port(443));
}

QString FailureText(const PingResult& v, const PingResult& f, const CallOutcome (&outcomes)[2])
{
    QString text = CertificateLines(v, f);
    // One line per host and cause; a proxy that is down is named once, in place of the hosts.
    QStringList told;
    for (const qint64 code :
         {CallOutcome::kCouldntResolveHost, CallOutcome::kCouldntConnect, CallOutcome::kOperationTimedOut}) {
        for (const CallOutcome& outcome : outcomes) {
            const bool proxyDown = outcome.ProxyDown();
            if (proxyDown ? code != CallOutcome::kCouldntConnect : outcome.curlCode != code)
                continue;
            const QString line = FailureMessage::Cause(outcome);
            const QString key = proxyDown ? line : HostKey(outcome.address) + ' ' + QString::number(code);
            if (told.contains(key))
                continue;
            told << key;
            text += line + kLineEnd;
        }
    }
    // A host that answered with an error or broke off: its cause, once (the line names the host).
    for (const CallOutcome& outcome : outcomes) {
        const QString line = HostAnswered(outcome) ? FailureMessage::Cause(outcome) : QString();
        if (line.isEmpty() || told.contains(line))
            continue;
        told << line;
        text += line + kLineEnd;
    }
    if (v.HttpStatusCode() == CallOutcome::kProxyAuthenticationRequired ||
        f.HttpStatusCode() == CallOutcome::kProxyAuthenticationRequired)
        text += Globals::TextItems().GetText(QStringLiteral("MessageBox_ProxyAuthenticationRequired"));
    return text;
}

// The last word before the program ends: names the first service that was not reached,
// also when the cause is none of the explained ones.
QString UnexplainedText(const CallOutcome (&outcomes)[2])
{
    for (const CallOutcome& outcome : outcomes)
        if (outcome.Failed())
            return FailureMessage::Cause(outcome);
    return {};
}

bool Check(bool retry, bool lastChance)
{
    // The check may run from the proxy window before the start-up made the clients; they
    // hold no state, so plain ones serve.
    auto version = ServicesState().version ? ServicesState().version : std::make_shared<wsVersionService>();
    auto file = ServicesState().file ? ServicesState().file : std::make_shared<wsFileTransferService>();

    const PingResult v = version->Ping(true, version->URL());
    const PingResult f = file->Ping(true, WebServiceBaseURL() + QStringLiteral("FileServices.asmx"));
    if (v.Status() == PingResult::enumPingResutStatus::Reached &&
        f.Status() == PingResult::enumPingResutStatus::Reached)
        return true;

    const CallOutcome outcomes[2] = {PingOutcome(v, UpdateHostAddress()),
                                     PingOutcome(f, ServiceHostAddress())};
    QString text = FailureText(v, f, outcomes);
    if (text.isEmpty() && lastChance)
        text = UnexplainedText(outcomes);
    if (!text.isEmpty())
        MessageDialog::Inform(text, MessageBoxRequest::Icon::Warning);
    // The proxy settings are the remedy only where a connection failed: they cannot make a
    // certificate trusted, nor mend a service that answered with an error; the window would
    // only mislead.
    if (!retry || std::none_of(std::begin(outcomes), std::end(outcomes), &ConnectionFailed))
        return false;

    if (const auto opener = ServicesState().proxyWindowOpener)
        opener();
    return Check(false, true);
}

} // namespace

std::shared_ptr<wsUserService> UserService()
{
    return ServicesState().user;
}
std::shared_ptr<wsOrderService> OrderService()
{
    return ServicesState().order;
}
std::shared_ptr<wsFileTransferService> FileTransferService()
{
    return ServicesState().file;
}
std::shared_ptr<wsVersionService> VersionService()
{
    return ServicesState().version;
}

void SetUserService(std::shared_ptr<wsUserService> service)
{
    ServicesState().user = std::move(service);
}
void SetOrderService(std::shared_ptr<wsOrderService> service)
{
    ServicesState().order = std::move(service);
}
void SetFileTransferService(std::shared_ptr<wsFileTransferService> service)
{
    ServicesState().file = std::move(service);
}
void SetVersionService(std::shared_ptr<wsVersionService> service)
{
    ServicesState().version = std::move(service);
}

void SetProxySettingsWindowOpener(std::function<void()> opener)
{
    ServicesState().proxyWindowOpener = std::move(opener);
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
