#pragma once

#include <QFileInfo>

// Deletion of a file or of a folder with everything in it. A default QFileInfo (empty
// path) stands for "no item".
namespace FolderItemExtension {

// Deletes the file, or the folder with its whole content. A symbolic link is removed
// itself and never followed. Each entry is visited once and each deletion tried once, so
// the call always ends; True when everything is gone (also for no item or a missing one),
// False when something stayed.
bool DeleteFileFolder(const QFileInfo& item);

// Deletes every entry of the folder, recursively, and then the folder itself.
bool DeleteFolderContent(const QFileInfo& folder);

} // namespace FolderItemExtension
