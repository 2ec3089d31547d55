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
    // Brings the bytes to the disk and puts the file in the target's place. False (and the
    // target untouched) when any of that fails.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

    // Where the bytes go until Commit (empty when not open).
    QString TemporaryPath() const;

  private:
    int mDirFd = -1;
    int mFd = -1;
    QByteArray mName;
    QByteArray mTempName;
    QString mFolder;
};
