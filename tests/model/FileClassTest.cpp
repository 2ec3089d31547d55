/*
 * Exercises a file entry whose state is held as text properties, and checks what the getters
 * derive from that text: flags, icon, size text and write time. Entries come from XML through
 * Read, from hand-set properties through FileAt, or from a local file through the constructor. The
 * later tests run on a fixture with an in-memory file store, which records the requests that
 * Delete and UpdatePath cause. There the number and order of recorded calls matter as much as the
 * resulting state.
 */
#include "model/FileClass.h"

#include "model/ModelGlobals.h"
#include "model/PropertyDictionary.h"
#include "support/FakeFileStore.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The locale that the size texts are written for in these tables; put back afterwards.
class EnglishLocale {
  public:
    explicit EnglishLocale(QLocale::Language language = QLocale::English,
                           QLocale::Territory territory = QLocale::UnitedStates)
    {
        QLocale::setDefault(QLocale(language, territory));
    }
    ~EnglishLocale() { QLocale::setDefault(m_saved); }

  private:
    // Default-constructed, so it captures the default locale in force at that moment. Members are
    // initialised before the constructor body runs, which is why this still holds the old locale
    // when the body calls setDefault.
    QLocale m_saved;
};

// Gives a null pointer when the XML yields no object or one of another class, so callers assert
// the result before using it.
FileClassPtr Read(const QString& xml)
{
    return std::dynamic_pointer_cast<FileClass>(Globals::StaticAbstractObject()->XMLtoObject(xml));
}

// Builds an entry as if the service had listed it: the name is cut from the path and the entry is
// marked as existing. The read-only flag stays unset, which counts as writable, so Delete will
// reach the store unless a test changes one of the two flags.
FileClassPtr FileAt(const QString& path, bool directory = false, const QString& size = QString())
{
    auto f = std::make_shared<FileClass>();
    f->StrPath(path);
    // Section -1 is the part after the last backslash: "NEW\1\a.jpg" gives "a.jpg", and a path
    // without a backslash, such as "png", is its own name.
    f->Name()->SetValue(path.section('\\', -1));
    f->Directory(directory);
    f->Size()->SetValue(size);
    f->FindProperty("StrExists")->SetValue("t");
    return f;
}

TEST(FileClass, PropertiesInTheirOrderWithTheirTypes)
{
    const FileClass f;
    // The comparison is on the whole list, so adding, dropping or moving a property in the class
    // means changing this list too.
    const QStringList names = {
        "FileID",          "Name",         "Path",      "Size",      "StrLastWriteTime", "StrLastAccessTime",
        "StrCreationTime", "StrDirectory", "StrHidden", "StrExists", "StrReadOnly"};
    QStringList got;
    for (const Property_* p : f.PropertyDictionary()->ArrayList())
        got << p->Name();
    EXPECT_EQ(got, names);
    EXPECT_EQ(f.FIleID()->Type().toLower(), "guid");
    EXPECT_EQ(f.Size()->Type().toLower(), "integer");
    EXPECT_EQ(f.FindProperty("StrDirectory")->Type().toLower(), "boolean");
    // Only the identifier has a value at creation, a new one each time.
    EXPECT_EQ(f.FIleID()->Text().size(), 36);
    // The temporary entry is created just for this comparison; equal texts would mean that two
    // entries share one identifier.
    EXPECT_NE(f.FIleID()->Text(), FileClass().FIleID()->Text());
    // mid(1) skips FileID, the one property filled at creation, and leaves the other ten.
    for (const QString& n : names.mid(1))
        EXPECT_TRUE(f.FindProperty(n)->Str().isEmpty()) << n.toStdString();
}

// Element names match without regard to case, an unknown element is skipped without failing the
// read, and a property that the record does not mention keeps the value it had.
TEST(FileClass, ReadFromTheServiceRecord)
{
    const FileClassPtr f =
        Read("<fileclass><Path> NEW\\1\\a.jpg </Path><strdirectory>F</strdirectory>"
             "<Unknown>x</Unknown><Name>a.jpg</Name><Size>2048</Size><StrExists/></fileclass>");
    ASSERT_TRUE(f);
    // Path gives the text exactly as received, blanks included, while StrPath trims it. Code that
    // compares paths has to know which of the two it holds.
    EXPECT_EQ(f->Path(), " NEW\\1\\a.jpg ");
    EXPECT_EQ(f->StrPath(), "NEW\\1\\a.jpg");
    EXPECT_EQ(f->StrName(), "a.jpg");
    EXPECT_FALSE(f->Directory());
    EXPECT_FALSE(f->Exists());
    EXPECT_EQ(f->FIleID()->Text().size(), 36); // kept from creation
}

// A flag is true for the single letter t in either case and for nothing else. The text is not
// trimmed, so " t" is false, and longer words such as "true" do not count.
TEST(FileClass, FlagsAreTInAnyCaseOnly)
{
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"t", true}, {"T", true},  {"true", false}, {"f", false},
                 {"", false}, {"1", false}, {" t", false}};
    for (const char* property : {"StrDirectory", "StrExists", "StrHidden", "StrReadOnly"}) {
        for (const auto& c : cases) {
            FileClass f;
            f.FindProperty(property)->SetValue(QString(c.text));
            // Each property has its own getter, so the one that belongs to the name is picked
            // here; the last branch serves StrReadOnly.
            const bool got = QString(property) == "StrDirectory" ? f.Directory()
                             : QString(property) == "StrExists"  ? f.Exists()
                             : QString(property) == "StrHidden"  ? f.Hidden()
                                                                 : f.ReadOnly();
            EXPECT_EQ(got, c.value) << property << " '" << c.text << "'";
        }
    }
    FileClass f;
    f.Hidden(true);
    f.ReadOnly(false);
    f.Directory(true);
    // The setters write the same one-letter form that the getters read, so a flag set in code
    // looks like one from the service.
    EXPECT_EQ(f.FindProperty("StrHidden")->Text(), "t");
    EXPECT_EQ(f.FindProperty("StrReadOnly")->Text(), "f");
    EXPECT_TRUE(f.Directory());
}

// The folder flag is looked at first, so a folder named "x.zip" stays a folder. Otherwise the last
// four characters decide, in any case: "b.docx" ends in "docx", which has no dot and matches
// nothing, while ".png" is just long enough and "png" is too short.
TEST(FileClass, IconByFolderAndFourCharacterEnding)
{
    const struct {
        const char* path;
        bool directory;
        FileIcon icon;
    } cases[] = {
        {"NEW\\x.zip", true, FileIcon::Folder},    {"a\\b.ZIP", false, FileIcon::Zip},
        {"a\\b.pdf", false, FileIcon::Pdf},        {"a\\b.txt", false, FileIcon::Txt},
        {"a\\b.Rtf", false, FileIcon::Txt},        {"a\\b.doc", false, FileIcon::Txt},
        {"a\\b.docx", false, FileIcon::Plain},     {"a\\b.tif", false, FileIcon::Img},
        {"a\\b.tiff", false, FileIcon::Plain},     {"a\\Scan.JPG", false, FileIcon::Img},
        {"a\\photo.jpeg", false, FileIcon::Plain}, {"a\\b.eps", false, FileIcon::Img},
        {"a\\b.png", false, FileIcon::Img},        {".png", false, FileIcon::Img},
        {"png", false, FileIcon::Plain},           {"", false, FileIcon::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileAt(c.path, c.directory)->Icon(), c.icon) << c.path;
}

TEST(FileClass, SizeTextTable)
{
    const EnglishLocale english;
    // 64-bit on purpose: the row with 5 * GB * KB is about 5.5e12, far beyond a 32-bit integer.
    const qint64 KB = 1024, MB = KB * KB, GB = MB * KB;
    const struct {
        QString size;
        const char* text;
    } cases[] = {
        {"0", "0 Bytes"},
        {"", "0 Bytes"},
        {"abc", "0 Bytes"},
        {"500", "500 Bytes"},
        {"1024", "1,024 Bytes"},
        {"1025", "1.00 KB"},
        {"1536", "1.50 KB"},
        {"2048", "2 KB"},
        {"2049", "2.00 KB"},
        {QString::number(MB - 1), "1,024.00 KB"},
        {QString::number(MB), "1,024 KB"},
        {QString::number(MB + 1), "1.00 MB"},
        {QString::number(GB), "1,024 MB"},
        {QString::number(GB + 1), "1.00 GB"},
        {QString::number(5 * GB * KB), "5,120 GB"},
        // Sizes beyond 64 bits are held to the range.
        {"-1e19", "-9,223,372,036,854,775,808 Bytes"},
        {"1e308", "9,223,372,036,854,775,807 GB"},
        {"1e28", "9,223,372,036,854,775,807 GB"},
        {"9.8e27", "9,126,961,231,231,689,728 GB"},
    };
    // The two largest positive rows show where the limit applies, after the division: 9.8e27 /
    // 2^30 is about 9.13e18 and still fits, while 1e28 / 2^30 is about 9.31e18 and is cut to the
    // maximum. The negative row never exceeds 1024, so it stays in bytes and is cut to the
    // minimum.
    for (const auto& c : cases)
        EXPECT_EQ(FileAt("a\\b.jpg", false, c.size)->SizeToString(), c.text) << c.size.toStdString();
    // 1e19 is above the 64-bit maximum of about 9.22e18. Converting such a double straight to an
    // integer is undefined in C++, so the value has to be limited before the conversion; infinity
    // takes the same path.
    EXPECT_EQ(FileClass::SizeFormat(1e19), "9,223,372,036,854,775,807");
    EXPECT_EQ(FileClass::SizeFormat(-1e19), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FileClass::SizeFormat(std::numeric_limits<double>::infinity()), "9,223,372,036,854,775,807");
    // A folder shows dashes and two trailing blanks even when a size is set.
    EXPECT_EQ(FileAt("a\\b", true, "2048")->SizeToString(), "--  ");

    // Lives inside the scope of the English one. Destruction runs in reverse, so this object puts
    // English back first and the outer one then restores the locale from before the test.
    const EnglishLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FileAt("a\\b.jpg", false, "1536")->SizeToString(), "1,50 KB");
    EXPECT_EQ(FileAt("a\\b.jpg", false, "1024")->SizeToString(), "1.024 Bytes");
}

// The stored text is fourteen digits in UTC, year down to second. The expected value is built with
// AddGMTOffset too, so the test holds in whatever time zone the machine uses.
TEST(FileClass, LastWriteTimeIsLocalOrNotSet)
{
    const CustomDateTime utc(QDate(2024, 3, 15), QTime(10, 15, 0));
    FileClass f;
    f.FindProperty("StrLastWriteTime")->SetValue("20240315101500");
    EXPECT_EQ(f.LastWriteTime(), utc.AddGMTOffset());
    // Empty text, a form with separators, month 13 and a text of only thirteen digits all give the
    // minimum value, which is displayed as "-" instead of a date.
    for (const char* text : {"", "2024-03-15 10:15:00", "20241315101500", "2024031510150"}) {
        f.FindProperty("StrLastWriteTime")->SetValue(QString(text));
        EXPECT_EQ(f.LastWriteTime(), CustomDateTime::MinValue()) << text;
        EXPECT_EQ(f.LastWriteTime().DateTimeDisplayString(), "-") << text;
    }
}

TEST(FileClass, LocalFileBecomesAnUploadEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates an empty file on disk and describes it. EXPECT is used because the ASSERT macros
    // return without a value and so cannot stand in a lambda that returns one.
    const auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        return QFileInfo(f.fileName());
    };
    auto parent = FileAt("NEW\\1\\Job", true);
    // The leading dot is dropped and the caret becomes an underscore, giving "photo_1.jpg". Only
    // the server-side name and path change; LocalFileRef must keep the name on disk, or the file
    // could not be found for reading.
    const FileClass photo(touch(".photo^1.jpg"), "NEW\\1\\Job", parent);
    EXPECT_EQ(photo.Name()->Text(), "photo_1.jpg");
    EXPECT_EQ(photo.Path(), "NEW\\1\\Job\\photo_1.jpg");
    EXPECT_EQ(photo.ParentFolder(), parent);
    EXPECT_EQ(photo.LocalFileRef(), dir.filePath(".photo^1.jpg"));
    EXPECT_FALSE(photo.Directory());
    EXPECT_TRUE(photo.Exists());
    EXPECT_FALSE(photo.NameRefused());
    EXPECT_TRUE(parent->KeptChildren().isEmpty()); // not added by the constructor

    ASSERT_TRUE(QDir(dir.path()).mkdir("Sub"));
    // Without a parent entry the path is still built from the given parent text; only ParentFolder
    // is null.
    const FileClass folder(QFileInfo(dir.filePath("Sub")), "NEW\\1", nullptr);
    EXPECT_TRUE(folder.Directory());
    EXPECT_TRUE(folder.Exists());
    EXPECT_FALSE(folder.Hidden());
    EXPECT_FALSE(folder.ReadOnly());
    EXPECT_TRUE(folder.Size()->Str().isEmpty());
    EXPECT_EQ(folder.SizeToString(), "--  ");
    EXPECT_EQ(folder.ParentFolder(), nullptr);

    // CON is a device name reserved by Windows, with or without an ending. The entry is still
    // constructed, so callers have to ask NameRefused.
    const FileClass device(touch("CON.txt"), "NEW\\1", nullptr);
    EXPECT_TRUE(device.NameRefused());
}

// Characters outside the code page do not survive in a new name; what the code page holds
// does. The parent path is a server folder as the service listed it and stays as it is.
TEST(FileClass, NamesPassTheCodePageParentPathsStayAsListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A replaced character gives one underscore, even when it takes two UTF-16 units: the emoji in
    // "a😀b.png" leaves a single one. In "Łódź" only the first and last letters are replaced, and
    // the same word in the parent path stays whole.
    const struct {
        const char* file;
        const char* parent;
        const char* name;
        const char* path;
    } cases[] = {
        {"café €.jpg", "NEW\\1", "café €.jpg", "NEW\\1\\café €.jpg"},
        {"Straße Œuvre™.tif", "NEW\\1", "Straße Œuvre™.tif", "NEW\\1\\Straße Œuvre™.tif"},
        {"日本.jpg", "NEW\\1", "__.jpg", "NEW\\1\\__.jpg"},
        {"a😀b.png", "NEW\\1", "a_b.png", "NEW\\1\\a_b.png"},
        {"x.jpg", "NEW\\Ωmega", "x.jpg", "NEW\\Ωmega\\x.jpg"},
        {"Łódź.jpg", "NEW\\Łódź", "_ód_.jpg", "NEW\\Łódź\\_ód_.jpg"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.file);
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.file;
        file.close();
        const FileClass f(QFileInfo(file.fileName()), QString::fromUtf8(c.parent), nullptr);
        EXPECT_EQ(f.Name()->Text(), QString::fromUtf8(c.name)) << c.file;
        EXPECT_EQ(f.Path(), QString::fromUtf8(c.path)) << c.file;
    }
}

class FileClassStore : public ::testing::Test {
  protected:
    InstalledFileStore installed;
    // Bound to the store inside the member above, so it has to be declared after it.
    FakeFileStore& store = *installed.store;
};

TEST_F(FileClassStore, DeleteAsksTheServiceOnlyForExistingWritableEntries)
{
    auto readOnly = FileAt("NEW\\1\\a.jpg");
    readOnly->ReadOnly(true);
    readOnly->Delete();
    auto missing = FileAt("NEW\\1\\b.jpg");
    missing->FindProperty("StrExists")->SetValue("f");
    missing->Delete();
    // Both entries are turned away before a request is made: no call is recorded and neither is
    // marked as deleted.
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_FALSE(readOnly->Deleted());
    EXPECT_FALSE(missing->Deleted());

    // When the store answers no, the request has been made but the entry must not count as
    // deleted.
    store.deleteAnswer = false;
    auto refused = FileAt("NEW\\1\\c.jpg");
    refused->Delete();
    EXPECT_FALSE(refused->Deleted());

    store.deleteAnswer = true;
    auto top = FileAt("NEW\\1\\d.jpg");
    top->Delete();
    EXPECT_TRUE(top->Deleted());
    EXPECT_EQ(store.calls, QStringList({"Delete:NEW\\1\\c.jpg", "Delete:NEW\\1\\d.jpg"}));
    EXPECT_EQ(store.ids.last(), installed.customerID);

    store.Add("NEW\\1\\F", "x.jpg");
    store.Add("NEW\\1\\F", "y.jpg");
    auto folder = FileAt("NEW\\1\\F", true);
    const auto children = folder->SubFileClasses();
    ASSERT_EQ(children.size(), 2);
    // The local list keeps its own shared pointers, so the removed entry can still be examined
    // after its parent has dropped it from the kept children.
    children[0]->Delete();
    EXPECT_TRUE(children[0]->Deleted());
    ASSERT_EQ(folder->KeptChildren().size(), 1);
    EXPECT_EQ(folder->KeptChildren()[0]->StrName(), "y.jpg");
}

// The new path must reach the whole loaded tree, not just direct children: the grandchild goes
// from NEW\1\A\sub\y.jpg to NEW\1\B\sub\y.jpg.
TEST_F(FileClassStore, UpdatePathMovesLoadedDescendants)
{
    store.Add("NEW\\1\\A", "x.jpg");
    store.Add("NEW\\1\\A", "sub", true);
    store.Add("NEW\\1\\A\\sub", "y.jpg");
    auto folder = FileAt("NEW\\1\\A", true);
    const auto children = folder->SubFileClasses();
    ASSERT_EQ(children.size(), 2);
    // Loads the second level before the move, so that a grandchild is already in memory. The
    // subfolder comes at index 0 although the file was added first.
    ASSERT_EQ(children[0]->SubFileClasses().size(), 1);

    folder->UpdatePath("NEW\\1\\B");
    EXPECT_EQ(folder->Path(), "NEW\\1\\B");
    EXPECT_EQ(children[1]->Path(), "NEW\\1\\B\\x.jpg");
    EXPECT_EQ(children[0]->Path(), "NEW\\1\\B\\sub");
    EXPECT_EQ(children[0]->KeptChildren()[0]->Path(), "NEW\\1\\B\\sub\\y.jpg");
}

// Renaming AB to ABB: children loaded only after the rename already carry the new path.
TEST_F(FileClassStore, UpdatePathReplacesOnlyTheLeadingFolder)
{
    // Only the new path exists in the store, so the child is listed as NEW\1\ABB\x.jpg. Replacing
    // the leading NEW\1\AB once more would wrongly give NEW\1\ABBB\x.jpg.
    store.Add("NEW\\1\\ABB", "x.jpg");
    auto unloaded = FileAt("NEW\\1\\AB", true);
    unloaded->UpdatePath("NEW\\1\\ABB");
    ASSERT_EQ(unloaded->KeptChildren().size(), 1);
    EXPECT_EQ(unloaded->KeptChildren()[0]->Path(), "NEW\\1\\ABB\\x.jpg");

    // The store lists this child under "ab" while the entry says "AB", so the old folder has to be
    // recognised without regard to case.
    store.Add("NEW\\1\\ab", "y.jpg");
    auto loaded = FileAt("NEW\\1\\AB", true);
    ASSERT_EQ(loaded->SubFileClasses().size(), 1);
    loaded->UpdatePath("NEW\\1\\ABB");
    EXPECT_EQ(loaded->KeptChildren()[0]->Path(), "NEW\\1\\ABB\\y.jpg");
}

// A service that answers every folder with one deeper folder cannot make a walk endless.
TEST_F(FileClassStore, UpdatePathStopsAtTheDepthBound)
{
    store.generate = [](const QString& path) {
        FakeFileStore::Entry e;
        e.name = "d";
        e.path = path + "\\d";
        e.directory = true;
        return QList<FileClassPtr>{FakeFileStore::Make(e)};
    };
    auto root = FileAt("NEW\\1\\R", true);
    root->UpdatePath("NEW\\1\\S");
    // The upper limit shows that the walk ends, the lower one that it is not cut short for folders
    // that really are deep.
    EXPECT_LE(store.Count("GetFilesList"), 65);
    EXPECT_GE(store.Count("GetFilesList"), 60);
}

} // namespace
