#pragma once

#include <QFileInfo>
#include <QString>
#include <optional>

// Name and path helpers over file-system items. A default QFileInfo (empty path) stands
// for "no item". FileExtension::FileName lives with the preferences store, its only user.
namespace FileExtension {

// The display name from its last "." to its end, the "." included (".png"). Empty for no
// item, an empty name, a name without "." and a name whose first "." is its first
// character (".profile", ".config.xml").
QString FileSuffix(const QString& displayName);
QString FileSuffix(const QFileInfo& item);

// Walks relativePath below base and creates each missing part that has no suffix as a
// folder. pathMode is compared without regard to case; only "WindowsPath" (parts split
// at "\") creates anything. Returns the item that the last part names, which may not
// exist (a part with a suffix is taken for a file and never created), or nullopt on any
// failure: no base, another path mode, an unusable part (empty, ".", "..", a separator or
// a control character), a symbolic link on the way, or a folder that cannot be created.
// Folders created before a failure stay.
std::optional<QFileInfo> CreateAsFolderRec(const QFileInfo& base, const QString& relativePath,
                                           const QString& pathMode);

} // namespace FileExtension
