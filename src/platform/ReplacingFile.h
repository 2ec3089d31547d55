#pragma once

#include <QString>
#include <QtGlobal>

// A file written piece by piece that replaces its target only when complete: the bytes go
// into a temporary file created exclusively beside the target (never through a link), and
// Commit renames it over the target. Until then, and whenever the writing fails or is
// abandoned, the target stays as it was and the temporary file is removed.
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
    // True when every byte was written.
    bool Write(const char* data, qint64 length);
    // Waits for a piece of the written bytes to reach the disk; true while some are left.
    // A caller that must stay responsive calls it between event-loop turns before Commit.
    bool FlushStep();
    // Brings the rest of the bytes to the disk and puts the file in the target's place. False
    // (and the target untouched) when any of that fails.
    bool Commit();
    // After Commit: frees a piece of the replaced file's blocks (which no other name keeps);
    // true while some are left. Call it between event-loop turns until it answers false;
    // whatever is left is freed at once by Discard or the destructor.
    bool ReleaseOldFile();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

    // Where the bytes go until Commit (empty when not open).
    QString TemporaryPath() const;

  private:
    void HoldOldFile();

    int mDirFd = -1;
    int mOldFd = -1; // the replaced file, held open to free its blocks in pieces
    bool mOldWritable = false;
    int mFd = -1;
    QByteArray mName;
    QByteArray mTempName;
    QString mFolder;
    qint64 mWritten = 0;
    qint64 mWrittenBack = 0; // bytes handed to the disk so far
    qint64 mFlushed = 0;     // bytes known to be on the disk
    bool mFlushFailed = false;
};
