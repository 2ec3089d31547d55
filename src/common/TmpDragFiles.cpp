/*
 * Hands out small marker files in one private folder and later clears their read-only marks. Both
 * TmpDragFile forms go through Make, which ensures the folder first; the numbered form also
 * records the highest index, which bounds the loop in DeleteTmpFolder.
 */
#include "common/TmpDragFiles.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <utility>

TmpDragFiles::TmpDragFiles(QString folder) : mFolder(std::move(folder)) {}

QString TmpDragFiles::DefaultFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("vantorel-%1").arg(PrivateFiles::UserID()));
}

bool TmpDragFiles::EnsureFolder()
{
    return !mFolder.isEmpty() && PrivateFiles::EnsureFolder(mFolder);
}

std::optional<QFileInfo> TmpDragFiles::Make(const QString& name)
{
    if (!EnsureFolder())
        return std::nullopt;
    const QString filePath = QDir(mFolder).filePath(name);
    // An existing file is handed out as it is, but only when it is our own plain file.
    if (PrivateFiles::CreateExclusive(filePath, name.toUtf8()) == PrivateFiles::Creation::Failed)
        return std::nullopt;
    return QFileInfo(filePath);
}

std::optional<QFileInfo> TmpDragFiles::TmpDragFile()
{
    return Make(BaseName());
}

std::optional<QFileInfo> TmpDragFiles::TmpDragFile(qint64 index)
{
    // Raised before Make, so the index counts even when its file cannot be created.
    if (index > mMaxTmpDragFileCount)
        mMaxTmpDragFileCount = index;
    return Make(BaseName() + QString::number(index));
}

void TmpDragFiles::ClearReadOnly(const QString& name)
{
    PrivateFiles::ClearReadOnly(QDir(mFolder).filePath(name));
}

void TmpDragFiles::DeleteTmpFolder()
{
    if (mFolder.isEmpty())
        return;
    // Index 0 is included: after a request for index 3 alone, the numbers 0, 1, 2 and 3 are
    // visited.
    for (qint64 i = 0; i <= mMaxTmpDragFileCount; ++i)
        ClearReadOnly(BaseName() + QString::number(i));
    ClearReadOnly(BaseName());
}
