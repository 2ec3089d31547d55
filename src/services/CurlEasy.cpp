#include "services/CurlEasy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where libcurl looks for the system's CAs when left alone.
struct SystemCaLocations {
    QString file;
    QString directory;
};

const SystemCaLocations& SystemCas()
{
    static const SystemCaLocations locations = [] {
        SystemCaLocations l;
        CURL* h = curl_easy_init();
        char* file = nullptr;
        char* dir = nullptr;
        curl_easy_getinfo(h, CURLINFO_CAINFO, &file);
        curl_easy_getinfo(h, CURLINFO_CAPATH, &dir);
        l.file = file ? QString::fromLocal8Bit(file) : QString();
        l.directory = dir ? QString::fromLocal8Bit(dir) : QString();
        curl_easy_cleanup(h);
        return l;
    }();
    return locations;
}

// The development CA file as a hashed certificate folder of our own, rebuilt when the file's
// content changes. A hashed folder is read lazily by OpenSSL: a handshake loads only the CAs it needs,
// where a bundle file is parsed whole on every connection.
class DevelopmentCaFolder {
  public:
    QString For(const QString& caFile)
    {
        QFile file(caFile);
        const QByteArray pem = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (mFolder && caFile == mFile && pem == mPem)
            return mFolder->path();
        mFile = caFile;
        mPem = pem;
        mFolder = std::make_unique<QTemporaryDir>();
        if (!mFolder->isValid()) {
            mFolder.reset();
            return {};
        }
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        QHash<QString, int> used;
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            const unsigned long hash =
                X509_NAME_hash_ex(X509_get_subject_name(cert), nullptr, nullptr, nullptr);
            const QString base = QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
            const int n = used[base]++;
            BIO* out = BIO_new(BIO_s_mem());
            PEM_write_bio_X509(out, cert);
            char* data = nullptr;
            const long len = BIO_get_mem_data(out, &data);
            QFile target(mFolder->filePath(base + '.' + QString::number(n)));
            if (target.open(QIODevice::WriteOnly))
                target.write(data, len);
            BIO_free(out);
            X509_free(cert);
        }
        BIO_free(bio);
        return mFolder->path();
    }

  private:
    QString mFile;
    QByteArray mPem;
    std::unique_ptr<QTemporaryDir> mFolder;
};

// The system CA store, plus the CAs of VANTOREL_CA_FILE when that development setting is set.
void ApplyCertificateAuthorities(CURL* handle)
{
    static std::mutex mutex; // transfers off the GUI thread share the cached CA data
    const std::lock_guard lock(mutex);
    const SystemCaLocations& system = SystemCas();
    const QString extra = qEnvironmentVariable("VANTOREL_CA_FILE");
    if (system.directory.isEmpty() || !QFileInfo(system.directory).isDir()) {
        // No hashed system folder: libcurl's bundle, with the development CAs appended.
        if (extra.isEmpty())
            return;
        static QByteArray bundle;
        static QByteArray extraPem;
        QFile extraFile(extra);
        const QByteArray pem = extraFile.open(QIODevice::ReadOnly) ? extraFile.readAll() : QByteArray();
        if (bundle.isEmpty() || pem != extraPem) {
            extraPem = pem;
            bundle.clear();
            QFile systemFile(system.file);
            if (!system.file.isEmpty() && systemFile.open(QIODevice::ReadOnly))
                bundle = systemFile.readAll();
            bundle += '\n' + pem + '\n';
        }
        curl_blob blob{const_cast<char*>(bundle.constData()), static_cast<size_t>(bundle.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
        return;
    }
    QString path = system.directory;
    if (!extra.isEmpty()) {
        static DevelopmentCaFolder folder;
        const QString dev = folder.For(extra);
        if (!dev.isEmpty())
            path += QLatin1Char(':') + dev;
    }
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, path.toLocal8Bit().constData());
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

void CurlEasy::SetTimeoutMs(qint64 milliseconds)
{
    curl_easy_setopt(mHandle, CURLOPT_TIMEOUT_MS, static_cast<long>(milliseconds));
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

bool CurlEasy::OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)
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
