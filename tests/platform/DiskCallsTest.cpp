#include "platform/DiskCalls.h"
#include "platform/ReplacingFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The system's own flush and rename, seen on their way to the C library: which file each flush
// reached (by its inode) and where the rename came. Every other test of this program passes
// through unchanged.
namespace {

struct SeenCall {
    const char* name;
    ino_t inode;
};

std::mutex gSeenMutex;
std::vector<SeenCall> gSeen;

void See(const char* name, int fd)
{
    struct stat st {};
    const ino_t inode = fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_ino : 0;
    const std::lock_guard<std::mutex> lock(gSeenMutex);
    gSeen.push_back({name, inode});
}

template <typename Fn> Fn Next(const char* symbol)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    See("flush", fd);
    return next(fd);
}

extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    See("flush", fd);
    return next(fd);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    See("rename", -1);
    return next(fromDir, from, toDir, to);
}

namespace {

// The real disk, not a stand-in: the bytes of a download reach the drive (fdatasync: the data
// and the size) before its new name does.
TEST(DiskCallsTest, TheSystemDiskFlushesTheFileBeforeItsRename)
{
    ASSERT_EQ(&DiskCalls::Instance(), &DiskCalls::Default()) << "a stand-in disk is installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("image.tif");
    {
        const std::lock_guard<std::mutex> lock(gSeenMutex);
        gSeen.clear();
    }
    ReplacingFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.OpenDone(60000)) << "the creation hung";
    ASSERT_TRUE(file.Write("new bytes", 9));
    file.StartCommit();
    ASSERT_TRUE(file.CommitDone(60000)) << "the commit hung";
    ASSERT_TRUE(file.Committed());

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    std::vector<SeenCall> seen;
    {
        const std::lock_guard<std::mutex> lock(gSeenMutex);
        seen = gSeen;
    }
    bool flushed = false;
    bool renamedAfterTheFlush = false;
    for (const SeenCall& call : seen) {
        if (qstrcmp(call.name, "flush") == 0 && call.inode == st.st_ino)
            flushed = true;
        if (qstrcmp(call.name, "rename") == 0)
            renamedAfterTheFlush = flushed;
    }
    EXPECT_TRUE(flushed) << "the file's data never went to the drive";
    EXPECT_TRUE(renamedAfterTheFlush) << "renamed before its data was on the drive";
}

} // namespace
