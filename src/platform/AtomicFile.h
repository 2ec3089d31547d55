#pragma once

#include <QByteArray>
#include <QString>

// The one way the program replaces a file it owns (preferences, legacy profile, error
// report): the bytes go to a temporary file beside the target, which replaces the target
// only when everything was written. A failed write leaves the old file as it was.
namespace AtomicFile {

// True only when the whole text reached the disk and replaced the file.
bool Write(const QString& path, const QByteArray& bytes);

// Moves a damaged file aside to <path>.bad (<path>.bad.1, .bad.2, ... when taken) so that
// the next write cannot overwrite what the user may still want. The new name, or "" when
// the file could not be moved.
QString MoveAside(const QString& path);

} // namespace AtomicFile
