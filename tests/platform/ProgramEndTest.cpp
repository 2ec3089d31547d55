#include "platform/ProgramEnd.h"

#include "platform/ReplacingFile.h"
#include "support/SlowDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program ends while a download's temporary file waits for a disk that is behind: the end
// waits for the disk, the temporary file goes, and the old file stays as it was.
TEST(ProgramEndTest, TheEndWaitsForTheDiskAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("image.tif");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    SlowDisk disk({.unlink = true});
    // The disk thaws by itself a moment after the end began: the end must wait for it.
    disk.safetyLimit = std::chrono::milliseconds(1000);
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.OpenDone(60000)) << "the creation hung";
        ASSERT_TRUE(file.Write("new bytes", 9));
        // The window closed mid-download: the removal is left to the writing thread.
        file.Discard();
    }
    ASSERT_TRUE(disk.WaitForStall()) << "the removal never reached the disk";

    EXPECT_EQ(ProgramEnd::Finish(3), 3);

    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList({"image.tif"}))
        << "a temporary file stayed behind";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}

} // namespace
