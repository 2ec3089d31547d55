/*
 * Passes each call straight to the system and returns its result unchanged, so short counts and
 * EINTR reach the caller.
 */
#include "platform/DiskCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int DiskCalls::CreateExclusive(int dirFd, const char* name)
{
    // O_EXCL fails with EEXIST if the name is taken, even by a dangling link; a umask of 022 turns
    // 0666 into 0644.
    return ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t DiskCalls::Write(int fd, const void* data, size_t length)
{
    return ::write(fd, data, length);
}

int DiskCalls::FlushData(int fd)
{
    return ::fdatasync(fd);
}

int DiskCalls::Rename(int dirFd, const char* from, const char* to)
{
    // An existing target file is replaced atomically.
    return ::renameat(dirFd, from, dirFd, to);
}

int DiskCalls::Unlink(int dirFd, const char* name)
{
    return ::unlinkat(dirFd, name, 0);
}

int DiskCalls::OpenForReading(const char* path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

ssize_t DiskCalls::Read(int fd, void* data, size_t length)
{
    return ::read(fd, data, length);
}

int DiskCalls::MakeFolder(const char* path)
{
    return ::mkdir(path, 0777);
}

int DiskCalls::Move(const char* from, const char* to)
{
    return ::rename(from, to);
}

int DiskCalls::RemoveFile(const char* path)
{
    return ::unlink(path);
}

DiskCalls& DiskCalls::Default()
{
    // Threads racing on the first call still get one object.
    static DiskCalls* const system = new DiskCalls;
    return *system;
}
