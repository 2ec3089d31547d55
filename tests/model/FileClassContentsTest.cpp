/*
 * Checks how a folder's FileClass loads, sorts, extends and empties its list of children. A fake
 * file store supplies the listings and records the calls, so a test can tell a kept list from a
 * new request. SubFileClasses loads the list when it is empty and returns it sorted, while
 * KeptChildren shows what is held at the moment, in the order it was added. Appending and removing
 * work on that same kept list and load it first if needed.
 */
#include "model/FileClass.h"

#include "support/FakeFileStore.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const QList<FileClassPtr>& files)
{
    QStringList names;
    for (const FileClassPtr& f : files)
        names << f->Name()->Text();
    return names;
}

class FolderContents : public ::testing::Test {
  protected:
    // Builds the entry without adding it to the store, always as a folder. Tests that need a file
    // call Directory(false) afterwards.
    FileClassPtr Folder(const QString& path)
    {
        auto f = std::make_shared<FileClass>();
        f->StrPath(path);
        f->Name()->SetValue(path.section('\\', -1));
        f->Directory(true);
        f->FindProperty("StrExists")->SetValue("t");
        return f;
    }

    InstalledFileStore installed;
    // Refers into the installed store, so it must stay declared after it: members are initialised
    // in the order of their declaration.
    FakeFileStore& store = *installed.store;
};

TEST_F(FolderContents, AFileHasNoContentsAndAsksNobody)
{
    auto file = Folder("NEW\\1\\a.jpg");
    file->Directory(false);
    EXPECT_TRUE(file->SubFileClasses().isEmpty());
    EXPECT_EQ(file->SubFileClassesCount(), 0);
    EXPECT_TRUE(store.calls.isEmpty());
}

TEST_F(FolderContents, LoadsOnceKeepsServiceOrderReadsSortedByName)
{
    store.Add("NEW\\1", "b.jpg");
    store.Add("NEW\\1", "A.jpg");
    store.Add("NEW\\1", "c.png");
    store.Add("NEW\\1", "a.jpg");
    auto folder = Folder("NEW\\1");
    EXPECT_EQ(Names(folder->SubFileClasses()), QStringList({"A.jpg", "a.jpg", "b.jpg", "c.png"}));
    // Sorting works on the returned list only; the kept one still has the order in which the store
    // listed the entries.
    EXPECT_EQ(Names(folder->KeptChildren()), QStringList({"b.jpg", "A.jpg", "c.png", "a.jpg"}));
    EXPECT_EQ(folder->SubFileClassesCount(), 4);
    // Two reads and a count caused a single request, because a folder that holds children answers
    // from its own list.
    EXPECT_EQ(store.calls, QStringList({"GetFilesList:NEW\\1"}));
    EXPECT_EQ(store.ids, QStringList({installed.customerID}));
    for (const FileClassPtr& child : folder->KeptChildren())
        EXPECT_EQ(child->ParentFolder(), folder);

    auto late = Folder("NEW\\1\\0.jpg");
    late->Directory(false);
    // The new entry shows both orders at once: 0.jpg comes first when sorted by name and last
    // among the kept children.
    folder->SubFileClassAppen(late);
    EXPECT_EQ(Names(folder->SubFileClasses()).first(), "0.jpg");
    EXPECT_EQ(Names(folder->KeptChildren()).last(), "0.jpg");
    EXPECT_EQ(late->ParentFolder(), folder);
    EXPECT_EQ(store.Count("GetFilesList"), 1);
}

TEST_F(FolderContents, HiddenAndMissingEntriesAreNotKept)
{
    store.Add("NEW\\1", "h.jpg").hidden = true;
    store.Add("NEW\\1", "gone.jpg").exists = false;
    auto folder = Folder("NEW\\1");
    EXPECT_TRUE(folder->SubFileClasses().isEmpty());
    EXPECT_EQ(folder->SubFileClassesCount(), 0);
    EXPECT_EQ(store.Count("GetFilesList"), 2); // an empty folder asks again

    store.fail = true;
    // A store that fails gives the same empty list as a folder without contents.
    EXPECT_TRUE(folder->SubFileClasses().isEmpty());
}

// Names and paths come from outside: only entries that plainly lie in the folder count.
TEST_F(FolderContents, HostileListingsAreSkipped)
{
    const QString folderPath = "NEW\\1\\F";
    const struct {
        const char* name;
        const char* path;
    } hostile[] = {
        {"..", "NEW\\1\\F\\.."},
        {".", "NEW\\1\\F\\."},
        {"a/../../b", "NEW\\1\\F\\a/../../b"},
        {"..\\..\\x", "NEW\\1\\F\\..\\..\\x"},
        {"F", "NEW\\1\\F"},        // names its own folder
        {"x.jpg", "OTHER\\x.jpg"}, // lies elsewhere
        {"", "NEW\\1\\F\\"},
        {"c:x", "NEW\\1\\F\\c:x"},
        {"a\tb", "NEW\\1\\F\\a\tb"},
        {"y.jpg", "NEW\\1\\F\\z.jpg"}, // name and path disagree
    };
    // All bad entries go into the same listing as the good ones, so the test also shows that they
    // are dropped singly and do not spoil the rest.
    for (const auto& h : hostile) {
        FakeFileStore::Entry e;
        e.name = h.name;
        e.path = h.path;
        store.AddEntry(folderPath, e);
    }
    store.Add(folderPath, "ok.jpg");
    FakeFileStore::Entry upper;
    upper.name = "Up.jpg";
    upper.path = "new\\1\\f\\Up.jpg"; // other letter case is the same folder
    store.AddEntry(folderPath, upper);

    auto folder = Folder(folderPath);
    // ok.jpg stands before Up.jpg because sorting ignores letter case; by character codes the
    // capital U would come first.
    EXPECT_EQ(Names(folder->SubFileClasses()), QStringList({"ok.jpg", "Up.jpg"}));
}

TEST_F(FolderContents, AppendAddsNewPathsOnlyAndLoadsAnUnreadFolderInstead)
{
    store.Add("NEW\\1", "a.jpg");
    auto unread = Folder("NEW\\1");
    auto item = Folder("NEW\\1\\new.jpg");
    // The folder has not been read, so the call loads its listing and drops the item, which
    // therefore gets no parent. The same call further down adds it, because by then the list is
    // there.
    unread->SubFileClassAppen(item);
    EXPECT_EQ(Names(unread->KeptChildren()), QStringList({"a.jpg"}));
    EXPECT_EQ(item->ParentFolder(), nullptr);

    // Paths are compared without regard to letter case, so this counts as the a.jpg already kept
    // and is not added.
    auto sameButCase = Folder("new\\1\\A.JPG");
    unread->SubFileClassAppen(sameButCase);
    unread->SubFileClassAppen(nullptr);
    EXPECT_EQ(unread->KeptChildren().size(), 1);

    unread->SubFileClassAppen(item);
    EXPECT_EQ(Names(unread->KeptChildren()), QStringList({"a.jpg", "new.jpg"}));
    EXPECT_EQ(item->ParentFolder(), unread);
}

TEST_F(FolderContents, RemoveByIdentifierAnyCaseNeverTheEmptyGuid)
{
    store.Add("NEW\\1", "a.jpg").fileID = "00000000-0000-0000-0000-000000000000";
    store.Add("NEW\\1", "b.jpg").fileID = "ABCDEF00-0000-4000-8000-000000000001";
    store.Add("NEW\\1", "c.jpg").fileID = "abcdef00-0000-4000-8000-000000000001";
    auto folder = Folder("NEW\\1");
    // The folder has not been read before this call, yet three children are kept afterwards, so
    // removing loads the list too. The empty identifier matches nothing, even though a.jpg carries
    // it.
    folder->SubFileClassesRemove("00000000-0000-0000-0000-000000000000");
    folder->SubFileClassesRemove("");
    folder->SubFileClassesRemove("not-there");
    EXPECT_EQ(folder->KeptChildren().size(), 3);
    // The identifiers of b.jpg and c.jpg differ in letter case only. Both match, but b.jpg was
    // listed first and is the one removed.
    folder->SubFileClassesRemove("abcdef00-0000-4000-8000-000000000001");
    EXPECT_EQ(Names(folder->KeptChildren()), QStringList({"a.jpg", "c.jpg"})); // the first match only

    // Once the last child is gone the folder asks the service again.
    store.listings.clear();
    store.Add("NEW\\2", "only.jpg").fileID = "11111111-0000-4000-8000-000000000001";
    auto second = Folder("NEW\\2");
    second->SubFileClassesRemove("11111111-0000-4000-8000-000000000001");
    EXPECT_TRUE(second->KeptChildren().isEmpty());
    // Counted after the removal, so the difference below is the one request made by the next read
    // of the emptied folder.
    const int before = store.Count("GetFilesList");
    EXPECT_EQ(second->SubFileClasses().size(), 1);
    EXPECT_EQ(store.Count("GetFilesList"), before + 1);
}

TEST_F(FolderContents, ExpandReachesDirectChildrenOnly)
{
    store.Add("NEW\\1", "sub", true);
    store.Add("NEW\\1\\sub", "deep", true);
    auto folder = Folder("NEW\\1");
    const auto children = folder->SubFileClasses();
    // Reads the second level too, since the check needs a loaded grandchild to show that it stays
    // collapsed.
    const auto grandchildren = children[0]->SubFileClasses();
    folder->SubFileClassesExpand(true);
    EXPECT_TRUE(children[0]->Expand());
    EXPECT_FALSE(grandchildren[0]->Expand());
    EXPECT_FALSE(folder->Expand());
}

// A folder owns its children; the children only point back, so a dropped tree is freed.
TEST_F(FolderContents, ChildrenDoNotKeepTheirFolderAlive)
{
    store.Add("NEW\\1", "a.jpg");
    auto folder = Folder("NEW\\1");
    const FileClassPtr child = folder->SubFileClasses().first();
    // A weak pointer watches the folder without keeping it alive, so expired() tells whether
    // something else still owns it.
    std::weak_ptr<FileClass> watch = folder;
    folder.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(child->ParentFolder(), nullptr);

    // A local entry that no folder keeps yet keeps its folder, so an upload list can
    // still find the folder of each of its files.
    auto target = Folder("NEW\\2");
    std::weak_ptr<FileClass> watchTarget = target;
    // The third argument is the parent, and an entry made this way owns it. Dropping the test's
    // own pointer therefore does not free the folder.
    auto local = std::make_shared<FileClass>(QFileInfo("/tmp"), "NEW\\2", target);
    target.reset();
    ASSERT_FALSE(watchTarget.expired());
    EXPECT_EQ(local->ParentFolder()->Path(), "NEW\\2");
}

} // namespace
