#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Present(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The device of the item itself (a link's own place, not what it leads to).
bool DeviceOf(const QString& path, dev_t& device)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

bool MakePrivateDir(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of this user's own: not a link, and not made by someone else (who could read
// what is set aside in it).
bool OwnDir(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

// A trash folder with its files/ and info/ folders, made when missing; one that is a link or
// belongs to someone else is not used.
bool Usable(const QString& trash, bool create)
{
    if (create && !QDir().mkpath(QFileInfo(trash).path()))
        return false;
    if (create && !MakePrivateDir(trash))
        return false;
    if (!OwnDir(trash))
        return false;
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    return MakePrivateDir(files) && OwnDir(files) && MakePrivateDir(info) && OwnDir(info);
}

QString HomeTrash()
{
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Trash");
}

// The trash on the item's own volume.
QString VolumeTrash(const QString& item)
{
    const QString top = QStorageInfo(QFileInfo(item).absolutePath()).rootPath();
    return top.isEmpty() ? QString() : Trash::VolumeTrashFolder(top);
}

class DesktopTrash final : public Trash {
  public:
    bool MoveToTrash(const QString& path) override
    {
        if (path.isEmpty() || !Present(path))
            return false;
        const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        dev_t itemDevice{};
        dev_t homeDevice{};
        QString trash = HomeTrash();
        if (!DeviceOf(source, itemDevice) || !Usable(trash, true) || !DeviceOf(trash, homeDevice) ||
            homeDevice != itemDevice)
            trash = VolumeTrash(source);
        if (trash.isEmpty())
            return false;
        return MoveInto(source, trash);
    }

  private:
    static bool MoveInto(const QString& source, const QString& trash)
    {
        const QString base = QFileInfo(source).fileName();
        const QByteArray info =
            "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source, "/") +
            "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
        for (int n = 1; n < 1000; ++n) {
            const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
            const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
            // The info file is created exclusively: it reserves the name.
            const int fd = ::open(QFile::encodeName(infoPath).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
            ::close(fd);
            const QString target = trash + QStringLiteral("/files/") + name;
            if (written && !Present(target) &&
                ::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
                return !Present(source);
            ::unlink(QFile::encodeName(infoPath).constData());
            if (written && Present(target))
                continue;
            return false;
        }
        return false;
    }
};

} // namespace

QString Trash::VolumeTrashFolder(const QString& topdir)
{
    const QString uid = QString::number(::getuid());
    const QString shared = topdir + QStringLiteral("/.Trash");
    struct stat st {};
    if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) && Usable(shared + QLatin1Char('/') + uid, true))
        return shared + QLatin1Char('/') + uid;
    const QString own = topdir + QStringLiteral("/.Trash-") + uid;
    return Usable(own, true) ? own : QString();
}

Trash& Trash::Default()
{
    static DesktopTrash trash;
    return trash;
}
