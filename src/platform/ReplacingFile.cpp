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
// final sync before the rename has little left to do and does not stall the caller.
constexpr qint64 kWritebackPiece = 8 * 1024 * 1024;
// How much FlushStep waits for at a time.
constexpr qint64 kFlushPiece = 2 * 1024 * 1024;
// How much of a replaced file ReleaseOldFile frees at a time.
constexpr qint64 kReleasePiece = 16 * 1024 * 1024;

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
    return true;
}

bool ReplacingFile::Write(const char* data, qint64 length)
{
    if (mFd < 0)
        return false;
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
        // Only started here, never waited for: the wait is FlushStep's, in small pieces.
        ::sync_file_range(mFd, mWrittenBack, mWritten - mWrittenBack, SYNC_FILE_RANGE_WRITE);
        mWrittenBack = mWritten;
    }
    return true;
}

bool ReplacingFile::FlushStep()
{
    if (mFd < 0 || mFlushed >= mWritten)
        return false;
    const qint64 piece = qMin(kFlushPiece, mWritten - mFlushed);
    if (::sync_file_range(mFd, mFlushed, piece,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
        0) {
        mFlushFailed = true;
        return false;
    }
    mFlushed += piece;
    return mFlushed < mWritten;
}

bool ReplacingFile::Commit()
{
    if (mFd < 0)
        return false;
    while (FlushStep()) {
    }
    // Every byte is on the disk before the new name is: a journaling file system then never
    // shows the new name with less than the whole file, and a crash before it keeps the old
    // file. (A full fsync would add the journal's commit, which can stall for long on a busy
    // disk, for durability the replaced file does not need.)
    const bool flushed = !mFlushFailed && mFlushed >= mWritten;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    // The old file is held open over the rename: freeing a large file's blocks takes long,
    // and ReleaseOldFile does it in pieces instead of the rename at once.
    HoldOldFile();
    // rename replaces the directory entry itself, whatever it has become meanwhile.
    if (!flushed || !closed || ::renameat(mDirFd, mTempName.constData(), mDirFd, mName.constData()) != 0) {
        Discard();
        return false;
    }
    mTempName.clear();
    struct stat st {};
    // Another name of the old file keeps its bytes: then they are not ours to free.
    if (mOldFd >= 0 && (::fstat(mOldFd, &st) != 0 || st.st_nlink != 0 || !mOldWritable)) {
        ::close(mOldFd);
        mOldFd = -1;
    }
    const int old = std::exchange(mOldFd, -1);
    Discard();
    mOldFd = old;
    return true;
}

bool ReplacingFile::ReleaseOldFile()
{
    if (mOldFd < 0)
        return false;
    struct stat st {};
    if (::fstat(mOldFd, &st) != 0 || st.st_size == 0 ||
        ::ftruncate(mOldFd, st.st_size - qMin<qint64>(st.st_size, kReleasePiece)) != 0 ||
        st.st_size <= kReleasePiece) {
        ::close(mOldFd);
        mOldFd = -1;
        return false;
    }
    return true;
}

void ReplacingFile::HoldOldFile()
{
    mOldWritable = true;
    mOldFd = ::openat(mDirFd, mName.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (mOldFd < 0) {
        mOldWritable = false;
        mOldFd = ::openat(mDirFd, mName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    struct stat st {};
    if (mOldFd >= 0 && (::fstat(mOldFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(mOldFd);
        mOldFd = -1;
    }
}

void ReplacingFile::Discard()
{
    if (mOldFd >= 0) {
        ::close(mOldFd);
        mOldFd = -1;
    }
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
    mFlushed = 0;
    mFlushFailed = false;
}

QString ReplacingFile::TemporaryPath() const
{
    return mFd >= 0 ? mFolder + QLatin1Char('/') + QFile::decodeName(mTempName) : QString();
}
