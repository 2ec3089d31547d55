#include "platform/ReplacingFile.h"
#include "platform/TemporaryFileList.h"

#include "platform/DiskCalls.h"
#include "platform/FileThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kNameAttempts = 16;
// Written bytes are handed to the disk in pieces of this size while the file grows, so that the
// flush before the rename has little left to do.
constexpr qint64 kWritebackPiece = 8 * 1024 * 1024;

QByteArray TemporaryName()
{
    return QByteArrayLiteral(".vantorel-") +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16) + QByteArrayLiteral(".part");
}

} // namespace

struct ReplacingFile::Shared {
    enum class State { Creating, Open, Ended };

    Shared(DiskCalls& calls, QByteArray inFolder, QByteArray inName)
        : disk(calls), folder(std::move(inFolder)), name(std::move(inName))
    {
    }

    DiskCalls& disk;
    const QByteArray folder;
    const QByteArray name;

    // The writing thread's own; published to others by the change of state.
    int dirFd = -1;
    int fd = -1;
    QByteArray tempName;
    qint64 written = 0;
    qint64 writtenBack = 0;

    mutable std::mutex mutex;        // guards what follows
    std::condition_variable wake;    // work for the writing thread
    std::condition_variable changed; // room in the queue, a change of state
    std::deque<QByteArray> queue;
    qint64 queued = 0;
    State state = State::Creating;
    bool writeFailed = false;
    bool commit = false;
    bool abandon = false;
    bool committed = false;
    std::function<void()> wakeCaller; // see SetWake

    void Run();
    bool Create();
    bool WriteOut(const QByteArray& chunk);
    bool Replace();
    void Publish(State next)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        state = next;
        Changed();
    }
    // With the mutex held.
    void Changed()
    {
        changed.notify_all();
        if (wakeCaller)
            wakeCaller();
    }
};

bool ReplacingFile::Shared::Create()
{
    dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    // The target itself is never a link, a folder or a device: only a missing or a regular file.
    struct stat st {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    for (int i = 0; i < kNameAttempts; ++i) {
        const QByteArray candidate = TemporaryName();
        fd = disk.CreateExclusive(dirFd, candidate.constData());
        if (fd >= 0) {
            tempName = candidate;
            TemporaryFileList::Add(folder + '/' + tempName);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFile::Shared::WriteOut(const QByteArray& chunk)
{
    const char* data = chunk.constData();
    qint64 length = chunk.size();
    while (length > 0) {
        const ssize_t n = disk.Write(fd, data, static_cast<size_t>(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
        written += n;
    }
    if (written - writtenBack >= kWritebackPiece) {
        // Only started here, never waited for: the wait is the flush's before the rename.
        ::sync_file_range(fd, writtenBack, written - writtenBack, SYNC_FILE_RANGE_WRITE);
        writtenBack = written;
    }
    return true;
}

bool ReplacingFile::Shared::Replace()
{
    // Every byte and the file's size are on the drive before the new name is: a crash or a
    // power cut after the rename never shows the target with less than the whole file.
    const bool flushed = disk.FlushData(fd) == 0;
    const bool closed = ::close(fd) == 0;
    fd = -1;
    if (!flushed || !closed) {
        const std::lock_guard<std::mutex> lock(mutex);
        writeFailed = true;
        return false;
    }
    // The process is ending without waiting for this file any more (its end gave up on the disk,
    // or it ends by exit()): the file is being removed, never put in place.
    if (!TemporaryFileList::Listed(folder + '/' + tempName))
        return false;
    // rename replaces the directory entry itself, whatever it has become meanwhile. When it
    // drops the old file's last name and nobody has the file open, its blocks are freed here.
    return disk.Rename(dirFd, tempName.constData(), name.constData()) == 0;
}

void ReplacingFile::Shared::Run()
{
    const bool created = Create();
    Publish(created ? State::Open : State::Ended);
    bool done = false;
    std::unique_lock<std::mutex> lock(mutex);
    while (created) {
        wake.wait(lock, [this] { return !queue.empty() || commit || abandon; });
        if (abandon)
            break;
        if (!queue.empty()) {
            const QByteArray chunk = std::move(queue.front());
            queue.pop_front();
            const bool failed = writeFailed;
            lock.unlock();
            const bool ok = !failed && WriteOut(chunk);
            lock.lock();
            const bool wasFull = queued >= ReplacingFile::kMaxQueued;
            const bool failedNow = !writeFailed && !ok;
            writeFailed = writeFailed || !ok;
            queued -= chunk.size();
            if (failedNow || (wasFull && queued < ReplacingFile::kMaxQueued))
                Changed();
            else
                changed.notify_all();
            continue;
        }
        // Every byte handed over is written: the commit.
        const bool failed = writeFailed;
        lock.unlock();
        done = !failed && Replace();
        lock.lock();
        break;
    }
    queue.clear();
    queued = 0;
    lock.unlock();

    if (fd >= 0)
        ::close(fd);
    if (!done && !tempName.isEmpty())
        disk.Unlink(dirFd, tempName.constData());
    if (!tempName.isEmpty())
        TemporaryFileList::Remove(folder + '/' + tempName);
    if (dirFd >= 0)
        ::close(dirFd);
    lock.lock();
    committed = done;
    state = State::Ended;
    Changed();
}

ReplacingFile::~ReplacingFile()
{
    // A window that closes or a program that ends after the last byte has arrived: the download
    // is whole, so its last writes, flush and rename go on (the program's end waits for them).
    if (mCommitStarted) {
        SetWake({});
        return;
    }
    Discard();
}

bool ReplacingFile::Open(const QString& target)
{
    Discard();
    mCommitStarted = false;
    mCommitted = false;
    // Only the text here: whatever asks the disk runs on the writing thread.
    const QFileInfo info(target);
    if (target.isEmpty() || !info.isAbsolute() || info.fileName().isEmpty())
        return false;
    auto shared = std::make_shared<Shared>(DiskCalls::Instance(),
                                           QFile::encodeName(QDir::cleanPath(info.absolutePath())),
                                           QFile::encodeName(info.fileName()));
    if (!FileThreads::Start([shared] { shared->Run(); }))
        return false;
    mShared = std::move(shared);
    return true;
}

bool ReplacingFile::OpenDone(int timeoutMs)
{
    if (!mShared)
        return true;
    std::unique_lock<std::mutex> lock(mShared->mutex);
    return mShared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return mShared->state != Shared::State::Creating; });
}

bool ReplacingFile::IsOpen() const
{
    if (!mShared)
        return false;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->state == Shared::State::Open && !mShared->commit && !mShared->abandon;
}

bool ReplacingFile::Write(const char* data, qint64 length)
{
    if (!mShared || length < 0)
        return false;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    if (mShared->state != Shared::State::Open || mShared->writeFailed || mShared->commit || mShared->abandon)
        return false;
    mShared->queue.emplace_back(data, length);
    mShared->queued += length;
    mShared->wake.notify_one();
    return true;
}

bool ReplacingFile::WaitForRoom(int timeoutMs)
{
    if (!mShared)
        return true;
    std::unique_lock<std::mutex> lock(mShared->mutex);
    return mShared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return mShared->queued < kMaxQueued || mShared->writeFailed || mShared->state == Shared::State::Ended;
    });
}

bool ReplacingFile::WriteFailed() const
{
    if (!mShared)
        return false;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    return mShared->writeFailed;
}

void ReplacingFile::StartCommit()
{
    mCommitted = false;
    if (!mShared || mCommitStarted)
        return;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    if (mShared->state != Shared::State::Open || mShared->abandon)
        return;
    mCommitStarted = true;
    mShared->commit = true;
    mShared->wake.notify_one();
}

bool ReplacingFile::CommitDone(int timeoutMs)
{
    if (!mShared || !mCommitStarted)
        return true;
    std::unique_lock<std::mutex> lock(mShared->mutex);
    if (!mShared->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return mShared->state == Shared::State::Ended; }))
        return false;
    mCommitted = mShared->committed;
    return true;
}

void ReplacingFile::Discard()
{
    if (!mShared)
        return;
    {
        const std::lock_guard<std::mutex> lock(mShared->mutex);
        mShared->abandon = true;
        mShared->wakeCaller = nullptr;
        mShared->wake.notify_one();
    }
    // The writing thread keeps what it needs and removes the temporary file itself.
    mShared.reset();
    mCommitStarted = false;
}

void ReplacingFile::SetWake(std::function<void()> wake)
{
    if (!mShared)
        return;
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    mShared->wakeCaller = std::move(wake);
}

QString ReplacingFile::TemporaryPath() const
{
    if (!mShared)
        return QString();
    const std::lock_guard<std::mutex> lock(mShared->mutex);
    if (mShared->state != Shared::State::Open)
        return QString();
    return QFile::decodeName(mShared->folder + '/' + mShared->tempName);
}

bool ReplacingFile::FinishPendingWork(int timeoutMs)
{
    return FileThreads::FinishPendingWork(timeoutMs);
}
