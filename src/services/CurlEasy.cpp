#include "services/CurlEasy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system CA bundle followed by the development CA file, cached until the file changes.
// Built as a blob so that the system store keeps working beside the extra CA.
class CaBundle {
public:
    const QByteArray& For(const QString& extraFile, const QString& systemFile)
    {
        const QFileInfo info(extraFile);
        const QString key = extraFile + '|' + systemFile + '|' +
                            QString::number(info.lastModified().toMSecsSinceEpoch()) + '|' +
                            QString::number(info.size());
        if (key != mKey) {
            mKey = key;
            mBundle.clear();
            QFile system(systemFile);
            if (!systemFile.isEmpty() && system.open(QIODevice::ReadOnly))
                mBundle = system.readAll();
            QFile extra(extraFile);
            if (extra.open(QIODevice::ReadOnly))
                mBundle += '\n' + extra.readAll() + '\n';
        }
        return mBundle;
    }

private:
    QString mKey;
    QByteArray mBundle;
};

void ApplyCertificateAuthorities(CURL* handle)
{
    const QString extra = qEnvironmentVariable("VANTOREL_CA_FILE");
    if (extra.isEmpty())
        return; // libcurl's default: the system store
    char* systemFile = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemFile);
    static CaBundle bundle;
    const QByteArray& pem = bundle.For(extra, systemFile ? QString::fromLocal8Bit(systemFile) : QString());
    curl_blob blob{const_cast<char*>(pem.constData()), static_cast<size_t>(pem.size()),
                   CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
}

// RAII for the private multi handle of one Perform.
class MultiTransfer {
public:
    explicit MultiTransfer(CURL* easy) : mEasy(easy), mMulti(curl_multi_init())
    {
        if (mMulti)
            curl_multi_add_handle(mMulti, mEasy);
    }
    ~MultiTransfer()
    {
        if (mMulti) {
            curl_multi_remove_handle(mMulti, mEasy);
            curl_multi_cleanup(mMulti);
        }
    }
    MultiTransfer(const MultiTransfer&) = delete;
    MultiTransfer& operator=(const MultiTransfer&) = delete;

    CURLcode Run()
    {
        if (!mMulti)
            return CURLE_OUT_OF_MEMORY;
        QElapsedTimer sincePump;
        sincePump.start();
        for (;;) {
            int running = 0;
            if (curl_multi_perform(mMulti, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(mMulti, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == mEasy)
                    return msg->data.result;
            if (running == 0)
                return CURLE_FAILED_INIT; // finished without a message: should not happen
            int fds = 0;
            curl_multi_poll(mMulti, nullptr, 0, CurlEasy::kPollSliceMs, &fds);
            // Keep the GUI alive; on a busy transfer not more often than every few ms.
            if (fds == 0 || sincePump.elapsed() >= 5) {
                if (QCoreApplication::instance())
                    QCoreApplication::processEvents();
                sincePump.restart();
            }
        }
    }

private:
    CURL* mEasy;
    CURLM* mMulti;
};

} // namespace

CurlEasy::CurlEasy()
{
    GlobalInit();
    mHandle = curl_easy_init();
}

CurlEasy::~CurlEasy()
{
    if (mHandle)
        curl_easy_cleanup(mHandle);
    curl_slist_free_all(mHeaders);
}

void CurlEasy::SetUrl(const QString& url)
{
    curl_easy_setopt(mHandle, CURLOPT_URL, url.toUtf8().constData());
}

void CurlEasy::SetHeaders(const QStringList& lines)
{
    curl_slist_free_all(mHeaders);
    mHeaders = nullptr;
    for (const QString& line : lines)
        mHeaders = curl_slist_append(mHeaders, line.toUtf8().constData());
    curl_easy_setopt(mHandle, CURLOPT_HTTPHEADER, mHeaders);
}

void CurlEasy::SetPostBody(const QByteArray& body)
{
    mPostBody = body;
    mHasPostBody = true;
    curl_easy_setopt(mHandle, CURLOPT_POST, 1L);
    curl_easy_setopt(mHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mPostBody.size()));
    curl_easy_setopt(mHandle, CURLOPT_POSTFIELDS, mPostBody.constData());
}

void CurlEasy::SetTimeout(int seconds)
{
    curl_easy_setopt(mHandle, CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

void CurlEasy::SetConnectTimeout(int seconds)
{
    curl_easy_setopt(mHandle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
}

void CurlEasy::SetFollowRedirects(int maxRedirects)
{
    mFollowRedirects = qBound(0, maxRedirects, kMaxRedirects);
}

void CurlEasy::SetProxy(const std::optional<CurlProxy>& proxy)
{
    mProxy = proxy;
}

void CurlEasy::SetWriteFunction(WriteFunction write)
{
    mWrite = std::move(write);
}

void CurlEasy::SetProgressFunction(ProgressFunction progress)
{
    mProgress = std::move(progress);
}

void CurlEasy::ApplyRules()
{
    CURL* h = mHandle;
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    ApplyCertificateAuthorities(h);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, mFollowRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(mFollowRedirects));

    if (mProxy && !mProxy->host.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, mProxy->host.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(mProxy->port));
        if (mProxy->useCredentials) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, mProxy->userName.toUtf8().constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, mProxy->password.toUtf8().constData());
        } else {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
        }
    } else {
        // An empty text also keeps libcurl from taking a proxy from the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
    }

    mErrorBuffer[0] = '\0';
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, mErrorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlEasy::WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlEasy::HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlEasy::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
}

CURLcode CurlEasy::Perform()
{
    mBody.clear();
    mHeaderText.clear();
    mFinalHeaders.clear();
    if (!mHandle)
        return mLastResult = CURLE_FAILED_INIT;
    ApplyRules();
    MultiTransfer transfer(mHandle);
    mLastResult = transfer.Run();
    return mLastResult;
}

QString CurlEasy::ErrorText() const
{
    if (mErrorBuffer[0])
        return QString::fromUtf8(mErrorBuffer);
    return mLastResult == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(mLastResult));
}

long CurlEasy::ResponseCode() const
{
    long code = 0;
    curl_easy_getinfo(mHandle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

long CurlEasy::ConnectCode() const
{
    long code = 0;
    curl_easy_getinfo(mHandle, CURLINFO_HTTP_CONNECTCODE, &code);
    return code;
}

QString CurlEasy::RedirectUrl() const
{
    char* url = nullptr;
    curl_easy_getinfo(mHandle, CURLINFO_REDIRECT_URL, &url);
    return url ? QString::fromUtf8(url) : QString();
}

QString CurlEasy::EffectiveUrl() const
{
    char* url = nullptr;
    curl_easy_getinfo(mHandle, CURLINFO_EFFECTIVE_URL, &url);
    return url ? QString::fromUtf8(url) : QString();
}

QByteArray CurlEasy::ResponseHeader(const QByteArray& name) const
{
    for (const auto& [key, value] : mFinalHeaders)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool CurlEasy::IsAllowedUrl(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty();
}

bool CurlEasy::OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal,
                          qint64 uploaded)
{
    return mProgress && mProgress(downloadTotal, downloaded, uploadTotal, uploaded);
}

size_t CurlEasy::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    const size_t bytes = size * count;
    if (easy->mWrite)
        return easy->mWrite(data, bytes) ? bytes : 0;
    easy->mBody.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t CurlEasy::HeaderCallback(char* data, size_t size, size_t count, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    const size_t bytes = size * count;
    const QByteArray line(data, static_cast<qsizetype>(bytes));
    easy->mHeaderText += line;
    if (line.startsWith("HTTP/")) {
        easy->mFinalHeaders.clear(); // a new response begins (proxy answer, redirect, 100)
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            easy->mFinalHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return bytes;
}

int CurlEasy::ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                               curl_off_t ulNow)
{
    auto* easy = static_cast<CurlEasy*>(self);
    return easy->OnProgress(dlTotal, dlNow, ulTotal, ulNow) ? 1 : 0;
}
