/*
 * Shows a folder's entries as a tree that is read one folder at a time: ReloadRoot lists the top
 * level, and opening a row makes Event_ExpandRow fetch and fill its children. Listing can run
 * other events, so code that continues after it checks that the list still exists and that
 * m_generation, which Clear advances, is unchanged. Top-level nodes have the list as their refresh
 * control, deeper ones their parent node. Selection changes reach the outside through
 * doSelectedNode, which doNoSelectEvent silences during bulk changes.
 */
#include "ui/filebrowser/TreeView_ListBox.h"

#include "common/AppFlags.h"
#include "common/FailureMessage.h"
#include "common/KeyboardState.h"
#include "common/MessageDialog.h"
#include "platform/DarkMode.h"
#include "platform/EventPump.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/FocusFrame.h"
#include "ui/common/FramedRow.h"
#include "ui/common/StripedRowBackground.h"
#include "ui/filebrowser/TreeView_Delegate.h"
#include "ui/filebrowser/TreeView_Model.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// TreeHeight writes its own 18 for the lowest step, so changing this value alone does not change
// that step.
constexpr qint64 kMinRowHeight = 18;
// Deeper than any order folder.
constexpr qsizetype kMaxDepth = 64;

// The child row of node that shows the entry at path.
TreeView_NodePtr ChildShowing(const TreeView_NodePtr& node, const QString& path)
{
    // Only direct children are looked at, and a node without a file is passed over. Paths match
    // regardless of case.
    for (const TreeView_NodePtr& child : node->Children()) {
        const FileClassPtr file = child->FileClass();
        if (file && file->StrPath().compare(path, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

// The folder at path among the folders that hold the entry.
FileClassPtr EntryAt(const FileClassPtr& entry, const QString& path)
{
    // The search starts at the parent, so the entry itself is never returned. The depth limit ends
    // the loop even if the chain of parents does not.
    FileClassPtr up = entry->ParentFolder();
    for (qsizetype depth = 0; up && depth < kMaxDepth; up = up->ParentFolder(), ++depth) {
        if (up->StrPath().compare(path, Qt::CaseInsensitive) == 0)
            return up;
    }
    return nullptr;
}

} // namespace

// The order matters in one place: setModel gives the view a new selection model, so
// selectionChanged can only be connected after it. The list starts disabled, through INIT, until a
// folder has been listed.
TreeView_ListBox::TreeView_ListBox(QWidget* parent)
    : QTreeView(parent), m_model(new TreeView_Model(this)), m_delegate(new TreeView_Delegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click is not an expansion here; only the disclosure control and Ctrl with
    // an arrow key open and close folders.
    setExpandsOnDoubleClick(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDropIndicatorShown(false);
    // Local files may be dropped on the list; rows are never dragged out of it.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(false);
    connect(this, &QTreeView::expanded, this, &TreeView_ListBox::Event_ExpandRow);
    connect(this, &QTreeView::collapsed, this, &TreeView_ListBox::Event_CollapseRow);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TreeView_ListBox::doSelectedNode);
    // 18 is neither 2 nor 3, so this picks step 1 with rows 18 pixels high; SetRowHeight, called
    // from INIT, may then raise that for a larger font.
    TreeHeight(18);
    INIT();
}

TreeView_ListBox::~TreeView_ListBox()
{
    // Nodes are shared and can outlive the list, so they must let go of the pointer to it that
    // AddRefreshControl gave them.
    ForgetTopLevel();
}

void TreeView_ListBox::INIT()
{
    DefaultRowHeight(kMinRowHeight);
    m_model->SetHeaderTexts({Globals::TextItems().GetText(QStringLiteral("Label_ListName")),
                             Globals::TextItems().GetText(QStringLiteral("Label_ListModifyDate")),
                             Globals::TextItems().GetText(QStringLiteral("Label_ListSize"))});
    setHeaderHidden(false);
    QHeaderView* h = header();
    h->setStretchLastSection(false);
    // The name column takes what the fixed ones leave: in a viewport 400 wide, 400 - 100 - 90 =
    // 210 pixels.
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    h->setSectionResizeMode(1, QHeaderView::Fixed);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    h->resizeSection(1, 100);
    h->resizeSection(2, 90);
    h->setSectionsMovable(false);
    setEnabled(false);
    SetRowHeight();
}

void TreeView_ListBox::SetRowHeight()
{
    // The fraction is cut off before the comparison: a font 21.6 high gives rows of 21, one 15.2
    // high gives the minimum of 18.
    const auto height = qint64(QFontMetricsF(font()).height());
    DefaultRowHeight(std::max(height, kMinRowHeight));
}

// The delegate's sizeHint reads this value when the view lays out its rows again. The layout is
// only scheduled, so several changes in a row cost one pass, and an unchanged height costs none.
void TreeView_ListBox::DefaultRowHeight(qint64 height)
{
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    scheduleDelayedItemsLayout();
}

// Takes a step, not a pixel height: 2 and 3 give rows of 35 and 55, and any other value falls back
// to step 1.
void TreeView_ListBox::TreeHeight(qint64 value)
{
    if (value == 2) {
        m_iTreeHeight = 2;
        DefaultRowHeight(35);
    } else if (value == 3) {
        m_iTreeHeight = 3;
        DefaultRowHeight(55);
    } else {
        m_iTreeHeight = 1;
        DefaultRowHeight(18);
    }
}

void TreeView_ListBox::TreeHeigthSwitch(bool backwards)
{
    if (m_iTreeHeight < 1 || m_iTreeHeight > 3)
        return;
    // Both directions wrap round. Forwards 1, 2, 3 become 2, 3, 1; backwards they become 3, 1, 2,
    // for example (1 + 1) % 3 + 1 = 3.
    const qint64 next = backwards ? (m_iTreeHeight + 1) % 3 + 1 : m_iTreeHeight % 3 + 1;
    TreeHeight(next);
}

TreeView_NodePtr TreeView_ListBox::GetRoot() const
{
    return m_model->Root();
}

// Only the root's direct children are visited, because FillChildren registers deeper nodes with
// their parent node instead of the list.
void TreeView_ListBox::ForgetTopLevel()
{
    if (const TreeView_NodePtr root = m_model->Root()) {
        for (const TreeView_NodePtr& node : root->Children())
            node->RemovRefreshControl(this);
    }
}

void TreeView_ListBox::Clear()
{
    // Advancing the generation tells calls still waiting for a listing that their rows are gone.
    // The flag mutes doSelectedNode while the root is exchanged, so that listeners get the one
    // NoSelectedNode sent at the end, when the empty tree is in place.
    ++m_generation;
    doNoSelectEvent = true;
    ForgetTopLevel();
    m_model->SetRoot(std::make_shared<TreeView_Node>(true));
    doNoSelectEvent = false;
    setEnabled(false);
    emit NoSelectedNode();
}

bool TreeView_ListBox::ReloadRoot(const QString& path)
{
    if (path.isEmpty()) {
        // A later reload must not bring back the folder of an earlier order.
        m_currentFolder.clear();
        Clear();
        return false;
    }
    // Rows of another folder never stand in for this one's, not even when it cannot be listed.
    if (path != m_currentFolder)
        Clear();
    m_currentFolder = path;
    return ReloadRoot();
}

bool TreeView_ListBox::ReloadRoot()
{
    if (m_currentFolder.isEmpty()) {
        Clear();
        return false;
    }
    // Taken before the listing, to be compared after it: a Clear that ran in between makes the
    // numbers differ, and the outdated entries are dropped.
    const quint64 generation = m_generation;
    QPointer<TreeView_ListBox> self(this);
    bool listed = false;
    const QList<FileClassPtr> entries = FileClass::ShownEntriesOf(m_currentFolder, &listed);
    // The call pumped events: the list may be gone or have been reloaded meanwhile.
    if (!self || generation != m_generation)
        return false;
    // A listing that failed is no empty folder: the rows shown stay.
    if (!listed)
        return false;
    // Old rows go only now that the new entries are at hand. Clear also disables the list, so
    // setEnabled(true) has to come after it.
    Clear();
    QList<TreeView_NodePtr> nodes;
    for (const FileClassPtr& entry : entries) {
        auto node = std::make_shared<TreeView_Node>(entry);
        node->AddRefreshControl(this);
        nodes.append(node);
    }
    m_model->AppendChildren(m_model->Root(), nodes);
    setEnabled(true);
    return true;
}

void TreeView_ListBox::Append(const TreeView_NodePtr& node, bool rebuild)
{
    Q_UNUSED(rebuild);
    if (!node)
        return;
    // Registered here because a node appended from outside becomes a top-level row, and those
    // report to the list. A node the root already contains is not added twice.
    node->AddRefreshControl(this);
    const TreeView_NodePtr root = m_model->Root();
    if (root->ContainsNode(node, false))
        return;
    m_model->AppendChildren(root, {node});
}

// Runs whenever a row opens, by the user or through ExpandNode. The row's contents are fetched,
// given to it and then to other rows that queued for the same folder while the listing ran.
void TreeView_ListBox::Event_ExpandRow(const QModelIndex& index)
{
    const TreeView_NodePtr node = m_model->NodePtrAt(index);
    if (!node)
        return;
    const FileClassPtr file = node->FileClass();
    if (file && file->ListingInProgress()) {
        // Opened again, or as another row of the same folder, while the folder's one listing
        // is on its way: that listing fills this row too.
        m_waitingForListing.append(node);
        return;
    }
    // FillChildren only appends, so the earlier children must go first, or opening a folder again
    // would show its entries twice.
    m_model->RemoveChildren(node);
    QList<FileClassPtr> entries;
    if (file) {
        const quint64 generation = m_generation;
        QPointer<TreeView_ListBox> self(this);
        entries = file->SubFileClasses();
        if (!self || generation != m_generation)
            return;
        if (file->ListingFailed()) {
            // Not an empty folder: it stays closed and unread, and opening it asks again.
            ListingFailedFor(node);
            return;
        }
    }
    // The generation covers a cleared list only; this single row may have been removed while the
    // rest of the tree stayed.
    if (m_model->InTree(node.get())) {
        FillChildren(node, entries);
        // The row may have been closed while the contents were fetched.
        node->SetExpanded(isExpanded(m_model->IndexOf(node.get())));
    }
    // The queue is emptied before the loop, so rows put back below land in a fresh list and not in
    // the one being walked. Its weak pointers let removed rows expire, and lock() then yields
    // null.
    const QList<std::weak_ptr<TreeView_Node>> waiting = std::exchange(m_waitingForListing, {});
    for (const std::weak_ptr<TreeView_Node>& weak : waiting) {
        const TreeView_NodePtr other = weak.lock();
        // Skipped are expired rows, the row just filled, rows of another folder, rows that already
        // have children and rows no longer in the tree. Of these, the ones whose folder is still
        // being listed go back into the queue to be filled when that listing ends.
        if (!other || other == node || other->FileClass() != file || other->CountChildren() > 0 ||
            !m_model->InTree(other.get())) {
            if (other && other->FileClass() && other->FileClass()->ListingInProgress())
                m_waitingForListing.append(other);
            continue;
        }
        FillChildren(other, entries);
        other->SetExpanded(isExpanded(m_model->IndexOf(other.get())));
    }
}

// Closes each row that was waiting for this folder, along with the one that asked, and keeps the
// other waiting rows queued. The user is told last, when the tree is already in its final state.
void TreeView_ListBox::ListingFailedFor(const TreeView_NodePtr& node)
{
    const FileClassPtr file = node->FileClass();
    const QList<std::weak_ptr<TreeView_Node>> waiting = std::exchange(m_waitingForListing, {});
    for (const std::weak_ptr<TreeView_Node>& weak : waiting) {
        const TreeView_NodePtr other = weak.lock();
        if (other && other->FileClass() == file && m_model->InTree(other.get()))
            collapse(m_model->IndexOf(other.get()));
        else if (other)
            m_waitingForListing.append(other);
    }
    if (m_model->InTree(node.get()))
        collapse(m_model->IndexOf(node.get()));
    // Set directly as well, since collapse does not signal for a row that is already closed, and
    // Event_CollapseRow would then not run.
    node->SetExpanded(false);
    QString name = file->StrPath();
    // The message names the folder relative to the one shown: with S:\order open, S:\order\a\b is
    // reported as a/b. A path outside it is given in full.
    const QString root = m_currentFolder + QLatin1Char('\\');
    if (name.startsWith(root, Qt::CaseInsensitive))
        name = name.mid(root.size());
    FailureMessage::Inform(FailureMessage::Tell(file->ListingOutcome(), FailureMessage::Step::SubfolderRead,
                                                {}, name.replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

// Each child gets its parent and its refresh control before the model takes the rows, so a view
// that reacts to the insertion meets complete nodes. Existing children are not compared; callers
// make sure there are none.
void TreeView_ListBox::FillChildren(const TreeView_NodePtr& node, const QList<FileClassPtr>& entries)
{
    QList<TreeView_NodePtr> made;
    for (const FileClassPtr& entry : entries) {
        auto child = std::make_shared<TreeView_Node>(entry);
        child->AddRefreshControl(node.get());
        child->Parent(node);
        made.append(child);
    }
    m_model->AppendChildren(node, made);
}

// Adds rows for the folder's kept entries that have none yet and leaves the existing rows alone,
// so open subfolders and the selection survive, unlike with a new fill.
void TreeView_ListBox::ShowNewEntries(const TreeView_NodePtr& node)
{
    const FileClassPtr folder = node->FileClass();
    if (!folder)
        return;
    // One pass over the rows, however many entries an upload has added so far.
    QSet<QString> shown;
    for (const TreeView_NodePtr& child : node->Children()) {
        if (const FileClassPtr file = child->FileClass())
            shown.insert(file->StrPath().toCaseFolded());
    }
    const auto byName = [](const QString& name, const TreeView_NodePtr& child) {
        return name.compare(child->GetName(), Qt::CaseInsensitive) < 0;
    };
    for (const FileClassPtr& entry : folder->KeptChildren()) {
        if (shown.contains(entry->StrPath().toCaseFolded()))
            continue;
        // The rows stand sorted by name: the new one goes after its equals.
        const auto& rows = node->Children();
        // upper_bound finds the first row whose name is greater, regardless of case: with rows a,
        // b, c a new B gets position 2, after b. This holds only while the rows are sorted the
        // same way.
        const auto place = std::upper_bound(rows.begin(), rows.end(), entry->Name()->Text(), byName);
        auto child = std::make_shared<TreeView_Node>(entry);
        child->AddRefreshControl(node.get());
        child->Parent(node);
        m_model->InsertChild(node, qint64(place - rows.begin()), child);
        // Recorded at once, so a second kept entry with the same path does not get a row of its
        // own.
        shown.insert(entry->StrPath().toCaseFolded());
    }
}

// Walks from the root to the file's row, one path part at a time, adding missing rows and opening
// closed folders on the way. It stops silently when the file lies outside the shown folder or the
// tree changes underneath it.
void TreeView_ListBox::ShowAddedEntry(const FileClassPtr& file)
{
    if (!file || m_currentFolder.isEmpty())
        return;
    const QString prefix = m_currentFolder + QLatin1Char('\\');
    const QString path = file->StrPath();
    if (!path.startsWith(prefix, Qt::CaseInsensitive))
        return;
    // With S:\order shown, S:\order\a\b.pdf splits into a and b.pdf. An empty part, as from a
    // doubled or trailing backslash, names no row and ends the attempt.
    const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('\\'));
    if (parts.size() > kMaxDepth || parts.contains(QString()))
        return;
    const quint64 generation = m_generation;
    QPointer<TreeView_ListBox> self(this);
    // The check on self must come first: once the list is gone, the members read after it no
    // longer exist.
    const auto gone = [&](const TreeView_NodePtr& node) {
        return !self || generation != m_generation || !m_model->InTree(node.get());
    };
    // The row shows the date the service gave the file; only a file this tree shows asks.
    file->TakeServerDates();
    if (gone(m_model->Root()))
        return;
    TreeView_NodePtr holder = m_model->Root();
    QString at = m_currentFolder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += QLatin1Char('\\') + parts.at(i);
        const bool last = i + 1 == parts.size();
        TreeView_NodePtr node = ChildShowing(holder, at);
        if (!node) {
            // A missing folder on the way is taken from the file's own chain of parents; if it is
            // not there, no row can be made for it.
            const FileClassPtr entry = last ? file : EntryAt(file, at);
            if (!entry)
                return;
            if (holder == m_model->Root()) {
                Append(std::make_shared<TreeView_Node>(entry), false);
            } else if (const FileClassPtr folder = holder->FileClass()) {
                // A folder that kept nothing yet lists itself now, the new entry included.
                folder->SubFileClassAppen(entry);
                if (gone(holder))
                    return;
                folder->Expand(true);
                ShowNewEntries(holder);
            }
            // Looked up again instead of assumed, because the steps above may have added no row,
            // for instance when the folder did not keep the entry.
            node = ChildShowing(holder, at);
            if (!node)
                return;
        }
        if (last) {
            // A row shown before the upload replaced its file shows the new file.
            const FileClassPtr shown = node->FileClass();
            if (shown && shown != file && !shown->Directory()) {
                shown->TakeServerDates();
                if (!gone(node))
                    m_model->RowChanged(node.get());
            }
            return;
        }
        // expand signals Event_ExpandRow before it returns, so the folder's rows normally stand
        // when the next path part is searched. Its listing can run other events, hence the check
        // afterwards.
        if (!isExpanded(m_model->IndexOf(node.get()))) {
            ExpandNode(node);
            if (gone(node))
                return;
        }
        holder = node;
    }
}

void TreeView_ListBox::Event_CollapseRow(const QModelIndex& index)
{
    // The collapsed signal carries no modifier keys, so Alt is asked for separately. With it held,
    // the node's children are marked closed too.
    const bool alt = KeyboardState::Instance().AltHeld();
    const TreeView_NodePtr node = m_model->NodePtrAt(index);
    if (!node)
        return;
    node->SetExpanded(false);
    if (alt)
        node->SetChildExpanded(false);
}

void TreeView_ListBox::ExpandNode(const TreeView_NodePtr& node)
{
    // A node without a row in this tree is ignored, so callers need not check for null or removed
    // nodes.
    if (node && GetNodeRow(node) >= 0)
        expand(m_model->IndexOf(node.get()));
}

void TreeView_ListBox::CollapseNode(const TreeView_NodePtr& node)
{
    if (node && GetNodeRow(node) >= 0)
        collapse(m_model->IndexOf(node.get()));
}

void TreeView_ListBox::doSelectedNode()
{
    if (doNoSelectEvent)
        return;
    const QList<TreeView_NodePtr> nodes = GetSelectedNodes();
    if (!nodes.isEmpty())
        emit SelectedNode(nodes);
    else
        emit NoSelectedNode();
}

// The nodes come in the order of the walk through the tree, not in the order they were selected.
// The callback returns false for each node so that the walk goes on to the end.
QList<TreeView_NodePtr> TreeView_ListBox::GetSelectedNodes() const
{
    QList<TreeView_NodePtr> nodes;
    const QItemSelectionModel* selection = selectionModel();
    if (!selection->hasSelection())
        return nodes;
    Walk([&](const TreeView_NodePtr& node, qint64) {
        const QModelIndex index = m_model->IndexOf(node.get());
        if (selection->isRowSelected(index.row(), index.parent()))
            nodes.append(node);
        return false;
    });
    return nodes;
}

void TreeView_ListBox::SelectNode(const TreeView_NodePtr& node)
{
    // A null node or one without a row clears the selection, so SelectNodeByID also ends with
    // nothing selected when its lookup yields no node.
    if (!node || GetNodeRow(node) < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->IndexOf(node.get());
    // Besides selecting the whole row this makes it the current one, which paintEvent draws the
    // focus frame around.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TreeView_ListBox::SelectNodeByID(const QString& id)
{
    SelectNode(GetNodeAtRow(GetNodeRowByID(id)));
}

void TreeView_ListBox::SelectAllNodes()
{
    // The view's own change signal is muted and the report made by hand, so listeners hear once,
    // even if all rows were selected before.
    doNoSelectEvent = true;
    selectAll();
    doNoSelectEvent = false;
    doSelectedNode();
}

void TreeView_ListBox::keyPressEvent(QKeyEvent* event)
{
    if (AppFlags::DisableAction()) {
        event->accept();
        return;
    }
    // Read before the key is handled, so the key handler below gets the selection as it was when
    // the key was pressed.
    const QList<TreeView_NodePtr> nodes = GetSelectedNodes();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool oneFolder = nodes.size() == 1 && nodes.first()->IsContainer();
    switch (event->key()) {
    case Qt::Key_Right:
        // Plain arrows, and Ctrl with several rows or a file selected, do nothing but are still
        // accepted: the base class would otherwise open and close folders with them.
        if (control && oneFolder)
            ExpandNode(nodes.first());
        event->accept();
        return;
    case Qt::Key_Left:
        if (control && oneFolder)
            CollapseNode(nodes.first());
        event->accept();
        return;
    case Qt::Key_F2:
        event->accept();
        // F2 counts only without modifiers, apart from the keypad flag; Shift+F2, for example, is
        // swallowed without a signal.
        if (!(event->modifiers() & ~Qt::KeypadModifier))
            emit RenameKey();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Asterisk:
        // The view's own keyboard expansion ("*" would open every folder on the server).
        event->accept();
        return;
    default:
        break;
    }
    // A key the handler takes does not reach the base class, whose search by typed letters would
    // otherwise move the current row.
    if (m_keyPress && m_keyPress(event->text(), nodes)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeView_ListBox::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    FramedRow::SelectOnFocus(*this, event->reason());
}

void TreeView_ListBox::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // The rows paint no focus of their own: the frame goes round the current row, or round
    // the whole list while it has none.
    const QModelIndex current = currentIndex();
    const QRect cell = current.isValid() ? visualRect(current) : QRect();
    // The row's frame spans the viewport, not just the current cell: a row at 36 that is 18 high,
    // in a viewport 300 wide, gives x 0, y 36, width 299, height 17. A current row hidden in a
    // closed folder has no valid rectangle and counts as none.
    const QRect frame = cell.isValid()
                            ? QRect(0, cell.top(), viewport()->width(), cell.height()).adjusted(0, 0, -1, -1)
                            : viewport()->rect().adjusted(1, 1, -2, -2);
    QPainter painter(viewport());
    FocusFrame::Paint(painter, *this, frame);
}

void TreeView_ListBox::mousePressEvent(QMouseEvent* event)
{
    // Handlers of the signals and events run by the pump may destroy the list, so self is checked
    // after each of them before a member is used again.
    QPointer<TreeView_ListBox> self(this);
    emit MouseDownEvent();
    if (!self)
        return;
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    EventPump::RefusingInput();
    if (!self)
        return;
    // Sent before the base class sees the press, so the menu's handlers start from the selection
    // as it was before this click.
    emit OpenContextMenu();
    if (!self)
        return;
    EventPump::RefusingInput();
    if (!self)
        return;
    // A right click on a selection of several rows keeps it.
    if (selectionModel()->selectedRows().size() > 1) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TreeView_ListBox::enterEvent(QEnterEvent* event)
{
    mouseInside = true;
    m_iMouseInRow = -1;
    QTreeView::enterEvent(event);
}

void TreeView_ListBox::leaveEvent(QEvent* event)
{
    mouseInside = false;
    viewport()->update();
    m_iMouseInRow = -1;
    QTreeView::leaveEvent(event);
}

void TreeView_ListBox::PaintRowBackground(QPainter& g, const QRect& cell, qint64 row, bool selected) const
{
    // The stripe follows the row's place on the screen list, not its number within its folder, so
    // stripes keep alternating across open folders. The selection colour must come second, or the
    // stripe would cover it.
    StripedRowBackground::CellBackgroundPaint(g, cell, row);
    if (selected)
        g.fillRect(cell, palette().color(QPalette::Highlight));
}

void TreeView_ListBox::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // The indentation belongs to the name cell: it shows the row's stripe too.
    painter->fillRect(rect,
                      StripedRowBackground::RowColour(DisplayRowAt(rect.top()), DarkMode::IsDarkMode()));
    // Filled before the base class draws, so that the disclosure control ends up on top of the
    // colour.
    if (selectionModel()->isRowSelected(index.row(), index.parent()))
        painter->fillRect(rect, palette().color(QPalette::Highlight));
    QTreeView::drawBranches(painter, rect, index);
}
