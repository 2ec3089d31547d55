#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNameAttempts = 16;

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
    }
    return true;
}

bool ReplacingFile::Commit()
{
    if (mFd < 0)
        return false;
    const bool synced = ::fsync(mFd) == 0;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    // rename replaces the directory entry itself, whatever it has become meanwhile.
    if (!synced || !closed || ::renameat(mDirFd, mTempName.constData(), mDirFd, mName.constData()) != 0) {
        Discard();
        return false;
    }
    mTempName.clear();
    ::fsync(mDirFd); // the new name on the disk as well; a failure here loses nothing
    Discard();
    return true;
}

void ReplacingFile::Discard()
{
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
}

QString ReplacingFile::TemporaryPath() const
{
    return mFd >= 0 ? mFolder + QLatin1Char('/') + QFile::decodeName(mTempName) : QString();
}
