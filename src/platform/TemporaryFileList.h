#pragma once

#include <QByteArray>

// The temporary files the process keeps on the user's disk right now (a download's part file
// beside its target), for a sudden end: when the display connection breaks, the platform
// layer ends the process with exit(), past every window's own clean-up, and RemoveAll still
// takes the files away. Safe from any thread.
namespace TemporaryFileList {

// Paths in the file system's bytes.
void Add(const QByteArray& path);
void Remove(const QByteArray& path);
// Removes every listed file that is still there and empties the list.
void RemoveAll();
// Has RemoveAll run when the process ends through exit() (also a normal return from main).
void RemoveAllAtExit();

} // namespace TemporaryFileList
