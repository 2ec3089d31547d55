#pragma once

#include "services/CurlEasy.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One transfer of the update engine (the feed, the release notes, the installer): a libcurl
// easy handle on the shared curl layer's rules (verified TLS, https only, also for
// redirects, proxy options kept apart), driven by UpdateTransferDriver on the GUI thread.
//
// It keeps the body of a 200 reply in memory up to a cap, and the debug trace (libcurl's informational
// text and the received headers only: never sent headers, data or TLS data, so no credential reaches the
// trace). Nothing reads the body of any other status, so an error page is counted and dropped: its length
// never passes for the length of what was asked for.
class UpdateTransfer : public CurlEasy {
  public:
    // Called exactly once, from the driver's tick, outside any libcurl callback.
    using FinishedHandler = std::function<void(UpdateTransfer& transfer, int result)>;
    // Answering true stops the transfer (it then ends with CURLE_ABORTED_BY_CALLBACK).
    using ProgressHandler =
        std::function<bool(UpdateTransfer& transfer, qint64 downloadTotal, qint64 downloaded,
                           qint64 uploadTotal, qint64 uploaded, double percent)>;

    // The most bytes of an error page read before the transfer is stopped.
    static constexpr qint64 kMaxErrorPageBytes = 4 * 1024 * 1024;

    // maxBody: the most body bytes kept; a longer 200 reply stops the transfer (TooLarge()).
    UpdateTransfer(const QString& url, qint64 maxBody);

    // The body of the 200 reply (empty for any other status).
    const QByteArray& Body() const { return mBody; }

    void SetFinishedHandler(FinishedHandler handler) { mFinished = std::move(handler); }
    void SetProgressHandler(ProgressHandler handler) { mProgressHandler = std::move(handler); }

    // Stops the transfer at libcurl's next progress call.
    void Cancel() { mCancelled = true; }

    // Whether a user asked for this transfer (an update check started by hand).
    bool Manually() const { return mManually; }
    void SetManually(bool manually) { mManually = manually; }

    const QByteArray& DebugTrace() const { return mTrace; }
    // The 200 reply was longer than the cap and was stopped.
    bool TooLarge() const { return mTooLarge; }
    bool IsFinished() const { return mFinishedCalled; }

    // The driver's one call at the end; later calls do nothing.
    void Finish(int result);

  protected:
    bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded) override;

  private:
    bool Keep(const char* data, size_t size);

    qint64 mMaxBody = 0;
    QByteArray mBody;
    qint64 mDropped = 0;
    bool mTooLarge = false;
    FinishedHandler mFinished;
    ProgressHandler mProgressHandler;
    bool mCancelled = false;
    bool mManually = false;
    bool mFinishedCalled = false;
    QByteArray mTrace;
};
