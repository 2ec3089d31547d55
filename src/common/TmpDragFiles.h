#pragma once

#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#include <optional>

// The temporary drag files "vtrtmp.file" and "vtrtmp.file<index>": small text files whose
// content is their own name. They live in a private per-user folder (mode 0700) inside the
// temporary-files folder, are created exclusively and stay after the process ends.
class TmpDragFiles {
  public:
    // folder: where the files live; created (mode 0700) on first use when missing.
    explicit TmpDragFiles(QString folder = DefaultFolder());

    // "<temporary-files folder>/vantorel-<user id>".
    static QString DefaultFolder();

    // The unnumbered file, created when missing; an existing one is returned untouched.
    // nullopt when the folder or the file cannot be had (not ours, a link, a write error).
    std::optional<QFileInfo> TmpDragFile();
    // The numbered file for index; raises MaxTmpDragFileCount to index.
    std::optional<QFileInfo> TmpDragFile(qint64 index);

    // Clears the read-only mark of the drag files numbered 0 to MaxTmpDragFileCount, then of
    // the unnumbered one. Only regular files of this user are touched, never a link; no file
    // is created, written or deleted.
    void DeleteTmpFolder();

    qint64 MaxTmpDragFileCount() const { return mMaxTmpDragFileCount; }
    const QString& Folder() const { return mFolder; }

    static QString BaseName() { return QStringLiteral("vtrtmp.file"); }

  private:
    bool EnsureFolder();
    std::optional<QFileInfo> Make(const QString& name);
    void ClearReadOnly(const QString& name);

    QString mFolder;
    qint64 mMaxTmpDragFileCount = 0;
};
