#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// A file written piece by piece that replaces its target only when complete: the bytes go,
// through a writing thread of the file's own, into a temporary file created exclusively beside
// the target (never through a link), and the commit renames it over the target. Until then, and
// whenever the writing fails or is abandoned, the target stays as it was and the temporary file
// is removed. The replaced file is never written to: a program that still has it open keeps
// reading it whole, and its blocks are freed when the last reader closes it.
//
// Everything that waits for the disk (creating, writing, flushing, renaming, removing) runs on
// the writing thread; the caller's thread only hands work over and asks how it went, so it never
// waits for the disk. The thread outlives this object when work is left: FinishPendingWork waits
// for it at the program's end. Once the commit has started, every byte has been handed over: the
// file is whole, and the writing thread finishes it (writes, flush, rename) even when this object
// goes first.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    // Without waiting: discards a file whose commit has not started; one whose commit has started
    // is finished by the writing thread.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // target: an absolute path. Starts creating the temporary file; false when the path is no
    // absolute file path. The creation's outcome follows from OpenDone and IsOpen: refused when
    // the folder is missing, the target is a link or anything but a regular file, or the
    // temporary file cannot be created.
    bool Open(const QString& target);
    // Waits at most timeoutMs for the creation; true once it has ended.
    bool OpenDone(int timeoutMs);
    // Created, and neither committed nor discarded.
    bool IsOpen() const;
    // Hands the bytes to the writing thread; false once a write has failed (or the file is not
    // open).
    bool Write(const char* data, qint64 length);
    // How many bytes may wait for the disk at most: a caller that has handed that many waits
    // here (at most timeoutMs at a time) until they are fewer; true when there is room.
    static constexpr qint64 kMaxQueued = 32 * 1024 * 1024;
    bool WaitForRoom(int timeoutMs);
    // Whether the disk refused a write or the flush before the rename (also after the commit
    // has ended).
    bool WriteFailed() const;
    // Brings the bytes to the drive (fdatasync) and puts the file in the target's place, on the
    // writing thread, after every byte handed over.
    void StartCommit();
    // Waits at most timeoutMs for a started commit; true once it has ended.
    bool CommitDone(int timeoutMs);
    // The outcome of the commit once it has ended; a failed commit leaves the target untouched.
    bool Committed() const { return mCommitted; }
    // Drops what still waits for the disk and has the temporary file removed; the target stays
    // as it was. Does not wait: a commit already renaming ends as it would have.
    void Discard();

    // Called on the writing thread whenever a wait above may have ended (the creation or the
    // commit ended, room came back, a write failed), so that the caller's thread can sleep in
    // its event loop instead of asking again and again. It must not block; it is dropped by
    // Discard and never called after it.
    void SetWake(std::function<void()> wake);

    // Where the bytes go until the commit (empty when not open).
    QString TemporaryPath() const;

    // Waits at most timeoutMs until the own threads of every file of the process have ended
    // (temporary files removed, uploads' reading threads included); true when none is left.
    static bool FinishPendingWork(int timeoutMs);

    struct Shared; // what the file and its writing thread share

  private:
    std::shared_ptr<Shared> mShared;
    bool mCommitStarted = false;
    bool mCommitted = false;
};
