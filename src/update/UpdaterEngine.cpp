/*
 * Runs the update check, from the start-up call or a user's request to an offer window or a
 * message. Init fills the shared ModuleState, and SearchUpdate decides whether a fetch may start.
 * CURLSearchUpdate hands the transfer to the driver, whose later tick calls
 * CURLSearchUpdateFinished, and GotXML then compares the feed with this build. Settings are stored
 * under a key derived from the feed URL, so Init must come before any of them is read or written.
 * The functions at the end translate the system's proxy setting for the installer download.
 */
#include "update/UpdaterEngine.h"

#include "common/BuildInfo.h"
#include "common/MessageDialog.h"
#include "platform/SystemProxy.h"
#include "platform/UpdaterSettingsStore.h"
#include "services/WebServices.h"
#include "settings/Preferences.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "update/UpdateTransfer.h"
#include "update/UpdateTransferDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace UpdaterEngine {

namespace {

// Empty until SetOfferWindow is called, which is why GotXML tests it before the call. Reset leaves
// it in place.
std::function<void(const UpdateOffer&)>& OfferWindow()
{
    static std::function<void(const UpdateOffer&)> window;
    return window;
}

int& Stall()
{
    static int seconds = 60;
    return seconds;
}

// The digit runs of a version text, each without leading zeros ("" stands for 0), so
// that runs of any length compare as numbers: first by length, then digit by digit.
QList<QStringView> DigitRuns(const QString& text)
{
    // The runs are views into text, so the caller's string must outlive the list. "v1.02b" gives
    // "1" and "2", and a lone "0" gives an empty run.
    QList<QStringView> runs;
    qsizetype start = -1;
    // The extra step at i == size counts as a non-digit and closes a run that reaches the end of
    // the text.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
        if (digit && start < 0)
            start = i;
        if (!digit && start >= 0) {
            QStringView run = QStringView(text).mid(start, i - start);
            while (!run.isEmpty() && run.front() == QLatin1Char('0'))
                run = run.mid(1);
            runs.append(run);
            start = -1;
        }
    }
    return runs;
}

int CompareRuns(QStringView a, QStringView b)
{
    // Needs runs without leading zeros: only then does the longer one hold the larger number, as
    // with "10" against "9".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

void RemoveFirst(QString& text, const QString& part)
{
    const qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.remove(at, part.size());
}

} // namespace

ModuleState& State()
{
    static ModuleState state;
    return state;
}

void Reset()
{
    // Drops only this module's reference to a running feed transfer. The driver holds its own, so
    // the finished handler can still run afterwards.
    State() = ModuleState{};
    Stall() = 60;
}

QString kFailedToFindUpdate(const QString&)
{
    return QStringLiteral("An error occurred in retrieving update information. Please try again later.");
}

QString kLanguage(const QString&)
{
    return QStringLiteral("?");
}

QString kNoInternetConnection(const QString&)
{
    return QStringLiteral("No Internet connection available.");
}

QString kYouhavethecurrentversion(const QString&)
{
    return QStringLiteral("You have the current version of %.");
}

QString MakeRegkeyname(const QString& url)
{
    QString name = url;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QLatin1Char(':'));
    return name;
}

QString LoadPrefValue(const QString& name)
{
    return UpdaterSettingsStore::Instance().Load(State().regkeyname, name);
}

void SavePrefValue(const QString& name, const QString& value)
{
    UpdaterSettingsStore::Instance().Save(State().regkeyname, name, value);
}

bool automaticallyCheckForUpdates()
{
    // Only a stored "false" switches the check off; an empty or unknown value leaves it on.
    // SecondLaunchFlag works the other way round and needs an explicit "true".
    return LoadPrefValue(QStringLiteral("automaticallyChecksForUpdates"))
               .compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

bool SecondLaunchFlag()
{
    return LoadPrefValue(QStringLiteral("SecondLaunchFlag"))
               .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void SetSecondLaunchFlag(bool value)
{
    SavePrefValue(QStringLiteral("SecondLaunchFlag"),
                  value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString LastUpdateVersion()
{
    return LoadPrefValue(QStringLiteral("LastUpdateVersion"));
}

void SetLastUpdateVersion(const QString& value)
{
    SavePrefValue(QStringLiteral("LastUpdateVersion"), value);
}

QString LogFilePath()
{
    return Preferences::UserPreferencesFolder() + QStringLiteral("/Updater.log");
}

QString LogText(const QByteArray& trace)
{
    // Stateless decoding reports a sequence cut off at the end as an error too. The whole trace is
    // then read again as Latin-1, which maps every byte to a character and loses none.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(trace);
    if (utf8.hasError())
        text = QString::fromLatin1(trace);
    // Line ends are unified before the split so that each header stands on its own line; the
    // filter below looks only at how a line begins.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) {
        const QString l = line.trimmed();
        return l.startsWith(QLatin1String("authorization:"), Qt::CaseInsensitive) ||
               l.startsWith(QLatin1String("proxy-authorization:"), Qt::CaseInsensitive);
    });
#ifdef Q_OS_WIN
    return lines.join(QLatin1String("\r\n"));
#else
    return lines.join(QLatin1Char('\n'));
#endif
}

void WriteLog(const UpdateTransfer& transfer)
{
    // A read-only log keeps its content: the failure is only diagnostics.
    QDir().mkpath(Preferences::UserPreferencesFolder());
    QFile file(LogFilePath());
    // Created private: the trace names hosts and paths, and is never readable by others
    // for a moment either. One left from before is made private too.
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Truncating means the log holds the trace of one transfer, the last one written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, own))
        return;
    file.setPermissions(own);
    file.write(LogText(transfer.DebugTrace()).toUtf8());
    file.close();
}

// True when candidate is newer than reference. Only digit runs count, so 1.10 is newer than 1.9,
// and letters and separators have no effect.
bool VersionIsNewer(const QString& reference, const QString& candidate)
{
    QList<QStringView> a = DigitRuns(reference);
    QList<QStringView> b = DigitRuns(candidate);
    // Has to be taken before the padding below makes both lists equally long. It decides a tie:
    // against reference "1.2" the candidate "1.2.0" is newer, but not the other way round.
    const bool fewer = a.size() < b.size();
    while (a.size() < b.size())
        a.append(QStringView());
    while (b.size() < a.size())
        b.append(QStringView());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int c = CompareRuns(a[i], b[i]);
        if (c != 0)
            return c < 0;
    }
    return fewer;
}

QString FindDomainName(const QString& url)
{
    const qsizetype start = url.indexOf(QLatin1String("//"));
    if (start < 0)
        return {};
    const qsizetype end = url.indexOf(QLatin1Char('/'), start + 2);
    return end < 0 ? url.mid(start + 2) : url.mid(start + 2, end - start - 2);
}

QString AppNameFromExecutable(const QString& fileName)
{
    QString name = fileName;
    RemoveFirst(name, QStringLiteral(".exe"));
    RemoveFirst(name, QStringLiteral(".app"));
    RemoveFirst(name, QStringLiteral(".debug"));
    return name;
}

QString ShortVersion()
{
    return vt::BuildVersionString();
}

void Init(const QString& url, const QString& name)
{
    // The state is filled first because the flags below are read under regkeyname, and
    // SearchUpdate needs the URL and domain name.
    ModuleState& s = State();
    s.URL = url;
    s.regkeyname = MakeRegkeyname(url);
    s.domainName = FindDomainName(url);
    s.appname = name;
    if (s.appname.isEmpty())
        s.appname = AppNameFromExecutable(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The first launch for a feed URL makes no automatic check. It only stores the flag below,
    // which lets the next launch search.
    if (SecondLaunchFlag() && automaticallyCheckForUpdates())
        SearchUpdate(false);
    SetSecondLaunchFlag(true);
}

void CheckForUpdates()
{
    SearchUpdate(true);
}

void SearchUpdate(bool manually)
{
    // Happens before the early returns, so a request by hand clears the stored version even when
    // no fetch follows.
    if (manually)
        SetLastUpdateVersion(QString());
    // Before the start-up check has reached the service the engine has no feed to ask: that is
    // the cause, not the connection.
    if (State().URL.isEmpty()) {
        if (manually)
            MessageDialog::Inform(TextDictionary::ForDisplay(
                Globals::TextItems().GetText(QStringLiteral("MessageBox_UpdateCheckNotStarted"))));
        return;
    }
    // The running transfer is marked instead of starting a second one. CURLSearchUpdateFinished
    // reads Manually() only at the end, so a silent check then reports its outcome.
    if (const auto& running = State().CURLForSearchUpdate; running && !running->IsFinished()) {
        // One feed transfer at a time; a user asking meanwhile hears its outcome.
        if (manually)
            running->SetManually(true);
        return;
    }
    // Through a proxy the feed host may well not resolve here: the fetch itself tells.
    if (!WebServices::CurrentProxy() && !HasInternetConnection()) {
        if (manually)
            MessageDialog::Inform(kNoInternetConnection());
        return;
    }
    CURLSearchUpdate(manually);
}

bool HasInternetConnection()
{
    // The host alone: the domain text may carry a port or user part.
    const QString host = QUrl(QStringLiteral("https://") + State().domainName).host();
    if (host.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only a name lookup: nothing is connected, and the calling thread waits until the resolver
    // answers. toAce turns an international host name into the ASCII form that the resolver takes.
    const int rc = ::getaddrinfo(QUrl::toAce(host).constData(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    return rc == 0;
}

void CURLSearchUpdate(bool manually)
{
    auto transfer = std::make_shared<UpdateTransfer>(State().URL, kMaxPageBytes);
    transfer->SetManually(manually);
    transfer->SetFinishedHandler(&CURLSearchUpdateFinished);
    transfer->SetProxy(WebServices::CurrentProxy());
    CURLConfigure(*transfer);
    CURLRun(transfer);
    // Storing the transfer after CURLRun is in time, because the driver only queues it and calls
    // the finished handler from a later tick, even for a refused transfer.
    State().CURLForSearchUpdate = transfer;
}

// The fetch ends while the user may well be typing: what it tells opens without the keyboard.
void CURLSearchUpdateFinished(UpdateTransfer& transfer, int result)
{
    // After a Reset the state may hold another transfer or none, so only a matching one is
    // released. The object itself survives this, since the driver keeps a reference until the
    // handler returns.
    if (State().CURLForSearchUpdate.get() == &transfer)
        State().CURLForSearchUpdate.reset();
    const long status = transfer.ResponseCode();
    // Both tests are needed: a 404 page can end with CURLE_OK, yet UpdateTransfer keeps no body
    // for it, and a 200 reply cut off at the size cap ends with an error result.
    if (result == CURLE_OK && status == 200) {
        GotXML(transfer.Body(), transfer.Manually());
        return;
    }
    WriteLog(transfer);
    if (!transfer.Manually())
        return;
    if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY)
        MessageDialog::InformUnasked(kNoInternetConnection());
    else
        MessageDialog::InformUnasked(kFailedToFindUpdate());
}

void GotXML(const QByteArray& feed, bool manually)
{
    ModuleState& s = State();
    const UpdateFeedReading reading = UpdateFeed::Read(feed, ShortVersion(), kLanguage());
    s.FoundNewerVersion = reading.foundNewerVersion;
    s.FoundCurrentVersion = reading.foundCurrentVersion;
    s.FoundOlderVersion = reading.foundOlderVersion;
    if (!reading.wellFormed) {
        MessageDialog::InformUnasked(kFailedToFindUpdate());
        return;
    }
    if (reading.offer) {
        // Stored before the window opens, and also when no window has been set.
        SetLastUpdateVersion(reading.offer->version);
        if (OfferWindow())
            OfferWindow()(UpdateOffer{*reading.offer, s.appname});
        return;
    }
    if (!manually || s.FoundNewerVersion)
        return;
    // No item was newer here. Having seen the current version or just older ones counts as up to
    // date, while a feed without a usable item gets the failure text.
    if (s.FoundCurrentVersion || s.FoundOlderVersion) {
        QString text = kYouhavethecurrentversion();
        // The name takes the place of the "%" sign, so the text must contain one: "App" gives "You
        // have the current version of App."
        const qsizetype at = text.indexOf(QLatin1Char('%'));
        MessageDialog::InformUnasked(text.replace(at, 1, s.appname));
    } else {
        MessageDialog::InformUnasked(kFailedToFindUpdate());
    }
}

void CURLConfigure(UpdateTransfer& transfer)
{
    // Verbose output is on through the transfer's own trace collector.
    transfer.SetFollowRedirects(3);
    transfer.SetFreshConnect(true);
    transfer.SetConnectTimeout(10);
    // A stalled transfer would otherwise hang for ever.
    transfer.SetLowSpeedLimit(1, Stall());
}

void CURLRun(std::shared_ptr<UpdateTransfer> transfer)
{
    UpdateTransferDriver::Run(std::move(transfer));
}

int StallSeconds()
{
    return Stall();
}

void SetStallSeconds(int seconds)
{
    Stall() = seconds;
}

void SetSocketProxy(SocketProxy& holder)
{
    SetSocketProxyWindows(holder);
}

void SetSocketProxyWindows(SocketProxy& holder)
{
    const SystemProxySetting system = SystemProxy::Instance().Query();
    // Without a system proxy the holder keeps whatever it already contained.
    if (!system.inUse || system.proxyText.isEmpty())
        return;
    const QStringList parts = system.proxyText.split(QLatin1Char(' '));
    if (parts.size() == 1) {
        SetSocketProxyWindows(holder, system.proxyText);
        return;
    }
    // A list by protocol, such as "http=host:3128 https=other:3129": only the http entry is used,
    // here host and 3128. Entries without an equals sign are passed over, and a later http entry
    // overwrites an earlier one.
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (part.left(eq).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
            SetSocketProxyWindows(holder, part.mid(eq + 1));
    }
}

void SetSocketProxyWindows(SocketProxy& holder, const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    // value() gives an empty string for a missing field, so text without a colon is a host with no
    // port.
    const QString host = fields.value(0);
    int port = 0;
    for (const QChar ch : fields.value(1).trimmed()) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9') || port > 99999)
            break;
        port = port * 10 + (ch.unicode() - '0');
    }
    // Host and port are stored independently: a missing or zero port leaves the holder's earlier
    // port standing.
    if (!host.isEmpty())
        holder.HTTPProxyAddress = host;
    if (port >= 1)
        holder.HTTPProxyPort = port;
}

std::optional<CurlProxy> InstallerProxy(const SocketProxy& holder)
{
    // The address alone decides whether there is a proxy; a port without an address is ignored,
    // and an address without a port gets the default one.
    if (holder.HTTPProxyAddress.isEmpty())
        return std::nullopt;
    CurlProxy proxy;
    proxy.host = holder.HTTPProxyAddress;
    proxy.port = holder.HTTPProxyPort > 0 ? holder.HTTPProxyPort : kProxyPortWhenNoneGiven;
    return proxy;
}

void SetOfferWindow(std::function<void(const UpdateOffer&)> window)
{
    OfferWindow() = std::move(window);
}

} // namespace UpdaterEngine
