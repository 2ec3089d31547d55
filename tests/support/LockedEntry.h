#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes one file-system entry unchangeable while the object lives: read-only modes for an
// ordinary user, the immutable flag for root (who ignores modes).
// - A file can then be neither deleted nor written.
// - In a folder nothing can be added, renamed or deleted; its files can still be written.
// Ready() is False where neither works (then the test skips).
class LockedEntry {
  public:
    explicit LockedEntry(const QString& path) : mPath(path), mFolder(QFileInfo(path).absolutePath())
    {
        mIsFolder = QFileInfo(path).isDir();
        if (geteuid() == 0) {
            mReady = mFlagSet = SetImmutable(true);
            return;
        }
        mReady = ::chmod(Native(mIsFolder ? mPath : mFolder), 0500) == 0 &&
                 (mIsFolder || ::chmod(Native(mPath), 0400) == 0);
    }
    ~LockedEntry()
    {
        if (geteuid() == 0) {
            if (mFlagSet)
                SetImmutable(false);
            return;
        }
        ::chmod(Native(mIsFolder ? mPath : mFolder), 0700);
        if (!mIsFolder)
            ::chmod(Native(mPath), 0600);
    }
    LockedEntry(const LockedEntry&) = delete;
    LockedEntry& operator=(const LockedEntry&) = delete;

    bool Ready() const { return mReady; }

  private:
    static const char* Native(const QString& path)
    {
        static thread_local QByteArray bytes;
        bytes = QFile::encodeName(path);
        return bytes.constData();
    }
    bool SetImmutable(bool on)
    {
        const int fd = ::open(Native(mPath), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString mPath;
    QString mFolder;
    bool mIsFolder = false;
    bool mReady = false;
    bool mFlagSet = false;
};
