/*
 * Checks the file helpers against real temporary folders: finding suffixes, making folders from a
 * backslash path, deleting trees and handling placeholder files for dragging, followed by the file
 * type table and the job queue. The disk tests set up a state, call a helper and compare both its
 * result and what is then on disk. A rule that recurs is that symbolic links are not followed, so
 * nothing outside the given folder may change. The drag file tests share a fixture whose folder
 * does not exist at the start.
 */
#include "common/FileSuffix.h"
#include "common/FileTypes.h"
#include "common/FolderItemExtension.h"
#include "common/JobWizzardFiles.h"
#include "common/TmpDragFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/LockedEntry.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// ASSERT_TRUE only leaves this helper, which must return void for it, so the calling test carries
// on after a failure. A file that exists is cut and rewritten.
void WriteFile(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// Returns a marker text on failure, so that an unreadable file cannot pass for an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ---------------------------------------------------------------- FileSuffix

TEST(FileSuffix, Table)
{
    // The suffix runs from the last dot to the end, with the dot and the letter case kept, so
    // "archive." gives ".". A name that starts with a dot has no suffix even if another dot
    // follows, as ".config.xml" shows.
    const struct {
        const char* name;
        const char* suffix;
    } cases[] = {
        {"report.final.txt", ".txt"}, {"archive.", "."}, {"a.b", ".b"},
        {"photo.JPG", ".JPG"},        {"README", ""},    {".profile", ""},
        {".config.xml", ""},          {"", ""},          {"Ünïcödé.ñame", ".ñame"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(FileExtension::FileSuffix(name), QString::fromUtf8(c.suffix)) << c.name;
        // Joined to the folder, an empty name would leave just the folder's path, so that row is
        // tested only as a string.
        if (!name.isEmpty()) {
            EXPECT_EQ(FileExtension::FileSuffix(QFileInfo("/some/folder/" + name)),
                      QString::fromUtf8(c.suffix))
                << c.name;
        }
    }
    EXPECT_EQ(FileExtension::FileSuffix(QFileInfo()), QString());
}

// ---------------------------------------------------------------- CreateAsFolderRec

TEST(CreateAsFolderRec, Table)
{
    // The path is taken apart at backslashes. Parts without a suffix become folders, and ".cache"
    // counts as one of them; a last part with a suffix is named in the result but not created. In
    // "a\2023.1\sub" the middle part looks like a file and is not made, so "sub" has no parent and
    // the call gives no result.
    const struct {
        const char* relative;
        // The mode is compared without regard to case, and the other three modes in the table are
        // refused before anything is made.
        const char* mode;
        bool hasResult;
        const char* result; // relative to the base
        bool resultExists;
        // Also filled in for refused rows, because folders made before the bad part stay:
        // "a\..\..\escape" still leaves "a". In "a/../../escape\b" the very first part is bad, so
        // nothing is made.
        QStringList folders; // folders expected afterwards
        QStringList absent;  // names that must not exist afterwards
    } cases[] = {
        {"a\\b\\c", "WindowsPath", true, "a/b/c", true, {"a", "a/b", "a/b/c"}, {}},
        {"a\\file.txt", "windowspath", true, "a/file.txt", false, {"a"}, {"a/file.txt"}},
        {"a\\.cache", "WINDOWSPATH", true, "a/.cache", true, {"a", "a/.cache"}, {}},
        {"a\\photo.jpg\\sub.txt", "WindowsPath", true, "a/photo.jpg/sub.txt", false, {"a"}, {"a/photo.jpg"}},
        {"a\\2023.1\\sub", "WindowsPath", false, "", false, {"a"}, {"a/2023.1"}},
        {"a\\b", "MacNativePath", false, "", false, {}, {"a"}},
        {"a\\b", "MacAbsolutePath", false, "", false, {}, {"a"}},
        {"a\\b", "UnixPath", false, "", false, {}, {"a"}},
        {"a\\..\\..\\escape", "WindowsPath", false, "", false, {"a"}, {"../escape"}},
        {"a\\\\b", "WindowsPath", false, "", false, {"a"}, {"b"}},
        {"a/../../escape\\b", "WindowsPath", false, "", false, {}, {"../escape"}},
        {"", "WindowsPath", false, "", false, {}, {}},
    };
    for (const auto& c : cases) {
        // The base lies one level inside this folder, so a path that climbs out to "../escape"
        // would still land in temporary space, where the test can look for it.
        QTemporaryDir outer;
        ASSERT_TRUE(outer.isValid());
        const QString basePath = outer.filePath("base");
        ASSERT_TRUE(QDir().mkdir(basePath));
        const QDir base(basePath);
        SCOPED_TRACE(c.relative);

        const auto result =
            FileExtension::CreateAsFolderRec(QFileInfo(basePath), QString::fromUtf8(c.relative), c.mode);
        // Has to stop the test on a mismatch, because the result is dereferenced below.
        ASSERT_EQ(result.has_value(), c.hasResult);
        if (c.hasResult) {
            EXPECT_EQ(QDir::cleanPath(result->absoluteFilePath()), QDir::cleanPath(base.filePath(c.result)));
            EXPECT_EQ(result->exists(), c.resultExists);
        }
        for (const QString& folder : c.folders)
            EXPECT_TRUE(QFileInfo(base.filePath(folder)).isDir()) << folder.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(QFileInfo::exists(base.filePath(name))) << name.toStdString();
        if (c.folders.isEmpty()) {
            // Hidden entries count too, so a refused row must leave the base completely empty.
            EXPECT_TRUE(base.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

TEST(CreateAsFolderRec, SecondCallFindsTheSameFolder)
{
    QTemporaryDir dir;
    const QFileInfo base(dir.path());
    const auto first = FileExtension::CreateAsFolderRec(base, "a\\b\\c", "WindowsPath");
    ASSERT_TRUE(first.has_value());
    // This file survives only if the second call reuses the folder instead of making it anew.
    WriteFile(dir.filePath("a/b/c/kept.txt"));
    const auto second = FileExtension::CreateAsFolderRec(base, "a\\b\\c", "WindowsPath");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->absoluteFilePath(), first->absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a/b/c/kept.txt")));
}

TEST(CreateAsFolderRec, DoesNotWalkThroughLinksOrWithoutBase)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    // Walking through this link would create "made" in the other folder, outside the base.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("link")));
    EXPECT_FALSE(FileExtension::CreateAsFolderRec(QFileInfo(dir.path()), "link\\made", "WindowsPath"));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("made")));

    EXPECT_FALSE(FileExtension::CreateAsFolderRec(QFileInfo(), "a", "WindowsPath"));
    // A base that does not exist is refused and not created on the way.
    EXPECT_FALSE(FileExtension::CreateAsFolderRec(QFileInfo(dir.filePath("missing")), "a", "WindowsPath"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// ---------------------------------------------------------------- DeleteFileFolder

TEST(DeleteFileFolder, RemovesTreeButNeverWhatALinkPointsAt)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    WriteFile(outside.filePath("precious.txt"));
    QDir().mkpath(dir.filePath("tree/sub/deeper"));
    WriteFile(dir.filePath("tree/top.txt"));
    // If the listing left out hidden files, this one would stay and keep its folder from being
    // removed.
    WriteFile(dir.filePath("tree/.hidden"));
    WriteFile(dir.filePath("tree/sub/deeper/leaf.png"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("tree/sub/to-outside")));
    ASSERT_TRUE(QFile::link(outside.filePath("precious.txt"), dir.filePath("tree/file-link")));
    // The target of this link does not exist, so QFileInfo::exists() is false for the link as
    // well. Deleting only what "exists" would leave it behind and the tree could not go.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("tree/dangling")));

    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("tree"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
    EXPECT_EQ(ReadFile(outside.filePath("precious.txt")), "x");
}

TEST(DeleteFileFolder, FileLinkAndMissingItems)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    WriteFile(dir.filePath("single.txt"));
    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("single.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("single.txt")));

    WriteFile(outside.filePath("keep.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("folder-link")));
    // Removes the link itself; the folder it points at keeps its content.
    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("folder-link"))));
    EXPECT_FALSE(QFileInfo(dir.filePath("folder-link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));

    // A missing item counts as success, as there is nothing left to delete. An empty QFileInfo
    // does too, and must not remove anything else.
    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("missing"))));
    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo()));
    EXPECT_TRUE(QFileInfo::exists(dir.path()));
}

TEST(DeleteFileFolder, EndsAndReportsWhenAnEntryStays)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("tree/locked"));
    QDir().mkpath(dir.filePath("tree/other"));
    WriteFile(dir.filePath("tree/a-first.txt"));
    WriteFile(dir.filePath("tree/locked/stuck.txt"));
    WriteFile(dir.filePath("tree/other/free.txt"));
    // With names that sort before and after "locked", and a sibling folder, the checks show that
    // the deletion carries on past the entry that fails.
    WriteFile(dir.filePath("tree/z-last.txt"));
    {
        // Keeps the file undeletable for the length of this block. That is not possible
        // everywhere, for instance a read-only folder does not stop root, so the test is skipped
        // if it did not work.
        LockedEntry stuck(dir.filePath("tree/locked/stuck.txt"));
        if (!stuck.Ready())
            GTEST_SKIP() << "cannot make a file undeletable here (no read-only folder or immutable flag)";

        EXPECT_FALSE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("tree"))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("tree/locked/stuck.txt")));
        // Everything else went on the single pass.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree/a-first.txt")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree/other")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree/z-last.txt")));
    }
    // Once the lock has gone with the block, a second call finishes the job, so a partial deletion
    // can simply be repeated.
    EXPECT_TRUE(FolderItemExtension::DeleteFileFolder(QFileInfo(dir.filePath("tree"))));
}

// ---------------------------------------------------------------- temporary drag files

class TmpDragFilesTest : public ::testing::Test {
  protected:
    // The order of these members matters: folder is built from temp and files from folder, and
    // members are initialized from top to bottom.
    QTemporaryDir temp;
    QString folder = temp.filePath("drag");
    TmpDragFiles files{folder};

    QString At(const QString& name) const { return QDir(folder).filePath(name); }
    // Uses lstat to get the mode of a link itself and not of its target. A missing file gives 0
    // from the zeroed struct.
    static mode_t Mode(const QString& path)
    {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode;
    }
};

TEST_F(TmpDragFilesTest, CreatesPrivateFolderAndFilesHoldingTheirName)
{
    const auto plain = files.TmpDragFile();
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->absoluteFilePath(), QFileInfo(At("vtrtmp.file")).absoluteFilePath());
    EXPECT_EQ(ReadFile(At("vtrtmp.file")), "vtrtmp.file");
    // The mask strips the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(Mode(folder) & 0777, 0700u);

    const auto twelve = files.TmpDragFile(12);
    ASSERT_TRUE(twelve.has_value());
    EXPECT_EQ(twelve->fileName(), "vtrtmp.file12");
    EXPECT_EQ(ReadFile(At("vtrtmp.file12")), "vtrtmp.file12");
}

TEST_F(TmpDragFilesTest, ExistingFileIsReturnedUntouched)
{
    ASSERT_TRUE(files.TmpDragFile().has_value());
    WriteFile(At("vtrtmp.file"), "changed by someone");
    // An existing file is handed out as it is; its text is not set back to the file name.
    const auto again = files.TmpDragFile();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(ReadFile(At("vtrtmp.file")), "changed by someone");
}

TEST_F(TmpDragFilesTest, PlantedLinkIsNeitherFollowedNorTouched)
{
    // The folder is made beforehand with mode 0700, the same mode the helper gives it, so the
    // refusals below are down to the links.
    ASSERT_TRUE(QDir().mkdir(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString victim = temp.filePath("victim.txt");
    WriteFile(victim, "secret");
    ::chmod(QFile::encodeName(victim).constData(), 0400);
    ASSERT_TRUE(QFile::link(victim, At("vtrtmp.file")));
    ASSERT_TRUE(QFile::link(victim, At("vtrtmp.file0")));

    EXPECT_FALSE(files.TmpDragFile().has_value());
    EXPECT_FALSE(files.TmpDragFile(0).has_value());
    // Restoring write permission through a planted link would change the victim's 0400, which the
    // mode check below would show.
    files.DeleteTmpFolder();
    EXPECT_EQ(ReadFile(victim), "secret");
    EXPECT_EQ(Mode(victim) & 0777, 0400u);
    EXPECT_TRUE(QFileInfo(At("vtrtmp.file")).isSymLink());
}

TEST_F(TmpDragFilesTest, FolderThatIsALinkIsRefused)
{
    QTemporaryDir elsewhere;
    // Files made through this link would end up in the other folder, so the call must give nothing
    // and leave that folder empty.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_FALSE(files.TmpDragFile().has_value());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(TmpDragFilesTest, DeleteTmpFolderClearsReadOnlyUpToHighestIndex)
{
    // Index 3 is asked for before 1, so the count of 3 below is the highest index used and not the
    // latest.
    ASSERT_TRUE(files.TmpDragFile(3).has_value());
    ASSERT_TRUE(files.TmpDragFile(1).has_value());
    ASSERT_TRUE(files.TmpDragFile().has_value());
    EXPECT_EQ(files.MaxTmpDragFileCount(), 3);
    // Neither of these two comes from the helper. Number 0 lies in the range from 0 to 3 that is
    // covered, number 4 lies beyond it.
    WriteFile(At("vtrtmp.file0"), "made elsewhere");
    WriteFile(At("vtrtmp.file4"), "beyond the highest index");
    for (const char* name : {"vtrtmp.file", "vtrtmp.file0", "vtrtmp.file1", "vtrtmp.file3", "vtrtmp.file4"})
        ::chmod(QFile::encodeName(At(name)).constData(), 0444);

    // Deletes nothing here: it gives write permission back to the file without a number and to
    // numbers 0 to 3, whoever made them. Number 2 was never made and must not appear because of
    // this.
    files.DeleteTmpFolder();
    for (const char* name : {"vtrtmp.file", "vtrtmp.file0", "vtrtmp.file1", "vtrtmp.file3"}) {
        EXPECT_TRUE(Mode(At(name)) & S_IWUSR) << name;
        EXPECT_TRUE(QFileInfo::exists(At(name))) << name;
    }
    EXPECT_FALSE(Mode(At("vtrtmp.file4")) & S_IWUSR);
    EXPECT_EQ(ReadFile(At("vtrtmp.file3")), "vtrtmp.file3");
    EXPECT_FALSE(QFileInfo::exists(At("vtrtmp.file2")));
}

TEST_F(TmpDragFilesTest, DeleteTmpFolderWithoutFilesChangesNothing)
{
    // With no drag file made before, the call must not create the folder either.
    files.DeleteTmpFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// ---------------------------------------------------------------- file types and the queue

TEST(FileTypes, TwoEntriesInOrder)
{
    // The second call must not add the entries again; the size of 2 below would become 4.
    FileTypes::Initialize();
    FileTypes::Initialize();
    ASSERT_NE(FileTypes::SpecialAny(), nullptr);
    ASSERT_NE(FileTypes::VantorrelFile(), nullptr);
    const auto& all = FileTypes::AllFileTypes();
    ASSERT_EQ(all.size(), 2u);
    // Compares pointers, so the list must hold the very objects that the two accessors return.
    EXPECT_EQ(all[0], FileTypes::SpecialAny());
    EXPECT_EQ(all[1], FileTypes::VantorrelFile());
    EXPECT_EQ(all[0]->name, "special/any");
    EXPECT_EQ(all[0]->macType, "????");
    EXPECT_EQ(all[1]->name, "vantorrel/file");
    EXPECT_EQ(all[1]->extensions, ".xml");
    EXPECT_EQ(all[1]->macType, "FILE");
    // Type and creator codes of classic Mac OS are four characters long.
    EXPECT_EQ(all[1]->macCreator.size(), 4);
}

TEST(JobWizzardFiles, QueueIsHandedOutItself)
{
    JobWizzardFiles queue;
    // Appends to what the getter returns. The next call sees the entry only because the getter
    // hands out the queue by reference and not a copy.
    queue.GetJobWizzardFiles().append(QFileInfo("/tmp/a.jpg"));
    EXPECT_EQ(queue.GetJobWizzardFiles().size(), 1);
    queue.ResetJobWizzardFiles();
    EXPECT_TRUE(queue.GetJobWizzardFiles().isEmpty());
    EXPECT_EQ(JobWizzardFiles::GetMAXFILESIZE(), 950000000);
}

} // namespace
