#include "platform/ProgramEnd.h"

#include "platform/ReplacingFile.h"
#include "platform/TemporaryFileList.h"
#include "support/SlowDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A download's target with its old bytes in a temporary folder.
class ProgramEndTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteTarget();
    }

    QString Target() const { return dir.filePath("image.tif"); }

    void WriteTarget() const
    {
        QFile old(Target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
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

    QTemporaryDir dir;
};

// How a download's file was left when its window closed.
enum class Left {
    WhileCreating,    // the temporary file's creation had not ended
    Discarded,        // a part of the bytes had arrived
    AfterTheLastByte, // every byte had arrived and the commit had started
};

// Opens the target's replacement, brings it to `left` and lets it go as a closing window does;
// returns once the disk has stalled.
void Leave(ReplacingFile& file, const QString& target, Left left, const SlowDisk& disk)
{
    ASSERT_TRUE(file.Open(target));
    if (left != Left::WhileCreating) {
        ASSERT_TRUE(file.OpenDone(60000)) << "the creation hung";
        ASSERT_TRUE(file.Write("new bytes", 9));
    }
    if (left == Left::Discarded)
        file.Discard();
    if (left == Left::AfterTheLastByte)
        file.StartCommit();
    ASSERT_TRUE(disk.WaitForStall()) << "the disk never stalled (hung)";
}

// The program ends while the disk under a download is behind, and the disk answers again within
// the end wait: the end waits for it, nothing the program made stays behind, and the target is
// the old file or, when every byte had arrived, the whole new one.
TEST_F(ProgramEndTest, TheEndWaitsForTheDiskAndLeavesNoTemporaryFile)
{
    const struct {
        const char* name;
        Left left;
        SlowDisk::Stalls stalls;
        QByteArray target;
    } cases[] = {
        {"the removal stalls", Left::Discarded, {.unlink = true}, "old"},
        {"the creation stalls", Left::WhileCreating, {.create = true}, "old"},
        {"the last writes stall", Left::AfterTheLastByte, {.write = true}, "new bytes"},
    };
    for (const auto& c : cases) {
        WriteTarget();
        SlowDisk disk(c.stalls);
        // The disk thaws by itself a moment after the end began: the end must wait for it.
        disk.safetyLimit = std::chrono::milliseconds(1000);
        {
            ReplacingFile file;
            ASSERT_NO_FATAL_FAILURE(Leave(file, Target(), c.left, disk)) << c.name;
        }

        EXPECT_EQ(ProgramEnd::Finish(3), 3) << c.name;

        EXPECT_TRUE(disk.SafetyLimitReached()) << c.name << ": the disk answered before the end";
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name << ": a temporary file stayed behind";
        EXPECT_EQ(ReadTarget(), c.target) << c.name;
    }
}

// Ten times what a step of the frozen-disk end needs on a busy machine: each guard of a case,
// and so of both cases together, ends well before ctest's limit for the test (120 s).
constexpr int kHangGuardMs = 10000;

// The disk stops answering for good: the end takes no longer than its limit and never waits for
// the disk itself. What is left goes once the disk answers: the temporary file is removed, also
// one whose every byte had arrived (the end has given up on it: it is never put in place, even
// when its writes end before its removal), and the target stays as it was.
TEST_F(ProgramEndTest, TheEndTakesAtMostItsLimitWhenTheDiskStaysFrozen)
{
    const struct {
        const char* name;
        Left left;
    } cases[] = {{"a part of the bytes had arrived", Left::Discarded},
                 {"every byte had arrived", Left::AfterTheLastByte}};
    for (const auto& c : cases) {
        WriteTarget();
        SlowDisk disk({.write = true, .unlink = true});
        // Frozen far longer than the end's limit, yet thawed by itself well before ctest's limit
        // for the whole test, even when the end waits for the disk in every case.
        disk.safetyLimit = std::chrono::milliseconds(kHangGuardMs);
        {
            ReplacingFile file;
            ASSERT_NO_FATAL_FAILURE(Leave(file, Target(), c.left, disk)) << c.name;
        }

        EXPECT_EQ(ProgramEnd::Finish(3, 100), 3) << c.name;

        EXPECT_FALSE(disk.Resumed()) << c.name << ": the end waited for the frozen disk (hung)";
        EXPECT_FALSE(disk.CalledOnThisThread()) << c.name << ": a disk call ran on the GUI thread";
        // The writing thread goes on while the removal still stalls: a whole file is flushed, and
        // then put in place or left to be removed.
        disk.Resume({"write", "flush", "rename"});
        if (c.left == Left::AfterTheLastByte) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QStringList calls = disk.Calls();
                    const bool leftToRemove =
                        calls.contains("flush") && calls.lastIndexOf("unlink") > calls.indexOf("flush");
                    return calls.contains("rename") || leftToRemove;
                },
                kHangGuardMs))
                << c.name << ": the writing thread never got to its end (hung)";
        }
        disk.Resume();
        EXPECT_TRUE(ReplacingFile::FinishPendingWork(kHangGuardMs)) << c.name << ": the files' threads hung";
        EXPECT_EQ(Entries(), QStringList({"image.tif"})) << c.name << ": a temporary file stayed behind";
        EXPECT_EQ(ReadTarget(), "old") << c.name;
    }
}

// The whole end of a process, exit() included, while the disk under a download's temporary
// file stays frozen: the process ends within the end's limit (here a fifth of a second) with the
// exit code it was given.
TEST_F(ProgramEndTest, TheProcessEndsWhileTheDiskStaysFrozen)
{
    // Earlier tests of this process leave threads behind (D-Bus, the files' threads): a forked
    // child could inherit a lock that one of them held. The child starts the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString target = Target();
    EXPECT_EXIT(
        {
            // An end that waits for the frozen disk fails here rather than hanging.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::fputs("the end waited for the frozen disk (hung)\n", stderr);
                std::_Exit(1);
            }).detach();
            // As the program's start prepares its end.
            TemporaryFileList::RemoveAllAtExit(ProgramEnd::kDiskWorkMs);
            // Never destroyed: it stays frozen until the process has gone.
            auto* disk = new SlowDisk({.write = true, .unlink = true});
            disk->safetyLimit = std::chrono::hours(1);
            auto* file = new ReplacingFile;
            if (!file->Open(target) || !file->OpenDone(60000) || !file->Write("new bytes", 9) ||
                !disk->WaitForStall())
                std::_Exit(2);
            file->Discard();
            std::exit(ProgramEnd::Finish(3, 200));
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
