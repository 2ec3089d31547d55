#pragma once

#include "services/CurlProxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <functional>
#include <optional>
#include <utility>

// One libcurl easy handle and the one blocking transfer every HTTPS exchange of the client
// uses (SOAP, uploads, downloads, the update feed, the installer).
//
// Perform() runs the transfer on a private multi handle and waits in slices of at most
// 20 ms, letting the GUI handle its pending events between slices, so windows stay alive
// while the caller blocks. Callers keep re-entry in check with their busy flags.
//
// The network rules are applied on every Perform and cannot be switched off: TLS peer and
// host verification (system CA store, plus VANTOREL_CA_FILE when set), https only for the
// request and any redirect, redirects bounded, proxy host/port/credentials as separate
// options (environment proxies are ignored: the proxy list decides).
class CurlEasy {
  public:
    // Gets each chunk of the response body; answering false stops the transfer.
    using WriteFunction = std::function<bool(const char* data, size_t size)>;
    // Progress of the transfer; answering true stops it.
    using ProgressFunction =
        std::function<bool(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)>;

    static constexpr int kMaxRedirects = 5;
    static constexpr int kPollSliceMs = 20;

    CurlEasy();
    virtual ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    // The raw handle, for options this class does not wrap (a multipart form with
    // curl_mime, an upload read callback). Perform() re-applies the network rules afterwards.
    CURL* Handle() const { return mHandle; }

    void SetUrl(const QString& url);
    // Request header lines, "Name: value" each; replaces earlier lines.
    void SetHeaders(const QStringList& lines);
    // A POST with this body (copied).
    void SetPostBody(const QByteArray& body);
    // Limit of the whole transfer; 0 for none.
    void SetTimeout(int seconds);
    // The same limit in milliseconds (what is left of a limit shared by several transfers).
    void SetTimeoutMs(qint64 milliseconds);
    void SetConnectTimeout(int seconds);
    // How many redirects libcurl follows by itself (https only); 0 (the default) follows none.
    void SetFollowRedirects(int maxRedirects);
    // The proxy for the next transfers; std::nullopt for a direct connection.
    void SetProxy(const std::optional<CurlProxy>& proxy);
    // Body to a callback instead of memory (Body() stays empty).
    void SetWriteFunction(WriteFunction write);
    void SetProgressFunction(ProgressFunction progress);

    // Runs the transfer; the libcurl result code (also kept as LastResult()).
    CURLcode Perform();

    CURLcode LastResult() const { return mLastResult; }
    // libcurl's error buffer of the last transfer (or its generic text for the code).
    QString ErrorText() const;
    // Status of the last response from the server (0 when none came).
    long ResponseCode() const;
    // Status of the proxy's answer to the CONNECT request (0 without a proxy).
    long ConnectCode() const;
    // The target of a redirect that was not followed, resolved against the request URL.
    QString RedirectUrl() const;
    QString EffectiveUrl() const;
    const QByteArray& Body() const { return mBody; }
    // Every header line of every response of the last transfer, as received.
    const QByteArray& HeaderText() const { return mHeaderText; }
    // A header of the final response (name compared ignoring case); empty when missing.
    QByteArray ResponseHeader(const QByteArray& name) const;

    // Whether a URL may be requested at all (https with a host).
    static bool IsAllowedUrl(const QString& url);

  protected:
    // The progress callback lands here; the default asks the progress function.
    virtual bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded);

  private:
    void ApplyRules();
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static int ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                curl_off_t ulNow);

    CURL* mHandle = nullptr;
    curl_slist* mHeaders = nullptr;
    QByteArray mPostBody;
    bool mHasPostBody = false;
    int mFollowRedirects = 0;
    std::optional<CurlProxy> mProxy;
    WriteFunction mWrite;
    ProgressFunction mProgress;

    CURLcode mLastResult = CURLE_OK;
    char mErrorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray mBody;
    QByteArray mHeaderText;
    QList<std::pair<QByteArray, QByteArray>> mFinalHeaders;
};
