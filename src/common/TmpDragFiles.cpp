#include "common/TmpDragFiles.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool OwnRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

TmpDragFiles::TmpDragFiles(QString folder) : mFolder(std::move(folder)) {}

QString TmpDragFiles::DefaultFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("vantorel-%1").arg(geteuid()));
}

bool TmpDragFiles::EnsureFolder()
{
    if (mFolder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(mFolder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Whatever was there before must be our own real folder, and private.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

std::optional<QFileInfo> TmpDragFiles::Make(const QString& name)
{
    if (!EnsureFolder())
        return std::nullopt;
    const QString filePath = QDir(mFolder).filePath(name);
    const QByteArray path = QFile::encodeName(filePath);

    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST)
            return std::nullopt;
        // Already there: handed out as it is, but only when it is our own plain file.
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !OwnRegularFile(st))
            return std::nullopt;
        return QFileInfo(filePath);
    }
    const bool written = WriteAll(fd, name.toUtf8());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.constData());
        return std::nullopt;
    }
    return QFileInfo(filePath);
}

std::optional<QFileInfo> TmpDragFiles::TmpDragFile()
{
    return Make(BaseName());
}

std::optional<QFileInfo> TmpDragFiles::TmpDragFile(qint64 index)
{
    if (index > mMaxTmpDragFileCount)
        mMaxTmpDragFileCount = index;
    return Make(BaseName() + QString::number(index));
}

void TmpDragFiles::ClearReadOnly(const QString& name)
{
    const QByteArray path = QFile::encodeName(QDir(mFolder).filePath(name));
    // Opened without following a link and without blocking on anything special.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && OwnRegularFile(st) && (st.st_mode & S_IWUSR) == 0)
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

void TmpDragFiles::DeleteTmpFolder()
{
    if (mFolder.isEmpty())
        return;
    for (qint64 i = 0; i <= mMaxTmpDragFileCount; ++i)
        ClearReadOnly(BaseName() + QString::number(i));
    ClearReadOnly(BaseName());
}
