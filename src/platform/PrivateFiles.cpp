/*
 * Makes private files and folders with direct system calls, checking type and owner before
 * anything already there is accepted or changed. CreateExclusive does not make a missing folder,
 * so EnsureFolder comes before it. No state is kept between calls.
 */
#include "platform/PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

bool OwnRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// A write may take only part of the data, so the loop goes on from done; empty data succeeds
// without a write.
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

QString UserID()
{
    return QString::number(geteuid());
}

bool EnsureFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Whatever was there before must be our own real folder, and private.
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // Any right for group or others triggers the change: 0755 & 077 is 055, so the folder becomes
    // 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

Creation CreateExclusive(const QString& filePath, const QByteArray& content)
{
    const QByteArray path = QFile::encodeName(filePath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST)
            return Creation::Failed;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !OwnRegularFile(st))
            return Creation::Failed;
        return Creation::ExistingOwnFile;
    }
    const bool written = WriteAll(fd, content);
    // Closed even after a failed write; an error that shows only at close also counts as failure,
    // and the file is removed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.constData());
        return Creation::Failed;
    }
    return Creation::Created;
}

void ClearReadOnly(const QString& filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    // Opened without following a link and without blocking on anything special.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // Checked and changed through the same descriptor, so both concern one file even if the path
    // is replaced meanwhile. 0444 becomes 0644; the mask drops the file type bits.
    if (::fstat(fd, &st) == 0 && OwnRegularFile(st) && (st.st_mode & S_IWUSR) == 0)
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    ::close(fd);
}

} // namespace PrivateFiles
