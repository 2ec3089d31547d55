/*
 * Keeps a caller's file list and a hash from case-folded server path to file in step, so that
 * TakenBy can find a clash without walking the list.
 */
#include "model/UploadTargets.h"

#include "model/FileClass.h"

UploadTargets::UploadTargets(QList<FileClassPtr>& list) : mList(list)
{
    for (const FileClassPtr& file : std::as_const(mList)) {
        if (file)
            mByPath.insert(Key(file->Path()), file);
    }
}

QString UploadTargets::Key(const QString& serverPath)
{
    // The file store compares names without regard to case.
    return serverPath.toCaseFolded();
}

FileClassPtr UploadTargets::TakenBy(const QString& serverPath) const
{
    return mByPath.value(Key(serverPath));
}

void UploadTargets::Add(const FileClassPtr& file)
{
    if (!file || mStopped)
        return;
    mList.append(file);
    mByPath.insert(Key(file->Path()), file);
}

void UploadTargets::Remove(const FileClassPtr& file)
{
    if (!file)
        return;
    mList.removeAll(file);
    // Add replaces the entry when two files share a path, so the entry may belong to another file
    // by now; it is erased only if it still holds this one.
    const auto it = mByPath.constFind(Key(file->Path()));
    if (it != mByPath.constEnd() && it.value() == file)
        mByPath.erase(it);
}

void UploadTargets::Stop()
{
    mStopped = true;
    mList.clear();
    mByPath.clear();
}

void UploadTargets::Stop(const Failure& failure)
{
    if (!mFailure)
        mFailure = failure;
    Stop();
}
