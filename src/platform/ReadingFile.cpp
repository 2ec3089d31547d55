/*
 * Reads a file ahead on a thread of its own and hands the bytes over through a queue of pieces.
 * Open starts the thread, which opens the file, publishes state and size, then fills the queue;
 * Take empties it on the caller's side and wakes the thread for more. Both sides meet in Shared,
 * under its mutex, which the thread lets go while it reads. Rewind and Close only leave a request
 * there, so neither waits for the disk.
 */
#include "platform/ReadingFile.h"

#include "platform/DiskCalls.h"
#include "platform/FileThreads.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Sixteen full pieces make up the 4 MiB of kMaxBuffered.
constexpr qint64 kPiece = 256 * 1024;

} // namespace

// Owned jointly by the ReadingFile and the thread's closure, so it lives until both have let go.
// The descriptor is not in here: it belongs to Run alone.
struct ReadingFile::Shared {
    enum class State { Opening, Open, Ended };

    Shared(DiskCalls& calls, QByteArray inPath) : disk(calls), path(std::move(inPath)) {}

    DiskCalls& disk;
    const QByteArray path;

    mutable std::mutex mutex;     // guards what follows
    std::condition_variable wake; // work for the reading thread
    State state = State::Opening;
    qint64 size = 0;
    std::deque<QByteArray> buffer;
    qint64 buffered = 0;
    qint64 offsetInFront = 0; // bytes of buffer.front() already taken
    bool atEnd = false;
    bool failed = false;
    bool closed = false;
    // The offset still to be sought, or -1 when no rewind is pending.
    qint64 rewindTo = -1;
    quint64 generation = 0; // counts rewinds: a piece read before one is dropped
    std::function<void()> wakeCaller;

    void Run();
    // Runs with the mutex held. The callback must therefore not call back into this ReadingFile,
    // whose methods lock the same mutex; in return, none can still be running once Close is back.
    void Changed()
    {
        if (wakeCaller)
            wakeCaller();
    }
};

void ReadingFile::Shared::Run()
{
    int fd = disk.OpenForReading(path.constData());
    struct stat st {};
    const bool opened = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::unique_lock<std::mutex> lock(mutex);
    state = opened ? State::Open : State::Ended;
    size = opened ? st.st_size : 0;
    Changed();
    while (opened) {
        // At the end, after a failure or with a full buffer the thread sleeps but stays, so that a
        // later Rewind can start it again. Once the file is open, only closed leads out of the
        // loop.
        wake.wait(lock, [this] {
            return closed || rewindTo >= 0 || (!atEnd && !failed && buffered < kMaxBuffered);
        });
        if (closed)
            break;
        // Handled before any further read, so the next piece comes from the new offset. Of several
        // rewinds made meanwhile, the last one counts.
        if (rewindTo >= 0) {
            const qint64 to = rewindTo;
            rewindTo = -1;
            buffer.clear();
            buffered = 0;
            offsetInFront = 0;
            atEnd = false;
            failed = ::lseek(fd, to, SEEK_SET) != to;
            if (failed)
                Changed();
            continue;
        }
        const quint64 readFor = generation;
        lock.unlock();
        QByteArray piece(kPiece, Qt::Uninitialized);
        ssize_t n = -1;
        do {
            n = disk.Read(fd, piece.data(), static_cast<size_t>(piece.size()));
        } while (n < 0 && errno == EINTR);
        // Close or Rewind may have run during the read, so both are checked before the piece is
        // used. A read begun at generation 0 that returns after a Rewind finds 1 and is dropped;
        // the loop then seeks.
        lock.lock();
        if (closed)
            break;
        if (readFor != generation)
            continue; // rewound meanwhile
        const bool wasEmpty = buffered == 0;
        if (n < 0) {
            failed = true;
        } else if (n == 0) {
            atEnd = true;
        } else {
            piece.truncate(n);
            buffer.push_back(std::move(piece));
            buffered += n;
        }
        // The caller is woken only when it had nothing to take; with bytes still buffered, Ready
        // was true already.
        if (wasEmpty)
            Changed();
    }
    state = State::Ended;
    buffer.clear();
    lock.unlock();
    // Outside the mutex, because closing may block. An item that opened but is no regular file is
    // closed here too.
    if (fd >= 0)
        ::close(fd);
}

ReadingFile::~ReadingFile()
{
    Close();
}

bool ReadingFile::Open(const QString& path)
{
    Close();
    if (path.isEmpty())
        return false;
    // The disk is looked up once, here on the caller's thread; the reading thread keeps using it
    // even if another is installed later.
    auto shared = std::make_shared<Shared>(DiskCalls::Instance(), QFile::encodeName(path));
    if (!FileThreads::Start([shared] { shared->Run(); }))
        return false;
    mShared = std::move(shared);
    return true;
}

bool ReadingFile::OpenDone() const
{
    if (!mShared)
        return true;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->state != Shared::State::Opening;
}

bool ReadingFile::IsOpen() const
{
    if (!mShared)
        return false;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->state == Shared::State::Open;
}

// Also 0 while the file is being opened and after a failed opening; IsOpen tells these from an
// empty file.
qint64 ReadingFile::Size() const
{
    if (!mShared)
        return 0;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->size;
}

bool ReadingFile::Ready() const
{
    if (!mShared)
        return true;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->state != Shared::State::Open || mShared->buffered > 0 || mShared->atEnd ||
           mShared->failed;
}

// A failure comes before the buffer: bytes read ahead but not yet taken are no longer given out.
qint64 ReadingFile::Take(char* data, qint64 max)
{
    if (!mShared)
        return -1;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    Shared& s = *mShared;
    if (s.state != Shared::State::Open || s.failed)
        return -1;
    qint64 taken = 0;
    while (taken < max && !s.buffer.empty()) {
        const QByteArray& front = s.buffer.front();
        // One call can span pieces: with max 100 and 10 bytes left in front, it takes those 10,
        // drops the piece and takes up to 90 from the next.
        const qint64 n = qMin(max - taken, front.size() - s.offsetInFront);
        std::memcpy(data + taken, front.constData() + s.offsetInFront, static_cast<size_t>(n));
        taken += n;
        s.offsetInFront += n;
        if (s.offsetInFront == front.size()) {
            s.buffer.pop_front();
            s.offsetInFront = 0;
        }
    }
    s.buffered -= taken;
    if (taken > 0)
        s.wake.notify_one();
    return taken;
}

void ReadingFile::Rewind(qint64 offset)
{
    if (!mShared || offset < 0)
        return;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    mShared->rewindTo = offset;
    ++mShared->generation;
    // Cleared here as well as in Run, so that a Take before the thread has sought cannot return
    // bytes from the old position.
    mShared->buffer.clear();
    mShared->buffered = 0;
    mShared->offsetInFront = 0;
    mShared->atEnd = false;
    mShared->failed = false;
    mShared->wake.notify_one();
}

// Needs an Open before it, since each Open starts with a new Shared. What became ready earlier is
// not reported again, so check OpenDone or Ready after setting it.
void ReadingFile::SetWake(std::function<void()> wake)
{
    if (!mShared)
        return;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    mShared->wakeCaller = std::move(wake);
}

void ReadingFile::Close()
{
    if (!mShared)
        return;
    {
        const std::lock_guard<std::mutex> lock(mShared->mutex);
        mShared->closed = true;
        mShared->wakeCaller = nullptr;
        mShared->wake.notify_one();
    }
    mShared.reset();
}
