#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

// A file written piece by piece that replaces its target only when complete: the bytes go,
// through a writing thread of its own, into a temporary file created exclusively beside the
// target (never through a link), and
// the commit renames it over the target. Until then, and whenever the writing fails or is
// abandoned, the target stays as it was and the temporary file is removed. The replaced
// file is never written to: a program that still has it open keeps reading it whole, and
// its blocks are freed when the last reader closes it.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ~ReplacingFile(); // discards what was not committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // target: an absolute path whose folder exists. Refused when the target is a link or
    // anything but a regular file, or when the temporary file cannot be created.
    bool Open(const QString& target);
    bool IsOpen() const { return mFd >= 0; }
    // Hands the bytes to the file's own writing thread, so that the caller never waits for
    // the disk; false once a write has failed (or the file is not open).
    bool Write(const char* data, qint64 length);
    // How many bytes may wait for the disk at most: a caller that has handed that many waits
    // here (at most timeoutMs at a time) until they are fewer; true when there is room.
    static constexpr qint64 kMaxQueued = 32 * 1024 * 1024;
    bool WaitForRoom(int timeoutMs);
    // Whether the disk refused a write (also after the commit has ended).
    bool WriteFailed() const;
    // Brings the bytes to the disk and puts the file in the target's place, on a thread of
    // its own, so that the caller's thread never waits for the disk (the flush before the
    // rename, and freeing the replaced file's blocks when the rename drops its last name).
    // Until CommitDone answers true, nothing else may be called; the destructor waits for it.
    // A failed commit leaves the target untouched.
    void StartCommit();
    // Waits at most timeoutMs for a started commit; true once it has ended.
    bool CommitDone(int timeoutMs);
    // The outcome of the commit once it has ended.
    bool Committed() const { return mCommitted; }
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

    // Where the bytes go until the commit (empty when not open).
    QString TemporaryPath() const;

  private:
    // The commit's work; touches nothing the starting thread reads while it runs.
    bool Replace();
    // The writing thread: writes what Write queued, in order.
    void WriterLoop();
    bool WriteOut(const QByteArray& chunk);
    // Ends the writing thread, after the queued bytes are written or, abandoning, dropped.
    void StopWriter(bool abandon);

    int mDirFd = -1;
    int mFd = -1;
    QByteArray mName;
    QByteArray mTempName;
    QString mFolder;
    qint64 mWritten = 0;
    qint64 mWrittenBack = 0; // bytes handed to the disk so far
    bool mCommitted = false;
    std::future<bool> mCommit;

    std::thread mWriter;
    mutable std::mutex mMutex; // guards what follows
    std::condition_variable mWake;
    std::condition_variable mRoom;
    std::deque<QByteArray> mQueue;
    qint64 mQueued = 0;
    bool mStopWriter = false;
    bool mAbandon = false;
    bool mWriteFailed = false;
};
