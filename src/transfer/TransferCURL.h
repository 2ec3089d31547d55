#pragma once

#include "services/CurlEasy.h"
#include "transfer/TransferDisplay.h"
#include "transfer/TransferFile.h"
#include "transfer/TransferStatus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ReadingFile;
class ReplacingFile;

// Performs one transfer run: moves its items one after the other over HTTPS on the shared
// curl layer, sets each item's state and error text, keeps the run's counters current and
// reports every change to the display it was given. Transfer() returns when the run has
// ended; meanwhile the event loop keeps running (the display's buttons may set Cancel).
//
// An upload streams the local file from disk (read on a thread of its own) as the one part
// "myfile" of a form post, tried
// at most four times, and then asks the file service whether the file arrived. A download
// streams into a temporary file beside the local target, which replaces the target only
// after a complete transfer answered with 2xx: as long as the length header says, when there is
// one, and as long as the folder's listing says (a body that a server cut short, or one longer
// than the file, fails).
//
// The display must outlive Transfer(). One engine serves one run.
class TransferCURL : public CurlEasy {
  public:
    static constexpr int kMaxAttempts = 4;
    static constexpr int kMaxRedirects = 3;

    // Fixed texts of a failed item.
    static QString FileNotReadText() { return QStringLiteral("File could not be read."); }
    static QString FileNotOnServerText() { return QStringLiteral("File not exists on Server."); }
    static QString FileNotCreatedText() { return QStringLiteral("The file could not be created."); }

    // Takes the proxy of the HTTPS entry of the proxy list when it is enabled.
    explicit TransferCURL(TransferDisplay* display);
    ~TransferCURL() override;

    // Runs the whole run; the outcome is in the run's and the items' Status and ErrorMessage.
    virtual void Transfer(const TransferStatusPtr& run);

    // Once set, the request in progress ends with CURLE_ABORTED_BY_CALLBACK and the run ends
    // canceled at the latest with the next item. Stays set.
    bool Cancel() const { return mCancel; }
    void Cancel(bool cancel) { mCancel = mCancel || cancel; }
    // Cancel, and also the end of the one wait that Cancel leaves alone: a download whose last
    // byte has arrived, while the disk finishes it (the last writes, the flush and the rename).
    // For a window that closes and a program that ends. Transfer() returns at once; the disk's
    // part goes on on the file's writing thread, which the program's end waits for
    // (ReplacingFile::FinishPendingWork), and the target is then the new file or the old one,
    // whole either way. The item counts as canceled.
    void Leave()
    {
        mCancel = true;
        mLeave = true;
    }

    // Whether a Cancel now comes too late for the download in progress: every byte of it has
    // arrived (the file will be put in place whole), or only the disk's part is left.
    bool LastByteArrived() const;

    // libcurl's progress, counted into the run and reported; always false (go on).
    virtual bool Event_Progress(qint64 downloadTotal, qint64 downloadNow, qint64 uploadTotal,
                                qint64 uploadNow, double percent);
    // A piece of a download's body, handed to the temporary file's writing thread (waiting,
    // with the event loop running, while too much waits for the disk); the bytes handled
    // (fewer when the disk refused them or a Cancel came meanwhile, which stops the transfer).
    virtual qint64 Event_Write(const char* data, qint64 length);
    // libcurl asks for the next piece of an upload's file: up to max bytes, waiting (with the
    // event loop running) while the file's reading thread has none ready; 0 at the end, -1 to
    // stop (the file could not be read, or Cancel).
    virtual qint64 Event_Read(char* data, qint64 max);
    // The HTTP status of the last request's final response; a proxy's refusal of the tunnel
    // when no response came; 0 when neither came.
    qint64 GetInfoResponseCode() const;

  protected:
    virtual void Upload(const TransferFilePtr& item);
    virtual void Download(const TransferFilePtr& item);
    // Waits for a file's own thread with the event loop running, until `done` says so; the
    // thread wakes the loop (Wake) whenever `done` may have changed. False when Cancel ended a
    // cancellable wait, or Leave any wait.
    bool WaitForDisk(const std::function<bool()>& done, bool cancellable);
    // For a file's thread: wakes the wait above. Thread-safe, never blocks.
    std::function<void()> Wake() const;
    bool OnProgress(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded) override;
    // Whether the download's every byte has been handed to its file: the answer's status was 2xx
    // and it delivered exactly the listed size (and what its length header says, if it has one).
    bool ArrivedWhole(qint64 status) const;

  private:
    // One request of an upload; true when it should be tried again.
    bool UploadProcess(const TransferFilePtr& item, const QString& local, qint64 attempt);
    static size_t ReadPart(char* buffer, size_t size, size_t count, void* self);
    static int SeekPart(void* self, curl_off_t offset, int origin);
    void Report(const Pair& pair);

    TransferDisplay* mDisplay;
    TransferStatusPtr mTransferStatus;
    ReplacingFile* mBinaryStream = nullptr; // the download in progress
    ReadingFile* mSource = nullptr;         // the upload in progress
    qint64 mExpectedBytes = -1;             // its size in the folder's listing; -1: unknown
    qint64 mReceivedBytes = 0;
    bool mTooLong = false;
    qint64 mLastResponseTransferBytes = 0;
    bool mCancel = false;
    bool mLeave = false;
    bool mFinishing = false;         // a download's disk part is under way (see LastByteArrived)
    std::unique_ptr<QObject> mWaker; // receives the files' threads' wake-ups
    QElapsedTimer mSincePump;        // the event loop's last turn inside a write
};
