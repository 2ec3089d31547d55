#pragma once

#include <QString>

// A save's changes to the folder it saves into, made through the disk's calls (DiskCalls) on the
// calling thread: run them on a file thread (DiskWait), never on the GUI thread.
namespace FolderChanges {

// A new folder, one level; false when it could not be made (also when something is there).
bool MakeFolder(const QString& path);
// The folder with every missing parent; true when it is a folder afterwards.
bool MakePath(const QString& path);
// Renames an item (a link as the link) within its file system.
bool Move(const QString& from, const QString& to);
// Removes a file or a link (never what a link leads to).
bool RemoveFile(const QString& path);

} // namespace FolderChanges
