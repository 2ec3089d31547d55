/*
 * Keeps uploads as numbered files in one temporary folder; Keep renames a finished one to a name
 * made from its file identifier and notes it in the map that StoredFile reads. One mutex guards
 * the counter, the map and the changes in the folder. Pattern uses none of this state and computes
 * its bytes from the offset alone.
 */
#include "fakeservice/FakeFileContents.h"

#include <QDir>
#include <QFile>

FakeFileContents::FakeFileContents()
    : mFolder(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantorel-store-XXXXXX"))
{
}

QString FakeFileContents::NewUpload()
{
    std::lock_guard lock(mMutex);
    if (!mFolder->isValid())
        return {};
    const QString path = mFolder->filePath(QStringLiteral("upload-%1").arg(++mNext));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    return path;
}

bool FakeFileContents::Keep(const QString& uploadPath, const QString& fileID)
{
    std::lock_guard lock(mMutex);
    const QString target = mFolder->filePath(QStringLiteral("file-") + fileID.toLower());
    // QFile::rename does not overwrite, so an earlier file of the same identifier has to go first.
    QFile::remove(target);
    if (!QFile::rename(uploadPath, target))
        return false;
    mFiles.insert(fileID.toLower(), target);
    return true;
}

QString FakeFileContents::StoredFile(const QString& fileID) const
{
    std::lock_guard lock(mMutex);
    return mFiles.value(fileID.toLower());
}

QByteArray FakeFileContents::Pattern(qint64 offset, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        const quint64 n = static_cast<quint64>(offset + i);
        // The second term changes every 256 bytes, so neighbouring blocks differ: n = 0 gives 17,
        // n = 256 gives 33536 + 7 + 17 = 33560, whose low byte is 24.
        out[i] = static_cast<char>((n * 131 + (n >> 8) * 7 + 17) & 0xff);
    }
    return out;
}
