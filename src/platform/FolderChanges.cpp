/*
 * Encodes Qt paths for the file system and makes each change through the installed DiskCalls,
 * refusing an empty path before the disk is asked.
 */
#include "platform/FolderChanges.h"

#include "platform/DiskCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace FolderChanges {

bool MakeFolder(const QString& path)
{
    return !path.isEmpty() && DiskCalls::Instance().MakeFolder(QFile::encodeName(path).constData()) == 0;
}

// Climbs by recursion to a path that exists, then makes folders on the way back: with only /a
// there, /a/b/c makes /a/b first, then c. The root is its own parent, which ends the climb.
bool MakePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || QDir::isRelativePath(clean))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakePath(parent))
        return false;
    if (DiskCalls::Instance().MakeFolder(name.constData()) == 0)
        return true;
    // Another process may have made the folder since the first stat; that is success too, unless
    // the item is no folder.
    return errno == EEXIST && ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Move(const QString& from, const QString& to)
{
    return !from.isEmpty() && !to.isEmpty() &&
           DiskCalls::Instance().Move(QFile::encodeName(from).constData(),
                                      QFile::encodeName(to).constData()) == 0;
}

bool RemoveFile(const QString& path)
{
    return !path.isEmpty() && DiskCalls::Instance().RemoveFile(QFile::encodeName(path).constData()) == 0;
}

} // namespace FolderChanges
