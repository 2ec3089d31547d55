#pragma once

#include <QByteArray>
#include <QString>

// A file that the program rewrites whole now and then (its preferences). Each save replaces it
// atomically, as a download does (ReplacingFile: a temporary file beside it, flushed, then
// renamed over it), on a file thread: the caller never waits for the disk, and a disk that
// stalls holds up the save, not the windows. Saves of one path keep their order; one that has
// not begun when a newer one comes is dropped, since the newer one holds all of it. The
// program's end waits for them as for a download's last writes (ProgramEnd), within its limit.
namespace SavingFile {

// Hands the bytes over and returns at once; false when no thread could be started.
bool Save(const QString& path, const QByteArray& bytes);
// Waits at most timeoutMs until the saves of path handed over so far have ended; true when they
// have and the last one replaced the file.
bool Wait(const QString& path, int timeoutMs);

} // namespace SavingFile
