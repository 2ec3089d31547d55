#include "update/UpdateTransfer.h"

UpdateTransfer::UpdateTransfer(const QString& url, qint64 maxBody) : mMaxBody(maxBody)
{
    SetUrl(url);
    SetWriteFunction([this](const char* data, size_t size) { return Keep(data, size); });
    // Sent headers may carry Authorization or Proxy-Authorization; data and TLS bytes are the
    // payload. Only libcurl's own text and what the server answered go into the trace.
    SetDebugFunction([this](curl_infotype type, const char* data, size_t size) {
        if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN)
            mTrace.append(data, static_cast<qsizetype>(size));
    });
}

bool UpdateTransfer::Keep(const char* data, size_t size)
{
    long status = 0;
    curl_easy_getinfo(Handle(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        mDropped += static_cast<qint64>(size);
        return mDropped <= kMaxErrorPageBytes;
    }
    if (static_cast<qint64>(size) > mMaxBody - mBody.size()) {
        mTooLarge = true;
        return false;
    }
    mBody.append(data, static_cast<qsizetype>(size));
    return true;
}

void UpdateTransfer::Finish(int result)
{
    if (mFinishedCalled)
        return;
    mFinishedCalled = true;
    // A handler may drop the last other reference to this transfer.
    const FinishedHandler handler = std::move(mFinished);
    mFinished = nullptr;
    mProgressHandler = nullptr;
    if (handler)
        handler(*this, result);
}

bool UpdateTransfer::OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded)
{
    if (mCancelled)
        return true;
    if (!mProgressHandler)
        return false;
    const double percent = downloadTotal > 0
                               ? 100.0 * static_cast<double>(downloaded) / static_cast<double>(downloadTotal)
                               : 0.0;
    try {
        if (mProgressHandler(*this, downloadTotal, downloaded, uploadTotal, uploaded, percent))
            mCancelled = true;
    } catch (...) {
        mCancelled = true; // nothing may unwind through libcurl
    }
    return mCancelled;
}
