/*
 * Puts a wait in front of disk calls for as long as a switch file exists. InstallFromEnvironment
 * makes one object the DiskCalls instance; from then on each override first runs WhileFrozen,
 * which polls on the calling thread, then hands its arguments unchanged to the base class and
 * returns that result. The one member is a constant path, so several threads can wait at once
 * without a lock.
 */
#include "platform/FreezableDisk.h"

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

constexpr auto kLookAgain = std::chrono::milliseconds(10);

} // namespace

FreezableDisk::FreezableDisk(QByteArray switchPath) : mSwitch(std::move(switchPath)) {}

bool FreezableDisk::InstallFromEnvironment()
{
    const QByteArray path = qgetenv("VANTOREL_TEST_DISK_FREEZE");
    if (path.isEmpty())
        return false;
    // Lives as long as the threads that may still call it, to the very end of the process.
    static FreezableDisk* const disk = new FreezableDisk(path);
    // The static is made once: a later call installs the same disk again, still with the path read
    // first.
    DiskCalls::SetInstance(disk);
    return true;
}

void FreezableDisk::WhileFrozen() const
{
    // The loop normally ends with a failed stat, which sets errno; the caller's value is put back.
    const int savedErrno = errno;
    struct stat st {};
    while (::stat(mSwitch.constData(), &st) == 0)
        std::this_thread::sleep_for(kLookAgain);
    errno = savedErrno;
}

int FreezableDisk::CreateExclusive(int dirFd, const char* name)
{
    WhileFrozen();
    return DiskCalls::CreateExclusive(dirFd, name);
}

ssize_t FreezableDisk::Write(int fd, const void* data, size_t length)
{
    WhileFrozen();
    return DiskCalls::Write(fd, data, length);
}

int FreezableDisk::FlushData(int fd)
{
    WhileFrozen();
    return DiskCalls::FlushData(fd);
}

int FreezableDisk::Rename(int dirFd, const char* from, const char* to)
{
    WhileFrozen();
    return DiskCalls::Rename(dirFd, from, to);
}

int FreezableDisk::Unlink(int dirFd, const char* name)
{
    WhileFrozen();
    return DiskCalls::Unlink(dirFd, name);
}

int FreezableDisk::OpenForReading(const char* path)
{
    WhileFrozen();
    return DiskCalls::OpenForReading(path);
}

ssize_t FreezableDisk::Read(int fd, void* data, size_t length)
{
    WhileFrozen();
    return DiskCalls::Read(fd, data, length);
}

int FreezableDisk::MakeFolder(const char* path)
{
    WhileFrozen();
    return DiskCalls::MakeFolder(path);
}

int FreezableDisk::Move(const char* from, const char* to)
{
    WhileFrozen();
    return DiskCalls::Move(from, to);
}

int FreezableDisk::RemoveFile(const char* path)
{
    WhileFrozen();
    return DiskCalls::RemoveFile(path);
}
