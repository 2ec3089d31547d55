#include "platform/ReplacingFile.h"

#include "support/SlowDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr qint64 kMB = 1024 * 1024;

class ReplacingFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Target() const { return dir.filePath("image.tif"); }

    void WriteTarget(const QByteArray& bytes) const
    {
        QFile f(Target());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray ReadTarget() const
    {
        QFile f(Target());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    QStringList Entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static bool Opened(ReplacingFile& file) { return file.OpenDone(10000) && file.IsOpen(); }

    static bool Committed(ReplacingFile& file)
    {
        file.StartCommit();
        return file.CommitDone(10000) && file.Committed();
    }

    QTemporaryDir dir;
};

// The bytes reach the drive before the new name does: flushed with the data and the size
// (fdatasync), then renamed, and nothing is removed.
TEST_F(ReplacingFileTest, TheBytesAreFlushedBeforeTheRename)
{
    SlowDisk disk;
    WriteTarget("old");
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Target()));
    ASSERT_TRUE(Opened(file));
    ASSERT_TRUE(file.Write("new bytes", 9));
    ASSERT_TRUE(Committed(file));
    EXPECT_EQ(ReadTarget(), "new bytes");
    EXPECT_EQ(disk.Calls(), QStringList({"create", "write", "flush", "rename"}));
    EXPECT_EQ(Entries(), QStringList({"image.tif"}));
}

// At most 32 MB wait for a disk that is behind; Discard drops them without waiting for it.
TEST_F(ReplacingFileTest, AtMostTheCapWaitsForTheDisk)
{
    SlowDisk disk({.write = true});
    ReplacingFile file;
    ASSERT_TRUE(file.Open(Target()));
    ASSERT_TRUE(Opened(file));
    const QByteArray piece(kMB, 'x');
    // The first piece goes to the (stalled) disk and counts until it is written; the queue
    // fills behind it.
    ASSERT_TRUE(file.Write(piece.constData(), piece.size()));
    ASSERT_TRUE(disk.WaitForStall()) << "the first write never reached the disk (hung)";
    for (qint64 queued = piece.size(); queued < ReplacingFile::kMaxQueued; queued += piece.size()) {
        ASSERT_TRUE(file.WaitForRoom(0)) << queued / kMB << " MB waiting";
        ASSERT_TRUE(file.Write(piece.constData(), piece.size()));
    }
    EXPECT_FALSE(file.WaitForRoom(0)) << "more than the cap would wait for the disk";
    disk.Resume();
    EXPECT_TRUE(file.WaitForRoom(10000));
    ASSERT_TRUE(Committed(file));
    EXPECT_EQ(QFileInfo(Target()).size(), ReplacingFile::kMaxQueued);
}

// The writing thread wakes a caller that sleeps in its event loop whenever a wait may have
// ended: the creation ended, room came back in the full queue, the commit ended.
TEST_F(ReplacingFileTest, TheWritingThreadWakesTheCaller)
{
    struct Woken {
        std::mutex mutex;
        std::condition_variable cv;
        int count = 0;
        // Each call sleeps until the next wake; false when none came (hung).
        bool Next(int& seen)
        {
            std::unique_lock<std::mutex> lock(mutex);
            const bool woke = cv.wait_for(lock, std::chrono::seconds(60), [&] { return count > seen; });
            seen = count;
            return woke;
        }
    } woken;
    auto wake = [&woken] {
        const std::lock_guard<std::mutex> lock(woken.mutex);
        ++woken.count;
        woken.cv.notify_all();
    };
    int seen = 0;
    {
        SlowDisk disk({.create = true});
        ReplacingFile file;
        ASSERT_TRUE(file.Open(Target()));
        ASSERT_TRUE(disk.WaitForStall());
        file.SetWake(wake);
        disk.Resume();
        ASSERT_TRUE(woken.Next(seen)) << "creation ended without a wake";
        EXPECT_TRUE(file.OpenDone(0));
    }
    // The queue full behind a write that stalls.
    SlowDisk stalled({.write = true});
    ReplacingFile full;
    ASSERT_TRUE(full.Open(Target()));
    ASSERT_TRUE(Opened(full));
    full.SetWake(wake);
    seen = woken.count;
    const QByteArray piece(kMB, 'x');
    ASSERT_TRUE(full.Write(piece.constData(), piece.size()));
    ASSERT_TRUE(stalled.WaitForStall());
    for (qint64 queued = piece.size(); queued < ReplacingFile::kMaxQueued; queued += piece.size())
        ASSERT_TRUE(full.Write(piece.constData(), piece.size()));
    ASSERT_FALSE(full.WaitForRoom(0));
    stalled.Resume();
    ASSERT_TRUE(woken.Next(seen)) << "room came back without a wake";
    full.StartCommit();
    while (!full.CommitDone(0))
        ASSERT_TRUE(woken.Next(seen)) << "the commit ended without a wake";
    EXPECT_TRUE(full.Committed());
}

// Each way out that leaves the target as it was: the temporary file goes, also when the disk
// is slow to remove it, and the caller never waits for that disk.
TEST_F(ReplacingFileTest, AnAbandonedFileNeverWaitsForTheDiskAndIsRemoved)
{
    const struct {
        const char* name;
        SlowDisk::Stalls stalls;
        bool destroyInsteadOfDiscard;
    } cases[] = {
        {"discarded while a write stalls", {.write = true}, false},
        {"discarded while the removal stalls", {.unlink = true}, false},
        {"destroyed while a write stalls (the program ends)", {.write = true, .unlink = true}, true},
    };
    for (const auto& c : cases) {
        WriteTarget("old");
        SlowDisk disk(c.stalls);
        {
            ReplacingFile file;
            ASSERT_TRUE(file.Open(Target()));
            ASSERT_TRUE(Opened(file)) << c.name;
            ASSERT_TRUE(file.Write("new bytes", 9));
            if (!c.destroyInsteadOfDiscard)
                file.Discard();
        }
        // Had the caller waited for the disk, it would have hung until the disk's safety limit.
        EXPECT_FALSE(disk.Resumed()) << c.name << ": the caller waited for the disk";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name;
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000)) << c.name;
        EXPECT_EQ(ReadTarget(), "old") << c.name;
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

// Once the commit has started, every byte has been handed over: the file is whole, and going
// away (a window that closes, a program that ends) lets the writing thread finish it, however
// far behind the disk is (the writes themselves or only the flush). The target is the old file
// until the rename, and the caller never waits for the disk.
TEST_F(ReplacingFileTest, AFileWhoseCommitHasStartedIsFinishedAfterItGoes)
{
    const struct {
        const char* name;
        SlowDisk::Stalls stalls;
    } cases[] = {{"the last writes stall", {.write = true}}, {"the flush stalls", {.flush = true}}};
    const QByteArray bytes(3 * kMB + 7, 'n');
    for (const auto& c : cases) {
        WriteTarget("old");
        SlowDisk disk(c.stalls);
        {
            ReplacingFile file;
            ASSERT_TRUE(file.Open(Target()));
            ASSERT_TRUE(Opened(file)) << c.name;
            for (qint64 at = 0; at < bytes.size(); at += kMB)
                ASSERT_TRUE(file.Write(bytes.constData() + at, qMin(kMB, bytes.size() - at))) << c.name;
            file.StartCommit();
            ASSERT_TRUE(disk.WaitForStall()) << c.name << ": the disk never stalled (hung)";
        }
        EXPECT_FALSE(disk.Resumed()) << c.name << ": the caller waited for the disk";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name;
        EXPECT_EQ(ReadTarget(), "old") << c.name << ": the target changed before the rename";
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(60000)) << c.name << ": the writing thread hung";
        EXPECT_TRUE(ReadTarget() == bytes) << c.name << ": the whole new file is in the target's place";
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name;
    }
}

// A write or flush the disk refuses after every byte was handed over is a write failure, not a
// file that could not be made; the target stays and nothing is left beside it.
TEST_F(ReplacingFileTest, ALateRefusalIsAWriteFailure)
{
    for (const bool flush : {false, true}) {
        WriteTarget("old");
        SlowDisk disk;
        disk.refuseWritesAfter = flush ? -1 : 4;
        disk.refuseFlush = flush;
        ReplacingFile file;
        ASSERT_TRUE(file.Open(Target()));
        ASSERT_TRUE(Opened(file));
        ASSERT_TRUE(file.Write("new ", 4));
        file.Write("bytes", 5);
        EXPECT_FALSE(Committed(file)) << "flush " << flush;
        EXPECT_TRUE(file.WriteFailed()) << "flush " << flush;
        EXPECT_FALSE(disk.Calls().contains("rename")) << "flush " << flush;
        EXPECT_EQ(ReadTarget(), "old");
        file.Discard();
        EXPECT_EQ(Entries(), QStringList({"image.tif"}));
    }
}

// The temporary file is made on the writing thread: Open returns at once, the outcome comes
// later.
TEST_F(ReplacingFileTest, CreationRunsOffTheCallersThread)
{
    {
        SlowDisk disk({.create = true});
        ReplacingFile file;
        ASSERT_TRUE(file.Open(Target()));
        ASSERT_TRUE(disk.WaitForStall()) << "the creation never reached the disk (hung)";
        // Open returned while the creation stalls.
        EXPECT_FALSE(file.OpenDone(0));
        EXPECT_FALSE(disk.CalledOnThisThread());
        disk.Resume();
        EXPECT_TRUE(Opened(file));
        EXPECT_TRUE(QFileInfo::exists(file.TemporaryPath()));
    }
    {
        SlowDisk disk;
        disk.refuseCreate = true;
        ReplacingFile file;
        ASSERT_TRUE(file.Open(Target()));
        EXPECT_TRUE(file.OpenDone(10000));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.Write("x", 1));
    }
    ReplacingFile missing;
    ASSERT_TRUE(missing.Open(dir.filePath("no folder/image.tif")));
    EXPECT_TRUE(missing.OpenDone(10000));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(ReplacingFile().Open("relative.tif"));
    EXPECT_TRUE(ReplacingFile::FinishPendingWork(10000));
    EXPECT_TRUE(Entries().isEmpty());
}

} // namespace
