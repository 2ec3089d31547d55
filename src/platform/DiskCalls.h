#pragma once

#include "platform/Seam.h"

#include <sys/types.h>

// The calls of a file's own thread (writing a download, reading an upload, a save's folders) that wait for
// the disk. A test installs a disk that is slow or refuses, to show that the GUI thread never waits for it.
// The calls keep the system's contract: -1 with errno set on failure.
class DiskCalls : public Seam<DiskCalls> {
  public:
    virtual ~DiskCalls() = default;

    // A new file, created exclusively (never through a link), for writing.
    virtual int CreateExclusive(int dirFd, const char* name);
    virtual ssize_t Write(int fd, const void* data, size_t length);
    // The file's data on the drive itself, its size included.
    virtual int FlushData(int fd);
    virtual int Rename(int dirFd, const char* from, const char* to);
    virtual int Unlink(int dirFd, const char* name);
    // A file to read (an upload's source), opened without waiting for a writer of a pipe.
    virtual int OpenForReading(const char* path);
    virtual ssize_t Read(int fd, void* data, size_t length);
    // The changes of a save to the folder it saves into: a new folder (one level), an old folder
    // or file moved (set aside, put back), a file removed.
    virtual int MakeFolder(const char* path);
    virtual int Move(const char* from, const char* to);
    virtual int RemoveFile(const char* path);

    // Used while no other is installed: the system's calls. Never destroyed, so that a writing
    // thread that outlives main's end still finds it.
    static DiskCalls& Default();
};
