#pragma once

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <functional>

// What a new job is made of: the files chosen, dropped or queued for it, counted (each
// entry of a zip archive as one file) and summed up, and the name proposed for the job.
// Only metadata and the archives' lists of entries are read, never file contents.
//
// The walks follow no link to a folder, and a folder met a second time (through a bind
// mount, say) is not walked again. A chosen item that is a link is left out; inside a
// chosen folder a link counts only when it leads to a file inside that folder, as the
// upload takes it.
class NewJobFiles {
  public:
    struct Count {
        qint64 FileCount = 0;
        qint64 TotalFileSize = 0; // bytes; an archive adds its own length
        QString JobName;          // the first usable item's display name
    };

    // Told about each zero-length file (its display name); the walk goes on afterwards.
    using ZeroLengthFile = std::function<void(const QString& displayName)>;

    // Walks the items in order and adds them to count. True when at least one file was
    // counted; only then is JobName written.
    static bool CheckFiles(const QList<QFileInfo>& items, Count& count, const ZeroLengthFile& tooSmall);
    // Adds every file below folder, at any depth, to count (JobName untouched).
    static void CheckFolder(const QFileInfo& folder, Count& count, const ZeroLengthFile& tooSmall);
    // The number of files in a zip archive: entries that are no folder ("…/") and hold no
    // "._" (resource forks such as __MACOSX/._a.jpg). At least 1, also for an archive
    // that cannot be read.
    static qint64 FileCountOfZipFiles(const QFileInfo& file);

    // An item the walks take: present, visible (not hidden) and no symbolic link.
    static bool Usable(const QFileInfo& item);
    // A link to a file inside the chosen folder root (canonical path).
    static bool IsLinkedFileInside(const QFileInfo& item, const QString& root);
    // Whether the name marks a zip archive (".zip" in any case at its end).
    static bool IsZipName(const QString& name);

  private:
    static void AddFile(const QFileInfo& file, Count& count, const ZeroLengthFile& tooSmall);
    static void Walk(const QFileInfo& folder, const QString& root, Count& count,
                     const ZeroLengthFile& tooSmall, QSet<QString>& visited);
};
