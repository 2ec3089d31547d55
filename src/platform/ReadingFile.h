#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// A file read from start to end (an upload's source) by a thread of the file's own, ahead of
// its reader into a bounded buffer, as a download is written. Opening, taking the size and
// reading run on that thread, so a source on a stalled network share or USB stick holds up the
// upload, never the caller's thread. The thread outlives this object when the disk holds it;
// ReplacingFile::FinishPendingWork waits for it as well.
class ReadingFile {
  public:
    // At most this much is read ahead of the reader.
    static constexpr qint64 kMaxBuffered = 4 * 1024 * 1024;

    ReadingFile() = default;
    ~ReadingFile(); // closes without waiting
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;

    // Starts opening the file (only a regular file, the target of a link included); false when
    // no thread could be started or the path is empty.
    bool Open(const QString& path);
    // Whether the opening has ended (never waits).
    bool OpenDone() const;
    // Opened, and its size taken.
    bool IsOpen() const;
    // The file's size when it was opened.
    qint64 Size() const;

    // Whether Take has something to give now: bytes, the end, or a failure.
    bool Ready() const;
    // Up to max bytes read ahead; 0 at the end (or while nothing is ready); -1 once reading failed.
    qint64 Take(char* data, qint64 max);
    // Reads again from offset on (libcurl sends a body again); drops what was read ahead.
    void Rewind(qint64 offset);

    // Called on the reading thread whenever Ready or OpenDone may have become true; must not
    // block. Dropped by Close and never called after it.
    void SetWake(std::function<void()> wake);
    // Stops reading; the thread closes the file when the disk lets it.
    void Close();

    struct Shared; // what the file and its reading thread share

  private:
    std::shared_ptr<Shared> mShared;
};
