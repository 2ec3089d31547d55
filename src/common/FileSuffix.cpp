/*
 * Cuts suffixes from names and walks a relative path below a base folder, using the suffix test to
 * tell a missing folder to create from a file name to leave alone.
 */
#include "common/FileSuffix.h"

#include "common/PathComponent.h"

#include <QDir>
#include <QStringList>

namespace FileExtension {

QString FileSuffix(const QString& displayName)
{
    // The first dot decides whether there is a suffix, the last where it starts: "a.tar.gz" gives
    // ".gz".
    const qsizetype first = displayName.indexOf(QLatin1Char('.'));
    if (first <= 0)
        return {};
    return displayName.mid(displayName.lastIndexOf(QLatin1Char('.')));
}

QString FileSuffix(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        return {};
    return FileSuffix(item.fileName());
}

std::optional<QFileInfo> CreateAsFolderRec(const QFileInfo& base, const QString& relativePath,
                                           const QString& pathMode)
{
    if (base.filePath().isEmpty())
        return std::nullopt;
    if (pathMode.compare(QLatin1String("WindowsPath"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    QFileInfo item = base;
    const QStringList parts = relativePath.split(QLatin1Char('\\'));
    for (const QString& part : parts) {
        if (!Globals::IsPathComponent(part))
            return std::nullopt;
        item = QFileInfo(QDir(item.filePath()).filePath(part));
        // A link on the way could lead the walk out of the base folder.
        if (item.isSymLink())
            return std::nullopt;
        // A missing "v1.2" counts as a file here, so "v1.2\sub" fails at "sub": mkdir makes one
        // level only.
        if (!item.exists() && FileSuffix(part).isEmpty()) {
            if (!QDir().mkdir(item.filePath()))
                return std::nullopt;
            // QFileInfo caches what it read; without this the returned item could still report the
            // new folder as missing.
            item.refresh();
        }
    }
    return item;
}

} // namespace FileExtension
