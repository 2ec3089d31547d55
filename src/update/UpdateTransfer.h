#pragma once

#include "services/CurlEasy.h"

#include <QByteArray>
#include <QString>

#include <functional>

// One transfer of the update engine (the feed, the release notes, the installer): a libcurl
// easy handle on the shared curl layer's rules (verified TLS, https only, also for
// redirects, proxy options kept apart), driven by UpdateTransferDriver on the GUI thread.
//
// It keeps the body in memory up to a cap (the shared layer's Body()) and the debug trace (libcurl's
// informational text and the received headers only: never sent headers, data or TLS data, so no credential
// reaches the trace).
class UpdateTransfer : public CurlEasy {
  public:
    // Called exactly once, from the driver's tick, outside any libcurl callback.
    using FinishedHandler = std::function<void(UpdateTransfer& transfer, int result)>;
    // Answering true stops the transfer (it then ends with CURLE_ABORTED_BY_CALLBACK).
    using ProgressHandler =
        std::function<bool(UpdateTransfer& transfer, qint64 downloadTotal, qint64 downloaded,
                           qint64 uploadTotal, qint64 uploaded, double percent)>;

    // maxBody: the most body bytes kept; a longer reply stops the transfer (TooLarge()).
    UpdateTransfer(const QString& url, qint64 maxBody);

    void SetFinishedHandler(FinishedHandler handler) { mFinished = std::move(handler); }
    void SetProgressHandler(ProgressHandler handler) { mProgressHandler = std::move(handler); }

    // Stops the transfer at libcurl's next progress call.
    void Cancel() { mCancelled = true; }

    // Whether a user asked for this transfer (an update check started by hand).
    bool Manually() const { return mManually; }
    void SetManually(bool manually) { mManually = manually; }

    const QByteArray& DebugTrace() const { return mTrace; }
    // The reply was longer than the cap and was stopped: with the body kept in memory, the
    // cap is the only cause of a write error.
    bool TooLarge() const { return mFinishedCalled && mResult == CURLE_WRITE_ERROR; }
    bool IsFinished() const { return mFinishedCalled; }

    // The driver's one call at the end; later calls do nothing.
    void Finish(int result);

  protected:
    bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded) override;

  private:
    FinishedHandler mFinished;
    ProgressHandler mProgressHandler;
    bool mCancelled = false;
    bool mManually = false;
    bool mFinishedCalled = false;
    int mResult = CURLE_OK;
    QByteArray mTrace;
};
