#pragma once

#include "services/CurlProxy.h"
#include "services/CurlShare.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One libcurl easy handle and the one blocking transfer every HTTPS exchange of the client
// uses (SOAP, uploads, downloads, the update feed, the installer).
//
// Perform() runs the transfer on a private multi handle and waits in slices of at most
// 20 ms, letting the GUI handle its pending events between slices, so windows stay drawn,
// timers fire and progress moves while the caller blocks. The user's clicks and keys are held
// back until the call has returned (EventPump), and once the call has waited longer than a
// moment the pointer is the busy pointer. Handlers that timers reach meanwhile keep re-entry in
// check with their busy flags.
//
// The setters only record; Perform() hands every option to libcurl and checks each answer, so
// an option that cannot be set fails the transfer instead of running it without that rule.
// The network rules are applied on every Perform and cannot be switched off: TLS peer and
// host verification (system CA store, plus VANTOREL_CA_FILE when set), https only for the
// request and any redirect, redirects bounded, proxy host/port/credentials as separate
// options (environment proxies, NO_PROXY included, are ignored: the proxy list decides).
//
// Transfers on one thread share open connections and TLS sessions (CurlShare): a call after a
// call goes on the connection the last one left open. A request body is never sent twice: where
// libcurl would send it again because a reused connection closed without any answer (the
// service may have carried it out), the transfer fails instead, as one whose answer never came
// (CURLE_GOT_NOTHING).
//
// An exception thrown by a callback never passes through libcurl: the callback stops the
// transfer, and Perform() throws the exception again once libcurl has returned.
class CurlEasy {
  public:
    // Gets each chunk of the response body; answering false stops the transfer.
    using WriteFunction = std::function<bool(const char* data, size_t size)>;
    // libcurl's debug output (with verbose output on): the kind of data and its bytes.
    using DebugFunction = std::function<void(curl_infotype type, const char* data, size_t size)>;
    // Progress of the transfer; answering true stops it.
    using ProgressFunction =
        std::function<bool(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)>;

    // Whether the user's input reaches the windows while Perform() waits.
    enum class WaitInput {
        Refused, // every service call
        Taken,   // only the transfer window's run, whose Cancel must reach it (see EventPump)
    };

    static constexpr int kMaxRedirects = 5;
    static constexpr int kPollSliceMs = 20;
    // Largest body kept in memory; a larger reply fails the transfer.
    static constexpr qint64 kDefaultMaxBodyBytes = 256LL * 1024 * 1024;

    CurlEasy();
    virtual ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    void SetUrl(const QString& url);
    // Request header lines, "Name: value" each; replaces earlier lines.
    void SetHeaders(const QStringList& lines);
    // A POST with this body (copied).
    void SetPostBody(const QByteArray& body);
    // A multipart form POST (made on Handle(), owned by the caller, valid until the transfer has
    // ended); it goes before a body set with SetPostBody. nullptr for none.
    void SetMimePost(curl_mime* mime) { mMimePost = mime; }
    // libcurl's receive and upload buffer sizes in bytes; 0 keeps libcurl's default.
    void SetBufferSizes(long receive, long upload)
    {
        mReceiveBufferSize = receive;
        mUploadBufferSize = upload;
    }
    // Limit of the whole transfer in milliseconds; 0 for none.
    void SetTimeoutMs(qint64 milliseconds);
    // How many redirects libcurl follows by itself (https only); 0 (the default) follows none.
    void SetFollowRedirects(int maxRedirects);
    // The proxy for the next transfers; std::nullopt for a direct connection.
    void SetProxy(const std::optional<CurlProxy>& proxy);
    // Body to a callback instead of memory (Body() stays empty).
    void SetWriteFunction(WriteFunction write);
    void SetProgressFunction(ProgressFunction progress);
    // Cap of a body kept in memory (kDefaultMaxBodyBytes unless set).
    void SetMaxBodyBytes(qint64 bytes) { mMaxBodyBytes = bytes; }
    // Seconds allowed for the connection phase; 0 for libcurl's default.
    void SetConnectTimeout(int seconds) { mConnectTimeout = seconds; }
    // A new connection for the transfer, no cached one reused.
    void SetFreshConnect(bool fresh) { mFreshConnect = fresh; }
    // Whether the transfer takes part in the thread's share of connections and TLS sessions
    // (CurlShare; on unless set): a file transfer streams on a connection of its own.
    void SetConnectionShared(bool shared) { mConnectionShared = shared; }
    // Ends a transfer slower than bytesPerSecond for that many seconds; 0 seconds for none.
    void SetLowSpeedLimit(long bytesPerSecond, long seconds)
    {
        mLowSpeedBytes = bytesPerSecond;
        mLowSpeedSeconds = seconds;
    }
    void SetWaitInput(WaitInput input) { mWaitInput = input; }
    // The transfer is given up once the program's end is asked (a service call: the end does not
    // wait for its answer). It then ends as one whose answer never came.
    void SetGiveUpAtEnd(bool giveUp) { mGiveUpAtEnd = giveUp; }
    // Verbose output to this function (nothing when empty).
    void SetDebugFunction(DebugFunction debug) { mDebug = std::move(debug); }

    // Runs the transfer; the libcurl result code (also kept as LastResult()).
    CURLcode Perform();
    // For a caller that drives the handle on a multi handle of its own (the update engine's
    // transfers): clears the results of the last transfer and hands every option to libcurl,
    // checked. The handle is then ready for curl_multi_add_handle.
    CURLcode Prepare();
    CURL* Handle() const { return mHandle; }

    CURLcode LastResult() const { return mLastResult; }
    // Why the last transfer failed: our own reason (an option refused, the body cap) or
    // libcurl's error buffer (or its generic text for the code).
    QString ErrorText() const;
    // Status of the last response from the server (0 when none came).
    long ResponseCode() const;
    // Status of the proxy's answer to the CONNECT request (0 without a proxy).
    long ConnectCode() const;
    // The target of a redirect that was not followed, resolved against the request URL.
    QString RedirectUrl() const;
    const QByteArray& Body() const { return mBody; }
    // Every header line of every response of the last transfer, as received.
    const QByteArray& HeaderText() const { return mHeaderText; }

    // Whether a URL may be requested at all (https with a host).
    static bool IsAllowedUrl(const QString& url);

  protected:
    // The progress callback lands here; the default asks the progress function.
    virtual bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded);

  private:
    CURLcode ApplyOptions();
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static int ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                curl_off_t ulNow);
    static int DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
    static int SeekCallback(void* self, curl_off_t offset, int origin);
    size_t Write(const char* data, size_t bytes);

    // Held while the handle may use it; released after the handle is cleaned up.
    std::shared_ptr<CurlShare> mShare;
    CURL* mHandle = nullptr;
    QByteArray mUrl;
    QStringList mHeaderLines;
    curl_slist* mHeaders = nullptr;
    std::optional<QByteArray> mPostBody;
    qint64 mPostBodySent = 0;     // bytes of the body handed to libcurl in this transfer
    bool mResendRefused = false; // libcurl asked to send the body again, and was refused
    curl_mime* mMimePost = nullptr;
    long mReceiveBufferSize = 0;
    long mUploadBufferSize = 0;
    long mAppliedReceiveBufferSize = 0;
    qint64 mTimeoutMs = 0;
    int mFollowRedirects = 0;
    std::optional<CurlProxy> mProxy;
    WriteFunction mWrite;
    ProgressFunction mProgress;
    qint64 mMaxBodyBytes = kDefaultMaxBodyBytes;
    int mConnectTimeout = 0;
    bool mFreshConnect = false;
    bool mConnectionShared = true;
    long mLowSpeedBytes = 0;
    long mLowSpeedSeconds = 0;
    DebugFunction mDebug;
    WaitInput mWaitInput = WaitInput::Refused;
    bool mGiveUpAtEnd = false;

    CURLcode mLastResult = CURLE_OK;
    QString mFailureReason;
    std::exception_ptr mCallbackException;
    char mErrorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray mBody;
    QByteArray mHeaderText;
};
