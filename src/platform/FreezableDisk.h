#pragma once

#include "platform/DiskCalls.h"

#include <QByteArray>

// For tests of the real program only: the disk of the files' own threads (a download's writing,
// an upload's reading, the removal of temporary files, a save's folders, the preferences) as a test outside
// the process can freeze it. While the file that VANTOREL_TEST_DISK_FREEZE names exists, every call waits
// before it reaches the disk, as on a frozen file system; it goes on once the file is gone. Never installed
// without that variable.
class FreezableDisk : public DiskCalls {
  public:
    explicit FreezableDisk(QByteArray switchPath);

    // Installs one for the rest of the process when the variable names a file (the file need not
    // exist yet); false when it is not set.
    static bool InstallFromEnvironment();

    int CreateExclusive(int dirFd, const char* name) override;
    ssize_t Write(int fd, const void* data, size_t length) override;
    int FlushData(int fd) override;
    int Rename(int dirFd, const char* from, const char* to) override;
    int Unlink(int dirFd, const char* name) override;
    int OpenForReading(const char* path) override;
    ssize_t Read(int fd, void* data, size_t length) override;
    int MakeFolder(const char* path) override;
    int Move(const char* from, const char* to) override;
    int RemoveFile(const char* path) override;

  private:
    // Returns once the switch file is gone.
    void WhileFrozen() const;

    const QByteArray mSwitch;
};
