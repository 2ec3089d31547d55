#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int kNameAttempts = 16;
// Written bytes are handed to the disk in pieces of this size while the file grows, so that the
// final sync before the rename has little left to do.
constexpr qint64 kWritebackPiece = 8 * 1024 * 1024;

QByteArray TemporaryName()
{
    return QByteArrayLiteral(".vantorel-") +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16) + QByteArrayLiteral(".part");
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    Discard();
}

bool ReplacingFile::Open(const QString& target)
{
    Discard();
    mCommitted = false;
    mWriteFailed = false; // no writing thread runs now
    const QFileInfo info(target);
    if (target.isEmpty() || !info.isAbsolute() || info.fileName().isEmpty())
        return false;
    mFolder = QDir::cleanPath(info.absolutePath());
    mName = QFile::encodeName(info.fileName());
    mDirFd = ::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mDirFd < 0)
        return false;
    // The target itself is never a link, a folder or a device: only a missing or a regular file.
    struct stat st {};
    if (::fstatat(mDirFd, mName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            Discard();
            return false;
        }
    } else if (errno != ENOENT) {
        Discard();
        return false;
    }
    for (int i = 0; i < kNameAttempts && mFd < 0; ++i) {
        mTempName = TemporaryName();
        mFd = ::openat(mDirFd, mTempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0666);
        if (mFd < 0 && errno != EEXIST)
            break;
    }
    if (mFd < 0) {
        mTempName.clear();
        Discard();
        return false;
    }
    mWriter = std::thread([this] { WriterLoop(); });
    return true;
}

bool ReplacingFile::Write(const char* data, qint64 length)
{
    if (mFd < 0 || length < 0)
        return false;
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mWriteFailed || mStopWriter)
        return false;
    mQueue.emplace_back(data, length);
    mQueued += length;
    mWake.notify_one();
    return true;
}

bool ReplacingFile::WaitForRoom(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mRoom.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return mQueued < kMaxQueued || mWriteFailed || !mWriter.joinable(); });
}

bool ReplacingFile::WriteFailed() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mWriteFailed;
}

bool ReplacingFile::WriteOut(const QByteArray& chunk)
{
    const char* data = chunk.constData();
    qint64 length = chunk.size();
    while (length > 0) {
        const ssize_t n = ::write(mFd, data, static_cast<size_t>(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
        mWritten += n;
    }
    if (mWritten - mWrittenBack >= kWritebackPiece) {
        // Only started here, never waited for: the wait is the commit's.
        ::sync_file_range(mFd, mWrittenBack, mWritten - mWrittenBack, SYNC_FILE_RANGE_WRITE);
        mWrittenBack = mWritten;
    }
    return true;
}

void ReplacingFile::WriterLoop()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return !mQueue.empty() || mStopWriter; });
        if (mQueue.empty() || mAbandon) {
            mQueue.clear();
            mQueued = 0;
            mRoom.notify_all();
            return;
        }
        const QByteArray chunk = std::move(mQueue.front());
        mQueue.pop_front();
        const bool failed = mWriteFailed;
        lock.unlock();
        const bool ok = !failed && WriteOut(chunk);
        lock.lock();
        mWriteFailed = mWriteFailed || !ok;
        mQueued -= chunk.size();
        mRoom.notify_all();
    }
}

void ReplacingFile::StopWriter(bool abandon)
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStopWriter = true;
        mAbandon = mAbandon || abandon;
        mWake.notify_one();
    }
    if (mWriter.joinable())
        mWriter.join();
}

bool ReplacingFile::Replace()
{
    // The bytes still waiting go to the file first.
    StopWriter(false);
    if (WriteFailed()) {
        ::close(mFd);
        mFd = -1;
        return false;
    }
    // Every byte is on the disk before the new name is: a journaling file system then never
    // shows the new name with less than the whole file, and a crash before it keeps the old
    // file. (A full fsync would add the journal's commit, which can stall for long on a busy
    // disk, for durability the replaced file does not need.)
    const bool flushed =
        mWritten == 0 || ::sync_file_range(mFd, 0, mWritten,
                                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                               SYNC_FILE_RANGE_WAIT_AFTER) == 0;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    // rename replaces the directory entry itself, whatever it has become meanwhile. When it
    // drops the old file's last name and nobody has the file open, its blocks are freed
    // here, on this thread.
    return flushed && closed && ::renameat(mDirFd, mTempName.constData(), mDirFd, mName.constData()) == 0;
}

void ReplacingFile::StartCommit()
{
    mCommitted = false;
    if (mFd < 0 || mCommit.valid())
        return;
    mCommit = std::async(std::launch::async, [this] { return Replace(); });
}

bool ReplacingFile::CommitDone(int timeoutMs)
{
    if (!mCommit.valid())
        return true;
    if (mCommit.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return false;
    mCommitted = mCommit.get();
    if (mCommitted)
        mTempName.clear();
    Discard();
    return true;
}

void ReplacingFile::Discard()
{
    // A commit under way owns the descriptors until it ends.
    if (mCommit.valid()) {
        mCommitted = mCommit.get();
        if (mCommitted)
            mTempName.clear();
    }
    // What still waits for the disk is dropped.
    StopWriter(true);
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (mDirFd >= 0) {
        if (!mTempName.isEmpty())
            ::unlinkat(mDirFd, mTempName.constData(), 0);
        ::close(mDirFd);
        mDirFd = -1;
    }
    mTempName.clear();
    mWritten = 0;
    mWrittenBack = 0;
    const std::lock_guard<std::mutex> lock(mMutex);
    mQueue.clear();
    mQueued = 0;
    mStopWriter = false;
    mAbandon = false;
}

QString ReplacingFile::TemporaryPath() const
{
    return mFd >= 0 ? mFolder + QLatin1Char('/') + QFile::decodeName(mTempName) : QString();
}
