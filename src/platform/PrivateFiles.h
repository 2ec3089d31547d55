#pragma once

#include <QByteArray>
#include <QString>

// Files in a private per-user folder: the folder is this user's own (mode 0700), files are
// created exclusively, and no link is ever followed.
namespace PrivateFiles {

// The user's numeric identity, for the name of a per-user folder.
QString UserID();

// Creates the folder (mode 0700) when missing. True when it is this user's own real folder
// (not a link), made private when it was not.
bool EnsureFolder(const QString& folder);

enum class Creation { Created, ExistingOwnFile, Failed };

// Creates the file exclusively (mode 0600) holding `content`. An existing file is left as it
// is: ExistingOwnFile when it is this user's own regular file, else Failed. A file whose
// writing fails is removed again.
Creation CreateExclusive(const QString& path, const QByteArray& content);

// Gives the owner back the right to write a read-only file, only for this user's own regular
// file and never through a link; nothing is created or written.
void ClearReadOnly(const QString& path);

} // namespace PrivateFiles
