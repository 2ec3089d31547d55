/*
 * Counts what a new job would hold. Chosen items pass Usable, folders are walked depth first, and
 * files end in AddFile, which adds size and file number to the caller's Count. The set of visited
 * folders is handed down the recursion, while the canonical root stays fixed, so that links deep
 * down are still measured against the chosen folder.
 */
#include "common/NewJobFiles.h"

#include <QDir>
#include <QFile>
#include <QVarLengthArray>

#include <minizip/unzip.h>

bool NewJobFiles::Usable(const QFileInfo& item)
{
    if (item.filePath().isEmpty() || item.isSymLink())
        return false;
    return item.exists() && !item.isHidden();
}

bool NewJobFiles::IsLinkedFileInside(const QFileInfo& item, const QString& root)
{
    // As the upload takes it: a link to a file that stays inside the chosen folder.
    if (!item.isSymLink() || item.isHidden() || !item.isFile() || root.isEmpty())
        return false;
    // The slash keeps siblings out: with root "/a/job", a target in "/a/job2" shares the prefix
    // but does not match.
    return item.canonicalFilePath().startsWith(root + QLatin1Char('/'));
}

bool NewJobFiles::IsZipName(const QString& name)
{
    return name.right(4).compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0;
}

bool NewJobFiles::CheckFiles(const QList<QFileInfo>& items, Count& count, const ZeroLengthFile& tooSmall)
{
    QString jobName;
    // Shared by all items, so a folder chosen together with its parent is walked once, whichever
    // comes first. Files chosen directly are not tracked.
    QSet<QString> visited;
    for (const QFileInfo& stale : items) {
        const QFileInfo item(stale.filePath()); // what the disk holds now, not when it was chosen
        if (!Usable(item))
            continue;
        // Taken before anything is counted: an empty first file still gives the job its name if a
        // later item counts.
        if (jobName.isEmpty())
            jobName = item.fileName();
        if (item.isDir())
            Walk(item, item.canonicalFilePath(), count, tooSmall, visited);
        else
            AddFile(item, count, tooSmall);
    }
    if (count.FileCount == 0)
        return false;
    count.JobName = jobName;
    return true;
}

void NewJobFiles::CheckFolder(const QFileInfo& folder, Count& count, const ZeroLengthFile& tooSmall)
{
    QSet<QString> visited;
    Walk(folder, folder.canonicalFilePath(), count, tooSmall, visited);
}

void NewJobFiles::Walk(const QFileInfo& folder, const QString& root, Count& count,
                       const ZeroLengthFile& tooSmall, QSet<QString>& visited)
{
    const QString key = folder.canonicalFilePath();
    if (key.isEmpty() || visited.contains(key))
        return;
    visited.insert(key);
    // The children are listed first; a message box during the walk lets the user change
    // the folder, which then no longer changes what is walked.
    const QFileInfoList children =
        QDir(folder.filePath())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& listed : children) {
        const QFileInfo child(listed.filePath());
        // Must come before Usable, which refuses every link and would drop these too.
        if (IsLinkedFileInside(child, root)) {
            AddFile(child, count, tooSmall);
            continue;
        }
        if (!Usable(child))
            continue;
        if (child.isDir())
            Walk(child, root, count, tooSmall, visited);
        else
            AddFile(child, count, tooSmall);
    }
}

void NewJobFiles::AddFile(const QFileInfo& file, Count& count, const ZeroLengthFile& tooSmall)
{
    const qint64 length = file.size();
    if (length <= 0) {
        if (tooSmall)
            tooSmall(file.fileName());
        return;
    }
    count.TotalFileSize += length;
    // Size and number go separate ways for an archive: 2000 bytes holding two files add 2000 to
    // the size and 2 to the count.
    count.FileCount += IsZipName(file.fileName()) ? FileCountOfZipFiles(file) : 1;
}

qint64 NewJobFiles::FileCountOfZipFiles(const QFileInfo& file)
{
    const QByteArray path = QFile::encodeName(file.filePath());
    unzFile zip = unzOpen64(path.constData());
    if (!zip)
        return 1;
    qint64 counted = 0;
    int code = unzGoToFirstFile(zip);
    while (code == UNZ_OK) {
        unz_file_info64 info{};
        code = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (code != UNZ_OK)
            break;
        // The first call gave only the name's length; the second fills a buffer of that length
        // plus the closing zero byte.
        QVarLengthArray<char, 256> name(qsizetype(info.size_filename) + 1);
        code = unzGetCurrentFileInfo64(zip, nullptr, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0);
        if (code != UNZ_OK)
            break;
        const QByteArray entry(name.constData(), qsizetype(info.size_filename));
        if (!entry.endsWith('/') && !entry.contains("._"))
            ++counted;
        code = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // An error midway keeps what was counted so far; an archive of folders alone still counts as
    // one file.
    return counted > 0 ? counted : 1;
}
