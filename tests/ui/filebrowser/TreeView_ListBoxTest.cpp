/*
 * Exercises a tree list of files and folders against an in-memory file store, from loading and
 * lookups to keys, mouse, selection and painted pixels. A test first fills the store below one
 * order folder, then has the list read it with ReloadRoot; subfolders are listed when they are
 * opened. The results are read back through the list's row lookups, its Qt model or a grabbed
 * image. The store, the keyboard state and the list are shared through the fixture, so entries
 * must be added before the listing that should show them. Tests that click also show the window
 * first, because clicks need laid-out rows.
 */
#include "ui/filebrowser/TreeView_ListBox.h"

#include "common/AppFlags.h"
#include "common/ScopedFlag.h"
#include "support/FakeFileStore.h"
#include "support/FakeKeyboardState.h"
#include "support/GlobalsFixture.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/filebrowser/TreeView_Delegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral("NEW\\4711\\Job");

// Gives each test a fresh store and list. The order of the members matters: they are destroyed in
// reverse, so the list goes away while the store it reads from is still installed.
class TreeList : public GlobalsFixture {
  protected:
    void SetUp() override
    {
        // The base set-up has to run before the list is touched by the test.
        GlobalsFixture::SetUp();
        // A fixed size keeps the few sample rows and all three columns inside the viewport, where
        // visualRect and mouse clicks can reach them.
        list.resize(500, 300);
    }

    // The order folder: folder A (A1, A2), file B; folder C (C1 a folder with C1x).
    void SampleTree()
    {
        store.Add(kFolder, "A", true);
        store.Add(kFolder, "B.jpg", false, "2048");
        store.Add(kFolder, "C", true);
        // A2 goes in before A1 on purpose: an opened folder shows A1 first, which proves its
        // entries are sorted, while the top level keeps the order of the store.
        store.Add(kFolder + "\\A", "A2.jpg");
        store.Add(kFolder + "\\A", "A1.jpg");
        store.Add(kFolder + "\\C", "C1", true);
        store.Add(kFolder + "\\C\\C1", "C1x.jpg");
    }

    // Reads the names from top to bottom through RowCount and GetNodeAtRow, so entries below a
    // closed folder do not appear. With A open the sample gives A, A1.jpg, A2.jpg, B.jpg, C.
    QStringList Rows() const
    {
        QStringList names;
        for (qint64 r = 0; r < list.RowCount(); ++r)
            names << list.GetNodeAtRow(r)->GetName();
        return names;
    }
    // Searches the root's direct children only, by exact name, and gives nullptr when there is
    // none. After a reload the nodes are new, so a result from before it must not be used for the
    // new tree.
    TreeView_NodePtr Top(const QString& name) const
    {
        for (const auto& n : list.GetRoot()->Children())
            if (n->GetName() == name)
                return n;
        return nullptr;
    }
    // Turns a visible row number into a model index by stepping down from the first row. Stepping
    // with indexBelow counts the rows inside open folders, which a plain model()->index(row, 0)
    // would miss: with A open, row 3 is B.jpg although it is the second top-level entry.
    QModelIndex IndexOfRow(qint64 row) const
    {
        QModelIndex index = list.model()->index(0, 0);
        for (qint64 r = 0; r < row; ++r)
            index = list.indexBelow(index);
        return index;
    }
    // The point is in viewport coordinates, so clicks must be sent to list.viewport() and not to
    // the list itself.
    QPoint CellCentre(qint64 row, int column = 0) const
    {
        QModelIndex index = IndexOfRow(row);
        return list.visualRect(index.siblingAtColumn(column)).center();
    }

    InstalledFileStore installed;
    // Refers into the installed store, so it has to be declared after it.
    FakeFileStore& store = *installed.store;
    FakeKeyboardState keys;
    TreeView_ListBox list;
};

TEST_F(TreeList, StartsEmptyAndDisabledWithItsColumns)
{
    EXPECT_FALSE(list.isEnabled());
    EXPECT_EQ(list.RowCount(), 0);
    ASSERT_EQ(list.model()->columnCount(), 3);
    EXPECT_FALSE(list.isHeaderHidden());
    for (int c = 0; c < 3; ++c) {
        // This local array hides the fixture's keyboard state of the same name inside the loop.
        const char* keys[] = {"Label_ListName", "Label_ListModifyDate", "Label_ListSize"};
        EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(),
                  Globals::TextItems().GetText(keys[c]));
        // Without this check two empty strings would compare equal above, and a missing text would
        // go unnoticed.
        EXPECT_FALSE(list.model()->headerData(c, Qt::Horizontal).toString().isEmpty());
    }
    EXPECT_EQ(list.header()->sectionSize(1), 100);
    EXPECT_EQ(list.header()->sectionSize(2), 90);
    // Tests the one flag, because the alignment value may carry a vertical flag as well.
    EXPECT_TRUE(list.model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
}

// An empty path returns false, empties and disables the list, and also drops the remembered
// folder, so a later reload without an argument has nothing to list.
TEST_F(TreeList, EmptyPathClearsAndForgetsTheFolder)
{
    SampleTree();
    ASSERT_TRUE(list.ReloadRoot(kFolder));
    ASSERT_EQ(list.RowCount(), 3);
    QSignalSpy none(&list, &TreeView_ListBox::NoSelectedNode);
    EXPECT_FALSE(list.ReloadRoot(""));
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(list.isEnabled());
    EXPECT_EQ(none.count(), 1);
    // The counter is compared with its earlier value because the first load has already listed the
    // folder once.
    const int calls = store.Count("GetFilesList");
    list.ReloadRoot();
    EXPECT_EQ(store.Count("GetFilesList"), calls);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(list.isEnabled());
}

// z.jpg stays before a.jpg, so the top level is not sorted. Four entries are left out: a hidden
// one, one that no longer exists, one whose path lies outside the listed folder, and the parent
// entry "..".
TEST_F(TreeList, TopLevelKeepsTheServiceOrderAndSkipsWhatIsNotShown)
{
    store.Add(kFolder, "z.jpg");
    store.Add(kFolder, "hidden.jpg").hidden = true;
    store.Add(kFolder, "gone.jpg").exists = false;
    store.Add(kFolder, "a.jpg");
    // Built by hand so that the path can disagree with the folder it is listed under.
    FakeFileStore::Entry outside;
    outside.name = "x.jpg";
    outside.path = "READY\\x.jpg";
    store.AddEntry(kFolder, outside);
    FakeFileStore::Entry dots;
    dots.name = "..";
    dots.path = kFolder + "\\..";
    dots.directory = true;
    store.AddEntry(kFolder, dots);
    EXPECT_TRUE(list.ReloadRoot(kFolder));
    EXPECT_EQ(Rows(), QStringList({"z.jpg", "a.jpg"}));
    EXPECT_TRUE(list.isEnabled());
    // The listing was asked for under the installed customer's ID.
    EXPECT_EQ(store.ids.last(), installed.customerID);

    // A node of a file already shown adds nothing; a node of another file goes last.
    list.Append(std::make_shared<TreeView_Node>(list.GetNodeAtRow(0)->FileClass()), false);
    EXPECT_EQ(list.RowCount(), 2);
    list.Append(std::make_shared<TreeView_Node>(FakeFileStore::Make(store.Add(kFolder, "new.jpg"))), false);
    EXPECT_EQ(Rows(), QStringList({"z.jpg", "a.jpg", "new.jpg"}));
    // A null node is ignored and the row count stays at three.
    list.Append(nullptr, false);
    EXPECT_EQ(list.RowCount(), 3);
}

// A failed listing of the top folder still returns true and leaves the list enabled, unlike an
// empty path, which returns false and disables it.
TEST_F(TreeList, FailedListingGivesAnEnabledEmptyList)
{
    store.fail = true;
    EXPECT_TRUE(list.ReloadRoot(kFolder));
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_TRUE(list.isEnabled());
}

// Opening a folder for the first time costs one listing; opening it again builds new nodes from
// the files already read, with subfolders closed.
TEST_F(TreeList, FoldersLoadWhenOpenedAndComeBackCollapsed)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    const auto c = Top("C");
    // One listing for the top folder; A and C have not been asked for yet.
    EXPECT_EQ(store.Count("GetFilesList"), 1);
    list.ExpandNode(c);
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C", "C1"}));
    EXPECT_TRUE(c->IsExpanded());
    // Child positions start at one, so this is the first entry, C1.
    const auto c1 = c->GetChild(1);
    // The file is kept separately because the node lets go of it when the folder is opened again.
    const FileClassPtr c1File = c1->FileClass();
    EXPECT_EQ(c1->Parent(), c);
    list.ExpandNode(c1);
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C", "C1", "C1x.jpg"}));
    // Three listings so far: the top folder, C and C1.
    EXPECT_EQ(store.Count("GetFilesList"), 3);

    list.CollapseNode(c);
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C"}));
    EXPECT_FALSE(c->IsExpanded());
    EXPECT_TRUE(c1File->Expand()); // the subfolder's file still says open
    list.ExpandNode(c);
    // New nodes for the same files, the subfolder shown closed; nothing asked again.
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C", "C1"}));
    // The test still holds the old node, so its address cannot have been reused and the comparison
    // is meaningful.
    EXPECT_NE(c->GetChild(1), c1);
    EXPECT_EQ(c->GetChild(1)->FileClass(), c1File);
    EXPECT_EQ(c1->FileClass(), nullptr); // the old node was let go
    EXPECT_EQ(store.Count("GetFilesList"), 3);
    // C1's file says open but its row is closed, so the entry below it has no row.
    EXPECT_EQ(list.GetNodeRowByFilePath(kFolder + "\\C\\C1\\C1x.jpg"), -1);
}

TEST_F(TreeList, OpeningAnEmptyFolderLeavesItOpenWithoutRows)
{
    store.Add(kFolder, "Empty", true);
    list.ReloadRoot(kFolder);
    list.ExpandNode(Top("Empty"));
    EXPECT_EQ(Rows(), QStringList({"Empty"}));
    EXPECT_TRUE(Top("Empty")->IsExpanded());
}

// Alt while collapsing also closes the folder's direct entries, but goes no deeper. The first
// collapse is done without Alt to show that C1's open mark survives it.
TEST_F(TreeList, AltCollapseClosesTheDirectEntries)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    const auto c = Top("C");
    list.ExpandNode(c);
    const FileClassPtr c1 = c->GetChild(1)->FileClass();
    list.ExpandNode(c->GetChild(1));
    const FileClassPtr c1x = c1->SubFileClasses().first();
    // C1x is a plain file and cannot open as a row; the mark set straight on its file object only
    // shows how deep the Alt collapse reaches.
    c1x->Expand(true);
    list.CollapseNode(c);
    EXPECT_TRUE(c1->Expand());
    list.ExpandNode(c);
    // Here C1 is shown closed while its file is still marked open, so the change checked below is
    // the work of the Alt collapse.
    keys.alt = true;
    list.CollapseNode(c);
    EXPECT_FALSE(c->IsExpanded());
    EXPECT_FALSE(c1->Expand());
    EXPECT_TRUE(c1x->Expand());
}

// Rows count from zero over what is visible, child positions count from one, and a lookup without
// a result gives nullptr, -1 or depth 0 depending on what it returns.
TEST_F(TreeList, RowLookupsFollowWhatIsShown)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    const auto a = Top("A"), b = Top("B.jpg");
    list.ExpandNode(a);
    const auto a1 = a->GetChild(1), a2 = a->GetChild(2);
    EXPECT_EQ(Rows(), QStringList({"A", "A1.jpg", "A2.jpg", "B.jpg", "C"}));
    EXPECT_EQ(list.GetNodeAtRow(3), b);
    // Five rows are shown, numbered 0 to 4, so row 5 is the first one past the end.
    EXPECT_EQ(list.GetNodeAtRow(5), nullptr);
    EXPECT_EQ(list.GetNodeAtRow(-1), nullptr);
    EXPECT_EQ(list.GetNodeRow(a2), 2);
    EXPECT_EQ(list.GetNodeRow(nullptr), -1);
    // Top-level rows have depth 1 and their entries depth 2; a row that does not exist gives 0.
    EXPECT_EQ(list.RowDepth(1), 2);
    EXPECT_EQ(list.RowDepth(3), 1);
    EXPECT_EQ(list.RowDepth(9), 0);
    EXPECT_EQ(list.ParentOf(a1), a);
    EXPECT_EQ(list.ParentOf(b), list.GetRoot());
    // Paths are compared without regard to case, but the trailing blank in the next lookup is not
    // trimmed and finds nothing.
    EXPECT_EQ(list.GetNodeRowByFilePath(kFolder.toLower() + "\\a\\a2.JPG"), 2);
    EXPECT_EQ(list.GetNodeRowByFilePath(kFolder + "\\A\\A2.jpg "), -1);
    EXPECT_EQ(list.GetNodeRowByID(a2->FileClass()->FIleID()->Text().toUpper()), 2);
    list.SelectNodeByID(b->FileClass()->FIleID()->Text());
    EXPECT_EQ(list.GetSelectedNodes(), QList<TreeView_NodePtr>({b}));

    list.CollapseNode(a);
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C"}));
    // The node is still a child of A, yet it has no row while A is closed.
    EXPECT_EQ(list.GetNodeRow(a1), -1);
    EXPECT_EQ(a->CountChildren(), 2); // kept until opened again
}

// Code that marks a folder open without opening its row must not make the lookups count
// rows that nobody sees: the row's state decides, for every lookup alike.
TEST_F(TreeList, LookupsAgreeWhenAFileIsMarkedOpenBehindTheRowsBack)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    const auto a = Top("A"), b = Top("B.jpg");
    // Opening and closing A leaves A1 and A2 as nodes below a closed row, which is the state a
    // wrong lookup would count.
    list.ExpandNode(a);
    list.CollapseNode(a);
    a->FileClass()->Expand(true);
    EXPECT_EQ(list.GetNodeByFilePath(kFolder + "\\B.jpg"), b);
    // Only A stands above B.jpg. If the hidden A1 and A2 were counted, the answer would be 3.
    EXPECT_EQ(list.GetNodeRowByFilePath(kFolder + "\\B.jpg"), 1);
    EXPECT_EQ(list.GetNodeByFilePath(kFolder + "\\A\\A1.jpg"), nullptr);
    EXPECT_EQ(list.GetNodeByFilePath(kFolder + "\\C"), Top("C"));
}

// A click on the disclosure mark goes through the view and not through ExpandNode, but has to load
// the folder and set its open state just the same.
TEST_F(TreeList, AFolderOpenedWithTheMouseIsOpenForTheLookups)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QRect row0 = list.visualRect(IndexOfRow(0));
    // The disclosure control sits in the indentation left of the cell.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(row0.left() - list.indentation() / 2, row0.center().y()));
    EXPECT_TRUE(Top("A")->IsExpanded());
    EXPECT_EQ(list.GetNodeByFilePath(kFolder + "\\A\\A1.jpg"), Top("A")->GetChild(1));
    // A, A1.jpg, A2.jpg and B.jpg stand above C, hence row 4.
    EXPECT_EQ(list.GetNodeRowByFilePath(kFolder + "\\C"), 4);
}

// With a row height of 18 and a visible header, y 0 belongs to no row, 1 and 35 fall in row 0, and
// 36 starts row 1. With the header hidden, row 1 already starts at 18.
TEST_F(TreeList, RowsAndPositions)
{
    list.DefaultRowHeight(18);
    const struct {
        qint64 y, row;
    } withHeader[] = {{0, -1}, {1, 0}, {35, 0}, {36, 1}}, plain[] = {{0, 0}, {17, 0}, {18, 1}};
    for (const auto& c : withHeader)
        EXPECT_EQ(list.GetRow(c.y), c.row) << c.y;
    // Row 0 gives 18 + 1 and row 1 gives 2 * 18 + 1, so both results lead back to their own row
    // through GetRow.
    EXPECT_EQ(list.GetYByRow(0), 19);
    EXPECT_EQ(list.GetYByRow(1), 37);
    list.setHeaderHidden(true);
    for (const auto& c : plain)
        EXPECT_EQ(list.GetRow(c.y), c.row) << c.y;
}

TEST_F(TreeList, RowHeightIsTheFontsTextHeightButAtLeast18)
{
    QFont small = list.font();
    small.setPixelSize(8);
    list.setFont(small);
    list.SetRowHeight();
    EXPECT_EQ(list.DefaultRowHeight(), 18);
    QFont big = list.font();
    big.setPixelSize(30);
    list.setFont(big);
    list.SetRowHeight();
    // The font's height is a fraction in general; the cast cuts it off and does not round.
    EXPECT_EQ(list.DefaultRowHeight(), qint64(QFontMetricsF(big).height()));
    EXPECT_GT(list.DefaultRowHeight(), 18);
}

// Clicks and calls both report the selection: SelectedNode carries the chosen nodes,
// NoSelectedNode says that none is left.
TEST_F(TreeList, SelectionEvents)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy selected(&list, &TreeView_ListBox::SelectedNode);
    QSignalSpy none(&list, &TreeView_ListBox::NoSelectedNode);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(1));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).value<QList<TreeView_NodePtr>>(),
              QList<TreeView_NodePtr>({Top("B.jpg")}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(2));
    EXPECT_EQ(list.GetSelectedNodes(), QList<TreeView_NodePtr>({Top("B.jpg"), Top("C")}));
    // Selecting null clears the selection.
    list.SelectNode(nullptr);
    EXPECT_TRUE(list.GetSelectedNodes().isEmpty());
    EXPECT_GE(none.count(), 1);

    list.SelectAllNodes();
    EXPECT_EQ(list.GetSelectedNodes().size(), 3);
    // The reload starts with three rows selected and must still report the loss exactly once, not
    // once per row.
    const int before = none.count();
    list.ReloadRoot();
    EXPECT_EQ(none.count(), before + 1); // Clear says so once itself
}

// A folder opens or closes by key only with Control held and exactly one folder selected. A file,
// several rows or no row at all leave the list unchanged.
TEST_F(TreeList, ControlArrowsOpenAndCloseOneSelectedFolder)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.show();
    list.setFocus();
    const auto a = Top("A"), b = Top("B.jpg"), c = Top("C");

    list.SelectNode(a);
    // QTreeView itself opens a folder on Right and a whole branch on the asterisk, so the list has
    // to keep both keys from it.
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_FALSE(a->IsExpanded());
    QTest::keyClick(&list, Qt::Key_Asterisk);
    EXPECT_EQ(list.RowCount(), 3);

    list.SelectNode(b);
    QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(list.RowCount(), 3);

    list.selectAll();
    QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(list.RowCount(), 3);
    list.SelectNode(nullptr);
    QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(list.RowCount(), 3);

    list.SelectNode(c);
    QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(c->IsExpanded());
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C", "C1"}));
    // The same holds for closing: plain Left would collapse the row in a bare QTreeView.
    QTest::keyClick(&list, Qt::Key_Left);
    EXPECT_TRUE(c->IsExpanded());
    QTest::keyClick(&list, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(c->IsExpanded());
    EXPECT_EQ(list.RowCount(), 3);
}

// A key reaches the handler together with the selected nodes, and still moves the selection. While
// the DisableAction flag is up, neither happens.
TEST_F(TreeList, KeysGoToTheHandlerAndNowhereWhileBusy)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.show();
    list.setFocus();
    QStringList seen;
    list.SetKeyPressHandler([&](const QString& key, const QList<TreeView_NodePtr>& nodes) {
        // Records the key followed by the number of selected nodes, so "x1" means x with one node
        // selected.
        seen << key + QString::number(nodes.size());
        return key == "x";
    });
    list.SelectNode(Top("A"));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.GetSelectedNodes(), QList<TreeView_NodePtr>({Top("B.jpg")}));
    QTest::keyClick(&list, Qt::Key_X);
    EXPECT_EQ(seen.last(), "x1");
    {
        ScopedFlag busy(AppFlags::DisableAction(), true);
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Right, Qt::ControlModifier);
    }
    EXPECT_EQ(list.GetSelectedNodes(), QList<TreeView_NodePtr>({Top("B.jpg")}));
    // The two entries come from Down and x; the two keys pressed while the flag was up added none.
    EXPECT_EQ(seen.size(), 2);
}

// A right click outside a selection of several rows keeps that selection, but when a single row is
// selected it moves the selection to the clicked row. Both open the context menu.
TEST_F(TreeList, RightClickKeepsASelectionOfSeveralRows)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.ExpandNode(Top("A"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy down(&list, &TreeView_ListBox::MouseDownEvent);
    QSignalSpy menu(&list, &TreeView_ListBox::OpenContextMenu);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(0));
    // Shift extends from row 0 to row 2, which selects A, A1.jpg and A2.jpg. The right click then
    // lands on C in row 4, outside of them.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(2));
    ASSERT_EQ(list.GetSelectedNodes().size(), 3);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, CellCentre(4));
    EXPECT_EQ(list.GetSelectedNodes().size(), 3);
    EXPECT_EQ(menu.count(), 1);
    // Two left clicks and one right click.
    EXPECT_EQ(down.count(), 3);

    list.SelectNode(Top("B.jpg"));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, CellCentre(4));
    EXPECT_EQ(list.GetSelectedNodes(), QList<TreeView_NodePtr>({Top("C")}));
    EXPECT_EQ(menu.count(), 2);
}

// Listings pump events: whatever happens meanwhile, the list stays one consistent tree.
TEST_F(TreeList, ReloadsAndExpansionsDuringAListingDoNotMixTrees)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    bool nested = false;
    store.onList = [&](const QString& path) {
        // The guard lets the hook reload just once; the inner reload lists the same folder and
        // would otherwise call itself without end.
        if (!nested && path == kFolder) {
            nested = true;
            list.ReloadRoot();
        }
    };
    list.ReloadRoot();
    // Two loads ran, one inside the other, yet there are three rows and not six.
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C"}));

    nested = false;
    store.onList = [&](const QString& path) {
        if (!nested && path.endsWith("\\C")) {
            nested = true;
            list.ReloadRoot(); // the expanding folder's tree goes away
        }
    };
    list.ExpandNode(Top("C"));
    // C1 is absent: what was listed for the old C must not be attached to the new tree, nor may
    // the new C be shown open.
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C"}));
    EXPECT_FALSE(list.isExpanded(list.model()->index(2, 0)));
}

// Adds a shown list with the sample tree and helpers that read pixels. The application's palette
// is shared by the whole process, so it is saved here and put back in TearDown.
class TreeListPainting : public TreeList {
  protected:
    void SetUp() override
    {
        TreeList::SetUp();
        saved = QApplication::palette();
        SampleTree();
        list.ReloadRoot(kFolder);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    void TearDown() override
    {
        QApplication::setPalette(saved);
        TreeList::TearDown();
    }
    // Grabs the viewport and not the whole list, so the image has the same coordinates as
    // visualRect.
    QImage Shot() { return list.viewport()->grab().toImage(); }
    QRect Cell(qint64 row, int column) { return list.visualRect(IndexOfRow(row).siblingAtColumn(column)); }
    // Whether a pixel of the colour lies in the area.
    // Text is smoothed: its stems come within a little of the pen's colour.
    static bool Near(const QColor& a, const QColor& b)
    {
        // The limit is 48 per channel. Seen from black, a pixel of 0x30 still counts, while the
        // dark stripe's 0x33 is just out of reach.
        constexpr int kTolerance = 0x30;
        return qAbs(a.red() - b.red()) <= kTolerance && qAbs(a.green() - b.green()) <= kTolerance &&
               qAbs(a.blue() - b.blue()) <= kTolerance;
    }
    // Stops at the first match. Both edges of the area are included, as QRect's right and bottom
    // are its last pixels.
    static bool Has(const QImage& image, const QRect& area, const QColor& colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Near(image.pixelColor(x, y), colour))
                    return true;
        return false;
    }
    static QPalette Dark()
    {
        QPalette p;
        p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        p.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
        p.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
        return p;
    }

    QPalette saved;
};

TEST_F(TreeListPainting, StripesSeparatorsAndTexts)
{
    // The light pass has to come first, since nothing in the loop sets the light palette back.
    for (const bool dark : {false, true}) {
        if (dark) {
            QApplication::setPalette(Dark());
            list.setPalette(Dark());
        }
        const QImage image = Shot();
        for (qint64 row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QRect cell = Cell(row, column);
                // Bottom left of the date and size cells holds no text; the stripe shows.
                const QColor stripe = row % 2 == 0
                                          ? (dark ? QColor(0x33, 0x33, 0x33) : QColor(0xFF, 0xFF, 0xFF))
                                          : (dark ? QColor(0x3F, 0x3F, 0x3F) : QColor(0xF6, 0xF6, 0xF6));
                if (column > 0) {
                    EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.bottom()), stripe)
                        << dark << row << column;
                }
                // The separator fills the last pixel column of the cell and keeps its colour in
                // both palettes.
                EXPECT_EQ(image.pixelColor(cell.right(), cell.top() + 5), QColor(0xD9, 0xD9, 0xD9))
                    << dark << row << column;
            }
            // The indentation left of the name shows the stripe too.
            const QRect name = Cell(row, 0);
            EXPECT_EQ(image.pixelColor(1, name.bottom()).rgb(),
                      (row % 2 == 0 ? (dark ? QColor(0x33, 0x33, 0x33) : QColor(0xFF, 0xFF, 0xFF))
                                    : (dark ? QColor(0x3F, 0x3F, 0x3F) : QColor(0xF6, 0xF6, 0xF6)))
                          .rgb())
                << dark << row;
        }
        // Date and size: black on light rows; the palette's text colour on dark ones.
        const QColor detail = dark ? QColor(0xE0, 0xE0, 0xE0) : QColor(0, 0, 0);
        EXPECT_TRUE(Has(image, Cell(1, 1), detail)) << dark;
        EXPECT_TRUE(Has(image, Cell(1, 2), detail)) << dark;
        if (dark) {
            // Black text would be hard to read on a dark row, so none may remain there.
            EXPECT_FALSE(Has(image, Cell(1, 1), QColor(0, 0, 0)));
        }
    }
}

// The highlight covers the name and not the whole cell: it begins 18 pixels in and is as wide as
// the text plus 2. The pixels just before and just after it are tested to pin both ends.
TEST_F(TreeListPainting, SelectedNameIsHighlightedFromItsStart)
{
    list.SelectNode(Top("B.jpg"));
    const QImage image = Shot();
    const QRect name = Cell(1, 0);
    const QFont font = [&] {
        QFont f = list.font();
        f.setPixelSize(TreeView_Delegate::TextPointSize);
        return f;
    }();
    const int width = QFontMetrics(font).horizontalAdvance("B.jpg") + 2;
    const QColor highlight(0x40, 0x40, 0xEE);
    EXPECT_EQ(image.pixelColor(name.left() + 18, name.bottom()), highlight);
    EXPECT_EQ(image.pixelColor(name.left() + 18 + width - 1, name.bottom()), highlight);
    EXPECT_NE(image.pixelColor(name.left() + 18 + width, name.bottom()), highlight);
    EXPECT_NE(image.pixelColor(name.left() + 17, name.bottom()), highlight);
    EXPECT_TRUE(Has(image, name.adjusted(18, 0, 0, 0), QColor(0xFF, 0xFF, 0xFF)));
    // An unselected name has no highlight.
    EXPECT_NE(image.pixelColor(Cell(0, 0).left() + 18, Cell(0, 0).bottom()), highlight);
}

TEST_F(TreeListPainting, SizeTextEndsAt80AndFoldersShowDashes)
{
    const QImage image = Shot();
    const QRect size = Cell(1, 2); // B.jpg, "2 KB"
    const QColor black(0, 0, 0);
    // Starts past the text's end and stops before the separator: in a cell 90 wide this covers the
    // pixel columns 81 to 88, and 89 is the separator.
    EXPECT_FALSE(Has(image, QRect(size.left() + 81, size.top(), size.width() - 82, size.height()), black));
    EXPECT_TRUE(Has(image, QRect(size.left() + 60, size.top(), 20, size.height()), black));

    // The text's ink: the box of its dark pixels within a cell.
    const auto ink = [&](const QRect& cell) {
        // Grows by one pixel at a time and stays invalid when the cell has no dark pixel, which
        // the assertions below rely on. The grey separator is too light to count.
        QRect box;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (qGray(image.pixel(x, y)) < 0x60)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Folder A: two dashes followed by two blanks, ending at 80 like every size text; a dash
    // is a short stroke, nothing as tall as a digit or a letter.
    const QRect folder = ink(Cell(0, 2));
    const QRect file = ink(size);
    ASSERT_TRUE(folder.isValid()) << "the folder's size cell shows something";
    ASSERT_TRUE(file.isValid());
    QFont font = list.font();
    font.setPointSize(TreeView_Delegate::TextPointSize);
    const int blanks = QFontMetrics(font).horizontalAdvance(QStringLiteral("  "));
    EXPECT_LE(folder.right(), Cell(0, 2).left() + 80 - blanks);
    // Allows the last dash to end up to three pixels before the blanks begin.
    EXPECT_GE(folder.right(), Cell(0, 2).left() + 80 - blanks - 3);
    EXPECT_GE(folder.width(), 4) << "two dashes side by side";
    EXPECT_LE(folder.height(), 3);
    EXPECT_GT(file.height(), folder.height() * 2) << "digits and letters stand taller than dashes";
    // Painting reads each row's node from its index: no walks of the tree.
    const qint64 walks = list.WalkCount();
    // repaint() paints before it returns, so the counter can be compared straight away.
    list.viewport()->repaint();
    EXPECT_EQ(list.WalkCount(), walks);
}

} // namespace

namespace {

// A sub-folder whose listing fails is no empty folder: a message names it, its row stays
// closed and unread, and opening it again asks the service again.
TEST_F(TreeList, ASubFolderThatCannotBeListedSaysSoAndStaysUnread)
{
    SampleTree();
    list.ReloadRoot(kFolder);
    list.show();
    // The set of failing folders is keyed by the path in lower case.
    store.failing.insert((kFolder + "\\C").toLower());
    const auto c = Top("C");
    // The user opens it with its disclosure mark.
    const QModelIndex index = list.model()->index(2, 0);
    const QRect row = list.visualRect(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - list.indentation() / 2, row.center().y()));
    // The store also counts listings per folder, which shows that C itself was asked for.
    EXPECT_EQ(store.Count("GetFilesList:" + kFolder + "\\C"), 1) << "the click opened it";
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C"}));
    EXPECT_FALSE(list.isExpanded(list.model()->index(2, 0))) << "not shown open and empty";
    EXPECT_FALSE(c->IsExpanded());
    EXPECT_TRUE(c->FileClass()->ListingFailed());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              TextDictionary::ForDisplay(
                  Globals::TextItems().GetText("MessageBox_SubfolderNotRead").replace("{folderName}", "C")));

    // The service answers again from here on. The retry must reach it, clear the failure mark and
    // show no second message.
    store.failing.clear();
    list.ExpandNode(c);
    EXPECT_EQ(store.Count("GetFilesList:" + kFolder + "\\C"), 2) << "asked again";
    EXPECT_EQ(Rows(), QStringList({"A", "B.jpg", "C", "C1"}));
    EXPECT_FALSE(c->FileClass()->ListingFailed());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

} // namespace
