#pragma once

#include <QByteArray>

// The temporary files the process keeps on the user's disk right now (a download's part file
// beside its target), for an end without their own threads' clean-up: when the display
// connection breaks, the platform layer ends the process with exit(), past every window's own
// clean-up, and RemoveAll still takes the files away; and when the program's end has waited in
// vain for a disk that stopped answering. Safe from any thread.
namespace TemporaryFileList {

// How long RemoveAll waits for the disk by default.
constexpr int kRemoveMs = 2000;

// Paths in the file system's bytes.
void Add(const QByteArray& path);
void Remove(const QByteArray& path);
// Whether the path is on the list: a file that RemoveAll has taken off it is being removed and
// must not be put in place any more.
bool Listed(const QByteArray& path);
// Empties the list and removes every listed file that is still there, on a thread of its own
// (DiskCalls): the caller waits at most timeoutMs for a disk that stopped answering; what is not
// removed by then is removed once the disk answers, or stays when the process has ended first.
// True when every removal has ended.
bool RemoveAll(int timeoutMs = kRemoveMs);
// Has RemoveAll run, waiting at most timeoutMs, when the process ends through exit() (also a
// normal return from main). A later call only changes the time.
void RemoveAllAtExit(int timeoutMs);

} // namespace TemporaryFileList
