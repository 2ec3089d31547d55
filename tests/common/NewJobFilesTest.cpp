/*
 * Checks how a selection of files and folders becomes a job: the number of files counted, their
 * size in bytes, the job's name and the zero-length files reported on the way. The fixture builds
 * real files, folders, archives and links in a temporary folder. The tests of whole selections
 * pass them to NewJobFiles::CheckFiles, which fills count and calls tell, whose names collect in
 * tooSmall. Archives are also counted directly with FileCountOfZipFiles.
 */
#include "common/NewJobFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <minizip/zip.h>

namespace {

class NewJobFilesTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Creates missing parent folders first, so names such as "Shoot/sub/y.jpg" work. The file is
    // closed when f goes out of scope, so its full size is on disk once the path is returned.
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a QString. The same holds for Folder and Zip.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
        return path;
    }

    QString Folder(const QString& name)
    {
        EXPECT_TRUE(QDir().mkpath(Path(name)));
        return Path(name);
    }

    // A real archive made with the zip writer: one entry per name, folders ending in "/".
    QString Zip(const QString& name, const QStringList& entries)
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        // Minizip wants a fixed order: open the archive, then open, write and close one entry
        // after another, then zipClose. The last call writes the central directory, without which
        // readers find no entries.
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        EXPECT_NE(zip, nullptr);
        for (const QString& entry : entries) {
            const QByteArray entryName = entry.toUtf8();
            zip_fileinfo info{};
            EXPECT_EQ(zipOpenNewFileInZip64(zip, entryName.constData(), &info, nullptr, 0, nullptr, 0,
                                            nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                      ZIP_OK);
            // A folder entry is just a name ending in "/" and gets no content.
            if (!entry.endsWith('/')) {
                const QByteArray content = "content of " + entryName;
                EXPECT_EQ(zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())), ZIP_OK);
            }
            EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
        EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
        return path;
    }

    // Makes a new QFileInfo for each call, so the size is that of the file as it is now on disk.
    static qint64 Size(const QString& path) { return QFileInfo(path).size(); }

    // gtest builds a new fixture for each test, so the count, the list and the folder start out
    // empty. Within one test they carry over from call to call.
    NewJobFiles::Count count;
    QStringList tooSmall;
    NewJobFiles::ZeroLengthFile tell = [this](const QString& name) { tooSmall << name; };
    QTemporaryDir dir;
};

TEST_F(NewJobFilesTest, ZipEntriesAreCountedOneByOne)
{
    // Begins with the signature of a zip entry but has no central directory, so a check of the
    // first bytes alone would take it for an archive.
    const QByteArray garbage = "PK\x03\x04 this is not really an archive";
    const struct {
        const char* name;
        QStringList entries; // empty with build == false: a plain file of garbage
        bool build;
        qint64 expected;
    } cases[] = {
        {"photos.zip", {"1.jpg", "2.jpg", "3.tif"}, true, 3},
        {"folders.zip", {"dir/", "dir/1.jpg", "dir/sub/", "dir/sub/2.jpg"}, true, 2},
        {"forks.zip", {"1.jpg", "__MACOSX/", "__MACOSX/._1.jpg"}, true, 1},
        {"dotunderscore.zip", {"photo._v2.jpg", "b.jpg"}, true, 1}, // "._" anywhere leaves it out
        {"onlyfolders.zip", {"a/", "a/b/"}, true, 1},               // nothing counted: still one
        {"empty.zip", {}, true, 1},                                 // no entries at all
        {"broken.zip", {}, false, 1},                               // unreadable
        {"many.zip", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, true, 12},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString path = c.build ? Zip(name, c.entries) : Write(name, garbage);
        // Folder entries and names containing "._" are left out: folders.zip has four entries, two
        // of them folders, which leaves 2. When nothing is left or the archive can't be read, the
        // result is 1, so the archive counts as a single file.
        EXPECT_EQ(NewJobFiles::FileCountOfZipFiles(QFileInfo(path)), c.expected) << c.name;
    }
    // An archive cut short after its first bytes, and a path that is not there.
    const QString whole = Zip("whole.zip", {"a.jpg", "b.jpg"});
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The central directory stands at the end of an archive, so the first 40 bytes hold no list of
    // entries.
    const QString cut = Write("cut.zip", file.read(40));
    EXPECT_EQ(NewJobFiles::FileCountOfZipFiles(QFileInfo(cut)), 1);
    EXPECT_EQ(NewJobFiles::FileCountOfZipFiles(QFileInfo(Path("missing.zip"))), 1);
}

TEST_F(NewJobFilesTest, AFolderCountsEveryFileBelowItAndTheArchiveLength)
{
    const QString shoot = Folder("Shoot");
    const QString x = Write("Shoot/x.jpg", "0123456789");
    const QString y = Write("Shoot/sub/y.jpg", "abc");
    // Of the four entries the folder and the "._" file drop out, so the archive adds 2 to the file
    // count. To the size it adds its own length on disk, not that of its unpacked contents.
    const QString z = Zip("Shoot/sub/z.zip", {"1.jpg", "2.jpg", "dir/", "__MACOSX/._1.jpg"});
    Write("Shoot/.hidden.jpg", "hidden");
    Folder("Shoot/.hiddenfolder");
    Write("Shoot/.hiddenfolder/in.jpg", "hidden too");
    Write("Shoot/empty.jpg", "");

    ASSERT_TRUE(NewJobFiles::CheckFiles({QFileInfo(shoot)}, count, tell));
    EXPECT_EQ(count.FileCount, 4); // x, y and the two pictures of the archive
    EXPECT_EQ(count.TotalFileSize, Size(x) + Size(y) + Size(z));
    EXPECT_EQ(count.JobName, "Shoot");
    // Files are reported by bare name, without the folder they lie in.
    EXPECT_EQ(tooSmall, QStringList({"empty.jpg"}));
}

TEST_F(NewJobFilesTest, TheFirstUsableItemNamesTheJobAndZeroLengthFilesAreToldAndLeftOut)
{
    const QString empty = Write("a.jpg", "");
    const QString ten = Write("b.jpg", "0123456789");
    const QString hidden = Write(".c.jpg", "hidden");
    const QString upper = Zip("PHOTOS.ZIP", {"1.jpg", "2.jpg"});
    const QString bak = Write("photos.zip.bak", "not an archive");

    // The hidden and the missing file are passed over without a report. The empty a.jpg is
    // reported and gives the name, but adds nothing to the count. PHOTOS.ZIP is opened as an
    // archive despite its capitals and adds 2; photos.zip.bak does not end in ".zip" and counts as
    // one plain file.
    ASSERT_TRUE(NewJobFiles::CheckFiles({QFileInfo(hidden), QFileInfo(Path("gone.jpg")), QFileInfo(empty),
                                         QFileInfo(ten), QFileInfo(upper), QFileInfo(bak)},
                                        count, tell));
    EXPECT_EQ(count.JobName, "a.jpg") << "the zero-length file is the first usable item";
    EXPECT_EQ(count.FileCount, 1 + 2 + 1);
    EXPECT_EQ(count.TotalFileSize, 10 + Size(upper) + Size(bak));
    EXPECT_EQ(tooSmall, QStringList({"a.jpg"}));
}

TEST_F(NewJobFilesTest, NothingUsableGivesNoJob)
{
    const QString empty = Write("a.jpg", "");
    const QString hidden = Write(".b.jpg", "x");
    const QString emptyFolder = Folder("Nothing");

    EXPECT_FALSE(NewJobFiles::CheckFiles({}, count, tell));
    // a.jpg alone would be enough to name a job, but with no file counted the name stays empty. It
    // is still reported, so the caller can say why there is no job.
    EXPECT_FALSE(
        NewJobFiles::CheckFiles({QFileInfo(empty), QFileInfo(hidden), QFileInfo(emptyFolder)}, count, tell));
    EXPECT_EQ(count.FileCount, 0);
    EXPECT_EQ(count.JobName, QString()) << "no job name without a counted file";
    EXPECT_EQ(tooSmall, QStringList({"a.jpg"}));
}

TEST_F(NewJobFilesTest, LinksAreNotFollowedAndNoFolderIsWalkedTwice)
{
    // A second temporary folder, so that the link targets really lie outside the chosen root.
    QTemporaryDir outside;
    QFile big(outside.filePath("outside.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("outside file");
    big.close();

    const QString root = Folder("Root");
    Write("Root/real.jpg", "12345");
    // A link back to the root (a loop), a link to a folder outside and a linked file.
    ASSERT_TRUE(QFile::link(root, Path("Root/loop")));
    ASSERT_TRUE(QFile::link(outside.path(), Path("Root/elsewhere")));
    ASSERT_TRUE(QFile::link(big.fileName(), Path("Root/linked.jpg")));
    // A link to a file inside the chosen folder is taken, as the upload takes it.
    Write("Root/sub/inner.jpg", "123");
    ASSERT_TRUE(QFile::link(Path("Root/sub/inner.jpg"), Path("Root/inside.jpg")));

    ASSERT_TRUE(NewJobFiles::CheckFiles({QFileInfo(root), QFileInfo(root)}, count, tell));
    // The three are real.jpg, sub/inner.jpg and inside.jpg. The link inside.jpg counts as a file
    // of its own with its target's 3 bytes, so inner.jpg adds to the sum twice.
    EXPECT_EQ(count.FileCount, 3) << "the root chosen twice is walked once; links out are left out";
    EXPECT_EQ(count.TotalFileSize, 5 + 3 + 3);
    // Clears the numbers of the first call before the fixture's count is used again.
    count = {};
    // The same link was counted while walking Root. Chosen directly it is refused, whatever it
    // points to.
    EXPECT_FALSE(NewJobFiles::CheckFiles({QFileInfo(Path("Root/inside.jpg"))}, count, tell))
        << "a chosen link is left out";
    EXPECT_FALSE(NewJobFiles::Usable(QFileInfo(Path("Root/loop"))));
}

} // namespace
