#include "services/CurlEasy.h"

#include "common/ServiceCalls.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

CURLcode GlobalInit()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

// Hands options to libcurl and keeps the first refusal.
class OptionSetter {
  public:
    explicit OptionSetter(CURL* handle) : mHandle(handle) {}

    template <typename T> void operator()(CURLoption option, T value)
    {
        if (mResult != CURLE_OK)
            return;
        mResult = curl_easy_setopt(mHandle, option, value);
        if (mResult != CURLE_OK) {
            const curl_easyoption* known = curl_easy_option_by_id(option);
            mReason = QStringLiteral("libcurl refused the option %1: %2")
                          .arg(known ? QString::fromLatin1(known->name) : QString::number(int(option)),
                               QString::fromUtf8(curl_easy_strerror(mResult)));
        }
    }
    // A failure found before libcurl was asked.
    void Refuse(CURLcode code, const QString& reason)
    {
        if (mResult != CURLE_OK)
            return;
        mResult = code;
        mReason = reason;
    }

    CURLcode Result() const { return mResult; }
    QString Reason() const { return mReason; }

  private:
    CURL* mHandle;
    CURLcode mResult = CURLE_OK;
    QString mReason;
};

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
        if (!h)
            return l;
        char* file = nullptr;
        char* dir = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CAINFO, &file) == CURLE_OK && file)
            l.file = QString::fromLocal8Bit(file);
        if (curl_easy_getinfo(h, CURLINFO_CAPATH, &dir) == CURLE_OK && dir)
            l.directory = QString::fromLocal8Bit(dir);
        curl_easy_cleanup(h);
        return l;
    }();
    return locations;
}

// One certificate as PEM text.
QByteArray CertificatePem(X509* cert)
{
    BIO* out = BIO_new(BIO_s_mem());
    if (!out)
        return {};
    QByteArray pem;
    if (PEM_write_bio_X509(out, cert) == 1) {
        char* data = nullptr;
        const long len = BIO_get_mem_data(out, &data);
        if (len > 0)
            pem = QByteArray(data, len);
    }
    BIO_free(out);
    return pem;
}

// The development CA file as a hashed certificate folder of our own, rebuilt when the file's
// content changes. A hashed folder is read lazily by OpenSSL: a handshake loads only the CAs it needs,
// where a bundle file is parsed whole on every connection. Each file is written atomically;
// a folder that could not be written whole is not used.
class DevelopmentCaFolder {
  public:
    QString For(const QString& caFile)
    {
        QFile file(caFile);
        const QByteArray pem = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (caFile == mFile && pem == mPem)
            return mFolder ? mFolder->path() : QString();
        mFile = caFile;
        mPem = pem;
        mFolder = std::make_unique<QTemporaryDir>();
        if (!mFolder->isValid() || !Fill(*mFolder, pem))
            mFolder.reset();
        return mFolder ? mFolder->path() : QString();
    }

  private:
    static bool Fill(const QTemporaryDir& folder, const QByteArray& pem)
    {
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        if (!bio)
            return false;
        QHash<QString, int> used;
        bool ok = true;
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            const unsigned long hash =
                X509_NAME_hash_ex(X509_get_subject_name(cert), nullptr, nullptr, nullptr);
            const QString base = QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
            const QByteArray text = CertificatePem(cert);
            X509_free(cert);
            QSaveFile target(folder.filePath(base + '.' + QString::number(used[base]++)));
            if (text.isEmpty() || !target.open(QIODevice::WriteOnly) || target.write(text) != text.size() ||
                !target.flush() || !target.commit()) {
                ok = false;
                break;
            }
        }
        BIO_free(bio);
        return ok;
    }

    QString mFile;
    QByteArray mPem;
    std::unique_ptr<QTemporaryDir> mFolder;
};

// The system CA store, plus the CAs of VANTOREL_CA_FILE when that development setting is set.
void ApplyCertificateAuthorities(OptionSetter& set)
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
        set(CURLOPT_CAINFO_BLOB, &blob);
        return;
    }
    QString path = system.directory;
    if (!extra.isEmpty()) {
        static DevelopmentCaFolder folder;
        const QString dev = folder.For(extra);
        if (!dev.isEmpty())
            path += QLatin1Char(':') + dev;
    }
    set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    set(CURLOPT_CAPATH, path.toLocal8Bit().constData());
}

// What decides whether a connection may serve another transfer beyond what libcurl compares
// itself: the proxy with its credentials, and the CA setting.
QByteArray ShareSettingsOf(const std::optional<CurlProxy>& proxy)
{
    QByteArray settings = "ca:" + qgetenv("VANTOREL_CA_FILE");
    if (proxy && !proxy->host.isEmpty()) {
        settings += '\0' + proxy->host.toUtf8() + '\0' + QByteArray::number(proxy->port);
        if (proxy->useCredentials)
            settings += '\0' + proxy->userName.toUtf8() + '\0' + proxy->password.toUtf8();
    }
    return settings;
}

QString MultiFailure(const char* call, CURLMcode code)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(call), QString::fromUtf8(curl_multi_strerror(code)));
}

// RAII for the private multi handle of one Perform.
class MultiTransfer {
  public:
    MultiTransfer(CURL* easy, CurlEasy::WaitInput input, bool giveUpAtEnd)
        : mEasy(easy), mMulti(curl_multi_init()), mInput(input), mGiveUpAtEnd(giveUpAtEnd)
    {
        if (mMulti)
            mAdded = curl_multi_add_handle(mMulti, mEasy);
    }
    ~MultiTransfer()
    {
        if (mMulti) {
            if (mAdded == CURLM_OK)
                curl_multi_remove_handle(mMulti, mEasy);
            curl_multi_cleanup(mMulti);
        }
    }
    MultiTransfer(const MultiTransfer&) = delete;
    MultiTransfer& operator=(const MultiTransfer&) = delete;

    // The transfer's result; reason says why when the multi interface itself failed.
    CURLcode Run(QString& reason)
    {
        if (!mMulti) {
            reason = QStringLiteral("curl_multi_init failed");
            return CURLE_OUT_OF_MEMORY;
        }
        if (mAdded != CURLM_OK) {
            reason = MultiFailure("curl_multi_add_handle", mAdded);
            return mAdded == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        }
        QElapsedTimer sincePump;
        sincePump.start();
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(mMulti, &running);
            if (performed != CURLM_OK) {
                reason = MultiFailure("curl_multi_perform", performed);
                return CURLE_FAILED_INIT;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(mMulti, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == mEasy)
                    return msg->data.result;
            if (running == 0) {
                reason = QStringLiteral("the transfer ended without a result");
                return CURLE_FAILED_INIT;
            }
            int fds = 0;
            const CURLMcode polled = curl_multi_poll(mMulti, nullptr, 0, CurlEasy::kPollSliceMs, &fds);
            if (polled != CURLM_OK) {
                reason = MultiFailure("curl_multi_poll", polled);
                return CURLE_FAILED_INIT;
            }
            // Keep the GUI alive; on a busy transfer not more often than every few ms.
            if (fds == 0 || sincePump.elapsed() >= 5) {
                // Only a wait that refuses the user's input shows the busy pointer: the transfer
                // window shows its own progress and must look clickable for its Cancel.
                if (mInput == CurlEasy::WaitInput::Refused) {
                    EventPump::RefusingInput();
                } else {
                    // The transfer window's run: its Cancel button must reach the run.
                    EventPump::TakingInput();
                }
                sincePump.restart();
            }
            if (mGiveUpAtEnd && ProgramEnd::Asked()) {
                // The request may be on its way: it counts as one whose answer never came.
                reason = QStringLiteral("the program ends");
                return CURLE_OPERATION_TIMEDOUT;
            }
        }
    }

  private:
    CURL* mEasy;
    CURLM* mMulti;
    CurlEasy::WaitInput mInput;
    bool mGiveUpAtEnd;
    CURLMcode mAdded = CURLM_OK;
};

} // namespace

CurlEasy::CurlEasy()
{
    if (GlobalInit() == CURLE_OK)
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
    mUrl = url.toUtf8();
}

void CurlEasy::SetHeaders(const QStringList& lines)
{
    mHeaderLines = lines;
}

void CurlEasy::SetPostBody(const QByteArray& body)
{
    mPostBody = body;
}

void CurlEasy::SetTimeoutMs(qint64 milliseconds)
{
    mTimeoutMs = milliseconds;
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

CURLcode CurlEasy::ApplyOptions()
{
    OptionSetter set(mHandle);
    set(CURLOPT_URL, mUrl.constData());

    curl_slist_free_all(mHeaders);
    mHeaders = nullptr;
    for (const QString& line : std::as_const(mHeaderLines)) {
        curl_slist* grown = curl_slist_append(mHeaders, line.toUtf8().constData());
        if (!grown) {
            set.Refuse(CURLE_OUT_OF_MEMORY, QStringLiteral("the request headers could not be built"));
            break;
        }
        mHeaders = grown;
    }
    set(CURLOPT_HTTPHEADER, mHeaders);
    if (mMimePost) {
        set(CURLOPT_MIMEPOST, mMimePost);
    } else if (mPostBody) {
        // Read through a callback, not handed over whole: libcurl then asks before it sends the
        // body a second time (SeekCallback), which it would do on its own after a reused
        // connection closed without an answer.
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(mPostBody->size()));
        set(CURLOPT_READFUNCTION, &CurlEasy::ReadCallback);
        set(CURLOPT_READDATA, this);
        set(CURLOPT_SEEKFUNCTION, &CurlEasy::SeekCallback);
        set(CURLOPT_SEEKDATA, this);
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(mTimeoutMs));
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(mConnectTimeout));
    set(CURLOPT_FRESH_CONNECT, mFreshConnect ? 1L : 0L);
    set(CURLOPT_LOW_SPEED_LIMIT, mLowSpeedBytes);
    set(CURLOPT_LOW_SPEED_TIME, mLowSpeedSeconds);
    // libcurl refuses a new size while the handle still holds its buffer from an earlier transfer.
    if (mReceiveBufferSize > 0 && mReceiveBufferSize != mAppliedReceiveBufferSize) {
        set(CURLOPT_BUFFERSIZE, mReceiveBufferSize);
        if (set.Result() == CURLE_OK)
            mAppliedReceiveBufferSize = mReceiveBufferSize;
    }
    if (mUploadBufferSize > 0)
        set(CURLOPT_UPLOAD_BUFFERSIZE, mUploadBufferSize);
    if (mDebug) {
        set(CURLOPT_DEBUGFUNCTION, &CurlEasy::DebugCallback);
        set(CURLOPT_DEBUGDATA, this);
        set(CURLOPT_VERBOSE, 1L);
    } else {
        set(CURLOPT_VERBOSE, 0L);
    }

    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    ApplyCertificateAuthorities(set);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, mFollowRedirects > 0 ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(mFollowRedirects));

    // NO_PROXY from the environment never sends a request past the configured proxy.
    set(CURLOPT_NOPROXY, "");
    if (mProxy && !mProxy->host.isEmpty()) {
        if (mProxy->port < 1 || mProxy->port > 65535)
            set.Refuse(CURLE_BAD_FUNCTION_ARGUMENT,
                       QStringLiteral("the proxy port %1 is not between 1 and 65535").arg(mProxy->port));
        set(CURLOPT_PROXY, mProxy->host.toUtf8().constData());
        set(CURLOPT_PROXYPORT, static_cast<long>(mProxy->port));
        if (mProxy->useCredentials) {
            set(CURLOPT_PROXYUSERNAME, mProxy->userName.toUtf8().constData());
            set(CURLOPT_PROXYPASSWORD, mProxy->password.toUtf8().constData());
        } else {
            set(CURLOPT_PROXYUSERNAME, static_cast<const char*>(nullptr));
            set(CURLOPT_PROXYPASSWORD, static_cast<const char*>(nullptr));
        }
    } else {
        // An empty text also keeps libcurl from taking a proxy from the environment.
        set(CURLOPT_PROXY, "");
        set(CURLOPT_PROXYPORT, 0L);
        set(CURLOPT_PROXYUSERNAME, static_cast<const char*>(nullptr));
        set(CURLOPT_PROXYPASSWORD, static_cast<const char*>(nullptr));
    }

    // The share of connections and TLS sessions under these very settings (CurlShare).
    if (set.Result() == CURLE_OK) {
        std::shared_ptr<CurlShare> share =
            mConnectionShared ? CurlShare::ForThisThread(ShareSettingsOf(mProxy)) : nullptr;
        if (share != mShare) {
            set(CURLOPT_SHARE, share ? share->Handle() : static_cast<CURLSH*>(nullptr));
            if (set.Result() == CURLE_OK)
                mShare = std::move(share);
        }
    }

    set(CURLOPT_ERRORBUFFER, mErrorBuffer);
    set(CURLOPT_WRITEFUNCTION, &CurlEasy::WriteCallback);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &CurlEasy::HeaderCallback);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::ProgressCallback);
    set(CURLOPT_XFERINFODATA, this);
    if (set.Result() != CURLE_OK)
        mFailureReason = set.Reason();
    return set.Result();
}

CURLcode CurlEasy::Prepare()
{
    mBody.clear();
    mHeaderText.clear();
    mFailureReason.clear();
    mErrorBuffer[0] = '\0';
    mCallbackException = nullptr;
    mPostBodySent = 0;
    mResendRefused = false;
    if (const CURLcode init = GlobalInit(); init != CURLE_OK) {
        mFailureReason = QStringLiteral("libcurl could not be initialised");
        return mLastResult = init;
    }
    if (!mHandle)
        return mLastResult = CURLE_FAILED_INIT;
    return mLastResult = ApplyOptions();
}

CURLcode CurlEasy::Perform()
{
    if (Prepare() != CURLE_OK)
        return mLastResult;
    {
        const ServiceCalls::Scope counted; // the menu bar keeps call-starting items off meanwhile
        MultiTransfer transfer(mHandle, mWaitInput, mGiveUpAtEnd);
        QString reason;
        mLastResult = transfer.Run(reason);
        if (!reason.isEmpty())
            mFailureReason = reason;
    }
    if (mResendRefused && mLastResult == CURLE_SEND_FAIL_REWIND) {
        // The request went out and the connection closed without an answer.
        mLastResult = CURLE_GOT_NOTHING;
        mFailureReason = QStringLiteral("the connection closed before any answer came; the request is not sent again");
    }
    // A callback's exception goes on from here, outside libcurl's frames.
    if (mCallbackException)
        std::rethrow_exception(std::exchange(mCallbackException, nullptr));
    return mLastResult;
}

QString CurlEasy::ErrorText() const
{
    if (!mFailureReason.isEmpty())
        return mFailureReason;
    if (mErrorBuffer[0])
        return QString::fromUtf8(mErrorBuffer);
    return mLastResult == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(mLastResult));
}

long CurlEasy::ResponseCode() const
{
    long code = 0;
    if (!mHandle || curl_easy_getinfo(mHandle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return code;
}

long CurlEasy::ConnectCode() const
{
    long code = 0;
    if (!mHandle || curl_easy_getinfo(mHandle, CURLINFO_HTTP_CONNECTCODE, &code) != CURLE_OK)
        return 0;
    return code;
}

QString CurlEasy::RedirectUrl() const
{
    char* url = nullptr;
    if (!mHandle || curl_easy_getinfo(mHandle, CURLINFO_REDIRECT_URL, &url) != CURLE_OK || !url)
        return {};
    return QString::fromUtf8(url);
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

size_t CurlEasy::Write(const char* data, size_t bytes)
{
    if (mWrite)
        return mWrite(data, bytes) ? bytes : 0;
    if (qint64(bytes) > mMaxBodyBytes - mBody.size()) {
        mFailureReason = QStringLiteral("the reply is larger than %1 bytes").arg(mMaxBodyBytes);
        return 0;
    }
    mBody.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t CurlEasy::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    try {
        return easy->Write(data, size * count);
    } catch (...) {
        easy->mCallbackException = std::current_exception();
        return 0;
    }
}

size_t CurlEasy::HeaderCallback(char* data, size_t size, size_t count, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    const size_t bytes = size * count;
    try {
        easy->mHeaderText.append(data, static_cast<qsizetype>(bytes));
        return bytes;
    } catch (...) {
        easy->mCallbackException = std::current_exception();
        return 0;
    }
}

int CurlEasy::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    try {
        if (easy->mDebug)
            easy->mDebug(type, data, size);
    } catch (...) {
        // Diagnostics only: a failure here must not end the transfer or unwind through libcurl.
    }
    return 0;
}

size_t CurlEasy::ReadCallback(char* buffer, size_t size, size_t count, void* self)
{
    auto* easy = static_cast<CurlEasy*>(self);
    if (!easy->mPostBody)
        return 0;
    const qint64 left = easy->mPostBody->size() - easy->mPostBodySent;
    const qint64 n = std::min<qint64>(left, qint64(size * count));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, easy->mPostBody->constData() + easy->mPostBodySent, size_t(n));
    easy->mPostBodySent += n;
    return size_t(n);
}

int CurlEasy::SeekCallback(void* self, curl_off_t offset, int origin)
{
    auto* easy = static_cast<CurlEasy*>(self);
    // Back to the start of a body none of which has gone: nothing is sent twice.
    if (origin == SEEK_SET && offset == 0 && easy->mPostBodySent == 0)
        return CURL_SEEKFUNC_OK;
    // Some of it went: the service may have it, and a second copy could act twice.
    easy->mResendRefused = true;
    return CURL_SEEKFUNC_FAIL;
}

int CurlEasy::ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                               curl_off_t ulNow)
{
    auto* easy = static_cast<CurlEasy*>(self);
    try {
        return easy->OnProgress(dlTotal, dlNow, ulTotal, ulNow) ? 1 : 0;
    } catch (...) {
        easy->mCallbackException = std::current_exception();
        return 1;
    }
}
