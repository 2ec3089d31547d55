#include "common/FolderItemExtension.h"

#include <QDir>
#include <QFile>
#include <QFileInfoList>

namespace FolderItemExtension {

namespace {

// PresentOnDisk on disk, a dangling link included.
bool PresentOnDisk(const QFileInfo& item)
{
    return item.isSymLink() || item.exists();
}

bool IsRealFolder(const QFileInfo& item)
{
    return item.isDir() && !item.isSymLink();
}

} // namespace

bool DeleteFileFolder(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        return true;
    QFileInfo fresh(item.filePath());
    if (!PresentOnDisk(fresh))
        return true;
    if (IsRealFolder(fresh))
        return DeleteFolderContent(fresh);
    return QFile::remove(fresh.filePath());
}

bool DeleteFolderContent(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        return true;
    const QFileInfo folder(item.filePath()); // not what a caller's copy remembers
    if (!IsRealFolder(folder))
        return DeleteFileFolder(folder);
    // One listing, one pass: an entry that cannot be deleted is left behind and counted.
    const QFileInfoList entries =
        QDir(folder.filePath())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool all = true;
    for (const QFileInfo& entry : entries) {
        if (!DeleteFileFolder(entry))
            all = false;
    }
    if (!all)
        return false;
    return QDir().rmdir(folder.filePath());
}

} // namespace FolderItemExtension
