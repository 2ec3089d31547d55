/*
 * Checks the tree node on its own, without a list: child positions, sorting, membership, depth,
 * open state, removal and the link between a node and its file. Nodes are built from paths by
 * small helpers and hung below a root that has no file. A node registers itself with its file and
 * must unregister when it is removed or freed, so several tests look at both ends of that link. A
 * file store is installed only where files are deleted or folders are listed.
 */
#include "ui/filebrowser/TreeView_Node.h"

#include "support/FakeFileStore.h"

#include <gtest/gtest.h>

namespace {

// The name is what follows the last backslash of the path. Two calls with the same path give two
// different file objects, which the ContainsNode test depends on.
FileClassPtr File(const QString& path, bool folder = false)
{
    FakeFileStore::Entry e;
    e.name = path.section('\\', -1);
    e.path = path;
    e.directory = folder;
    return FakeFileStore::Make(e);
}

TreeView_NodePtr Node(const QString& path, bool folder = false)
{
    return std::make_shared<TreeView_Node>(File(path, folder));
}

// The root is made by the constructor that takes a flag instead of a file.
TreeView_NodePtr Root(std::initializer_list<TreeView_NodePtr> children)
{
    auto root = std::make_shared<TreeView_Node>(true);
    for (const auto& c : children)
        root->AppendChild(c);
    return root;
}

QStringList Names(const TreeView_NodePtr& node)
{
    QStringList names;
    for (const auto& c : node->Children())
        names << c->GetName();
    return names;
}

TEST(TreeView_Node, PositionsCountFromOne)
{
    auto a = Node("a"), b = Node("b"), c = Node("c");
    auto root = Root({a, b, c});
    EXPECT_EQ(root->GetChild(0), nullptr);
    EXPECT_EQ(root->GetChild(1), a);
    EXPECT_EQ(root->GetChild(3), c);
    EXPECT_EQ(root->GetChild(4), nullptr);
    EXPECT_EQ(root->GetNextChild(nullptr), a);
    EXPECT_EQ(root->GetNextChild(b), c);
    EXPECT_EQ(root->GetNextChild(c), nullptr);
    // A node that is no child of the root has no successor, just like the last child.
    EXPECT_EQ(root->GetNextChild(Node("x")), nullptr);

    // Positions 0 and 4 lie outside the valid 1 to 3, and removing them changes nothing.
    root->RemoveNode(0);
    root->RemoveNode(4);
    EXPECT_EQ(root->CountChildren(), 3);
    root->RemoveNode(3);
    EXPECT_EQ(Names(root), QStringList({"a", "b"}));
    EXPECT_EQ(c->FileClass(), nullptr); // taken out: its file is let go
    // Position counts from zero, unlike GetChild: b is the second child, so GetChild would find it
    // at 2.
    EXPECT_EQ(b->Position(), 1);
}

// A.jpg and a.jpg are equal when case is ignored, so they keep the order in which they were added.
// ChildrenCheck sorts too, and also drops children whose file has been deleted.
TEST(TreeView_Node, OrderByNameIsStableAndIgnoresCase)
{
    auto root = Root({Node("b.jpg"), Node("A.jpg"), Node("a.jpg")});
    root->OrderChildrenByName();
    EXPECT_EQ(Names(root), QStringList({"A.jpg", "a.jpg", "b.jpg"}));
    // A folder gets no precedence over files: Z comes after a.txt.
    auto mixed = Root({Node("Z", true), Node("a.txt")});
    mixed->ChildrenCheck();
    EXPECT_EQ(Names(mixed), QStringList({"a.txt", "Z"}));

    auto gone = Node("m.jpg");
    auto check = Root({Node("z.jpg"), gone, Node("c.jpg")});
    gone->FileClass()->FindProperty("StrExists")->SetValue("t");
    auto deleted = gone->FileClass();
    InstalledFileStore installed;
    deleted->Delete();
    ASSERT_TRUE(deleted->Deleted());
    check->ChildrenCheck();
    EXPECT_EQ(Names(check), QStringList({"c.jpg", "z.jpg"}));
    EXPECT_EQ(gone->FileClass(), deleted); // dropped, not detached
}

// Membership means the same node or the same file object; an equal path is not enough. With the
// flag set the search goes one level further down, so child is found but deep is not.
TEST(TreeView_Node, ContainsBySameNodeOrSameFileObject)
{
    auto shown = Node("NEW\\a.jpg");
    auto folder = Node("NEW\\F", true);
    auto child = Node("NEW\\F\\c.jpg");
    auto sub = Node("NEW\\F\\S", true);
    auto deep = Node("NEW\\F\\S\\d.jpg");
    folder->AppendChild(child);
    folder->AppendChild(sub);
    sub->AppendChild(deep);
    auto root = Root({shown, folder});
    EXPECT_TRUE(root->ContainsNode(std::make_shared<TreeView_Node>(shown->FileClass()), false));
    EXPECT_FALSE(root->ContainsNode(Node("NEW\\a.jpg"), false));
    EXPECT_FALSE(root->ContainsNode(child, false));
    EXPECT_TRUE(root->ContainsNode(child, true));
    EXPECT_FALSE(root->ContainsNode(deep, true));
    EXPECT_FALSE(root->ContainsNode(nullptr, true));
}

TEST(TreeView_Node, DepthContainersAndOpenState)
{
    auto file = Node("a.jpg");
    auto orphan = Node("b.jpg");
    // A node for a plain file accepts no children, so the other node stays without a parent and
    // has depth 0.
    file->AppendChild(orphan);
    EXPECT_EQ(file->CountChildren(), 0);
    EXPECT_EQ(orphan->Depth(), 0);

    auto folder = Node("F", true);
    auto root = Root({folder});
    auto child = Node("F\\c", true);
    folder->AppendChild(child);
    EXPECT_EQ(folder->Depth(), 1);
    EXPECT_EQ(child->Depth(), 2);

    // The folder's open state is read from its file, so a change made there shows in the node.
    folder->FileClass()->Expand(true);
    EXPECT_TRUE(folder->IsExpanded());
    file->SetExpanded(true);
    EXPECT_FALSE(file->IsExpanded());
    EXPECT_FALSE(file->FileClass()->Expand());

    file->DragOver();
    // Taking the mark also clears it, which is why the second call gives false.
    EXPECT_TRUE(file->TakeDragOver());
    EXPECT_FALSE(file->TakeDragOver());
}

TEST(TreeView_Node, ParentOfAndRemovalAnywhereBelow)
{
    auto a = Node("A", true), b = Node("A\\B", true), c = Node("A\\B\\C", true), d = Node("A\\B\\C\\d.jpg");
    a->AppendChild(b);
    b->AppendChild(c);
    c->AppendChild(d);
    auto root = Root({a});
    EXPECT_EQ(root->ParentOf(a), root);
    // The search covers all levels but returns the direct parent, here C and not the root.
    EXPECT_EQ(root->ParentOf(d), c);
    EXPECT_EQ(root->ParentOf(Node("x")), nullptr);
    EXPECT_EQ(root->ParentOf(nullptr), nullptr);

    const FileClassPtr file = d->FileClass();
    ASSERT_EQ(file->RefreshControls().size(), 1u);
    // The removal is asked of the root although the node lies three levels below A; its file is
    // let go and loses its observer.
    root->RemoveNode(d);
    EXPECT_EQ(c->CountChildren(), 0);
    EXPECT_EQ(d->FileClass(), nullptr);
    EXPECT_TRUE(file->RefreshControls().empty());
}

// Nodes come and go on every expansion; the files they showed must not point at them.
TEST(TreeView_Node, AFreedNodeLeavesNoObserverBehind)
{
    const FileClassPtr file = File("a.jpg");
    {
        auto node = std::make_shared<TreeView_Node>(file);
        EXPECT_EQ(file->RefreshControls().size(), 1u);
    }
    EXPECT_TRUE(file->RefreshControls().empty());
}

// Closing the children through F reaches S but not T, so T's file keeps its open mark.
TEST(TreeView_Node, AltCollapseClosesDirectEntriesOnly)
{
    InstalledFileStore installed;
    installed.store->Add("F", "S", true);
    installed.store->Add("F\\S", "T", true);
    auto folder = Node("F", true);
    folder->FileClass()->FindProperty("StrExists")->SetValue("t");
    // Lists the folder now, so that there are entries to close.
    const auto subs = folder->FileClass()->SubFileClasses();
    ASSERT_EQ(subs.size(), 1);
    const auto deeper = subs[0]->SubFileClasses();
    subs[0]->Expand(true);
    deeper[0]->Expand(true);
    folder->SetChildExpanded(false);
    EXPECT_FALSE(subs[0]->Expand());
    EXPECT_TRUE(deeper[0]->Expand());
}

} // namespace
