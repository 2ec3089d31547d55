/*
 * Keeps a tree of an order's folder on the file service, and the four buttons above it, in step
 * with what is known of that folder. INIT resets the panel for an order and RootLoad then picks
 * the folder from the order's status and fills the tree. Selection changes and finished listings
 * both end in SetActions, which decides the buttons on offer. Other code may run during a service
 * call, so methods such as RootLoad and JobTakesFiles note mGeneration and a QPointer first and
 * touch members afterwards only if both still hold. mListingFailed marks rows older than the
 * folder, and AppFlags::DisableAction keeps a second button action from starting inside the first.
 */
#include "ui/orderdetail/FileBrowserPanel.h"

#include "common/AppFlags.h"
#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "common/MessageDialog.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileBrowserRules.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "platform/EventPump.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/FitCaption.h"
#include "ui/common/FormSupport.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Deeper than any order folder; a listing that goes on beyond it is not followed.
constexpr int kMaxFolderDepth = 64;

// The button row ends at 3 + 19 = 22, three pixels above the tree at 25, so a taller button needs
// a lower tree.
constexpr int kToolButtonTop = 3;
constexpr int kButtonHeight = 19;
constexpr int kTreeTop = 25;

// Caption, left, width (-1: unchanged) and visibility of a button in one mode.
struct ButtonLook {
    // Key into the text dictionary; INIT turns a null key into an empty caption without a lookup.
    const char* key;
    int left;
    int width;
    bool visible;
};

// The position in the table is the button number that pbControl_Action switches on, so a reordered
// row needs the matching case moved too.
constexpr ButtonLook kUploadLook[4] = {
    {"Label_UpdateFolderView", 5, 95, true},
    {"Label_DeleteSelection", 105, 95, true},
    {"Label_CreateNewFolder", 205, 95, true},
    {"Label_AddNewFiles", 305, 95, true},
};
// The wider captions need their own offsets: the second button ends at 105 + 120 = 225 and the
// third begins at 230.
constexpr ButtonLook kDownloadLook[4] = {
    {"Label_Refresh", 5, 95, true},
    {"Label_SaveOnDesktop", 105, 120, true},
    {"Label_SaveInFolder", 230, 100, true},
    {nullptr, 320, -1, false},
};

// A folder whose listing failed: its contents are unknown, so nothing that needs them acts on it.
bool Unread(const TreeView_NodePtr& node)
{
    // A null node or one without an entry counts as read, so only a folder known to have failed
    // holds an action back.
    const FileClassPtr file = node ? node->FileClass() : nullptr;
    return file && file->Directory() && file->ListingFailed();
}

// False for a null node and for one without an entry, so callers may pass nodes unchecked.
bool IsFolder(const TreeView_NodePtr& node)
{
    return node && node->FileClass() && node->FileClass()->Directory();
}

} // namespace

QString FileBrowserPanel::Text(const char* key)
{
    return Globals::TextItems().GetText(QLatin1String(key));
}

FileBrowserPanel::FileBrowserPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // A widget that is still hidden gets its resize event when it is shown, so resizeEvent does
    // not run here before CreateControls has made the tree.
    resize(kDesignWidth, kDesignHeight);
    CreateControls();
}

FileBrowserPanel::~FileBrowserPanel()
{
    // The rename's guard puts the busy flag back as it found it.
    mRenameBusy.reset();
}

void FileBrowserPanel::CreateControls()
{
    const QFont font10 = FormSupport::SystemFont(10);

    m_fileBrowser = new TreeView_ListBox(this);
    m_fileBrowser->setObjectName(QStringLiteral("fileBrowser"));
    m_fileBrowser->setFont(font10);
    m_fileBrowser->SetRowHeight();
    m_fileBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileBrowser->setGeometry(0, kTreeTop, kDesignWidth, kDesignHeight - kTreeTop);
    connect(m_fileBrowser, &TreeView_ListBox::NoSelectedNode, this,
            &FileBrowserPanel::fileBrowser_NoSelectedNode);
    connect(m_fileBrowser, &TreeView_ListBox::SelectedNode, this,
            &FileBrowserPanel::fileBrowser_SelectedNode);
    connect(m_fileBrowser, &TreeView_ListBox::DropObject, this, &FileBrowserPanel::fileBrowser_DropObject);
    // Double click and the rename key share one handler. The index that doubleClicked carries is
    // dropped, so the handler is not told which row was meant.
    connect(m_fileBrowser, &QAbstractItemView::doubleClicked, this, [this] { fileBrowser_DoubleClick(); });
    connect(m_fileBrowser, &TreeView_ListBox::RenameKey, this, [this] { fileBrowser_DoubleClick(); });

    // Armed once per accepted drop; the upload runs 500 ms later.
    m_DropFileStarter = new QTimer(this);
    m_DropFileStarter->setSingleShot(true);
    m_DropFileStarter->setInterval(500);
    // The upload of a drop never begins inside a wait (a release's service calls, say): it
    // begins once the wait has ended and sees the order as the wait left it.
    connect(m_DropFileStarter, &QTimer::timeout, this,
            [this] { EventPump::OutsideWaits(this, [this] { DropFileStarter_Action(); }); });

    // Chains the tab order from the tree through buttons 0, 1, 2 and 3; each button is linked to
    // the one made before it.
    QWidget* previous = m_fileBrowser;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QStringLiteral("pbControl"), this);
        button->setObjectName(QStringLiteral("pbControl%1").arg(i));
        button->setFont(font10);
        // Caption and place are provisional: INIT sets both from the look of the mode.
        button->setGeometry(5 + 100 * i, kToolButtonTop, 95, kButtonHeight);
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, i] { pbControl_Action(i); });
        setTabOrder(previous, button);
        previous = button;
        m_pbControl.at(std::size_t(i)) = button;
    }
}

// The tree's height is held at 0 or more, so a panel lower than 25 pixels does not ask for a
// negative one.
void FileBrowserPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons keep their place at the top left; the tree fills the rest.
    m_fileBrowser->setGeometry(0, kTreeTop, width(), std::max(0, height() - kTreeTop));
    // The rename editor is a widget of its own over the name cell. It is moved after the tree has
    // its new size, because the cell's rectangle depends on that.
    if (m_RenameEditor && mRenameNode)
        m_RenameEditor->setGeometry(m_fileBrowser->NameCellRect(mRenameNode));
}

QString FileBrowserPanel::CustomerID() const
{
    return Globals::Customers()->BaseCustomerID();
}

// Without a page the state is 0, which gives download mode in INIT and is none of the states in
// which RootLoad fills the tree.
qint64 FileBrowserPanel::PanelState() const
{
    return m_ParentPanel ? m_ParentPanel->OrderStatus() : 0;
}

void FileBrowserPanel::INIT(OrderDetailPanel* parentPanel)
{
    // Raised before anything else, so that an action still waiting for the service finds Same
    // false when it resumes and leaves the new order alone.
    ++mGeneration;
    // Ends an open rename without a commit while the page and root folder it belongs to are still
    // set.
    EndRename(false);
    m_ParentPanel = parentPanel;
    m_CurrentRootFolder.clear();
    mListingFailed = false;
    // The new order starts with its actions open, even if one for the order before is still
    // waiting further up the call stack.
    AppFlags::DisableAction() = false;
    // A drop meant for the order shown before goes nowhere; one that the order's release
    // overtook says so.
    m_DropFileStarter->stop();
    // The drop is taken out of the members before a message can appear, so nothing that runs
    // during the message finds it still waiting.
    const QList<QFileInfo> dropped = std::exchange(mDropFiles, {});
    const OrderPtr dropOrder = std::exchange(mDropOrder, nullptr);
    if (dropOrder && dropOrder->Status().compare(QLatin1String("NEW"), Qt::CaseInsensitive) != 0)
        DropOvertakenByRelease(dropped);
    // Read only after m_ParentPanel is set. The mode is derived here and not again in RootLoad, so
    // a page whose state changes needs a new INIT to get the other buttons.
    const qint64 state = PanelState();
    mUploadMode = state == 4 || state == 1;
    const ButtonLook* looks = mUploadMode ? kUploadLook : kDownloadLook;
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = pbControl(i);
        const ButtonLook& look = looks[i];
        // A negative width keeps the present one: the fourth button moves to 320 in download mode
        // and stays 95 wide if upload mode came before.
        button->setGeometry(look.left, kToolButtonTop, look.width < 0 ? button->width() : look.width,
                            kButtonHeight);
        FitCaption(button, look.key ? Text(look.key) : QString());
        button->setVisible(look.visible);
    }
    // No row, selection or enabled button of the order shown before survives.
    m_fileBrowser->ReloadRoot(QString());
}

void FileBrowserPanel::RootLoad()
{
    if (!m_ParentPanel || !m_ParentPanel->Order())
        return;
    const quint64 generation = mGeneration;
    const OrderPtr order = m_ParentPanel->Order();
    // A status other than the four words below leaves the root folder empty, as INIT set it; the
    // service is then not asked.
    const QString word = order->Status();
    if (word.compare(QLatin1String("NEW"), Qt::CaseInsensitive) == 0)
        m_CurrentRootFolder = order->SubfolderNew();
    else if (word.compare(QLatin1String("PARTIAL"), Qt::CaseInsensitive) == 0 ||
             word.compare(QLatin1String("READY"), Qt::CaseInsensitive) == 0 ||
             word.compare(QLatin1String("PROOFED"), Qt::CaseInsensitive) == 0)
        m_CurrentRootFolder = order->SubfolderReady();
    QPointer<FileBrowserPanel> self(this);
    const auto service = WebServices::FileTransferService();
    const QString folder = m_CurrentRootFolder;
    // No service or no folder counts as an answered no, not as a failure, so the tree stays empty
    // without a message.
    const YesNoAnswer exists = service && !folder.isEmpty() ? service->FileExists(CustomerID(), folder)
                                                            : YesNoAnswer::Answered(false);
    // The panel may have been destroyed or given another order during the call. self is tested
    // first because Same reads a member.
    if (!self || !Same(generation))
        return;
    // A failed check and a plain no both clear the folder, so no action works on a path that was
    // not confirmed; only the failure is told, at the end.
    if (exists.Failed() || !exists.IsYes())
        m_CurrentRootFolder.clear();
    const qint64 state = PanelState();
    if (state == 1 || state == 4 || state == 6 || state == 8) {
        // Counted before the reload, so loads with an empty root folder and listings that fail
        // count as well.
        ++mRootLoads;
        const bool listed = m_fileBrowser->ReloadRoot(m_CurrentRootFolder);
        if (!self || !Same(generation))
            return;
        // A folder still set here means that the check succeeded, so ListingEnded has the only
        // message to give and the one below is skipped.
        if (!m_CurrentRootFolder.isEmpty()) {
            ListingEnded(listed);
            return;
        }
    }
    // An empty browser would look like an empty folder.
    if (exists.Failed())
        FailureMessage::Inform(FailureMessage::Tell(exists.Outcome(), FailureMessage::Step::FolderRead));
}

// Call it right after the failed listing: it reports the service's last outcome, which a further
// call could replace. Without a service the failure is told as a refusal.
void FileBrowserPanel::TellFolderNotRead()
{
    const auto files = WebServices::FileTransferService();
    FailureMessage::Inform(FailureMessage::Tell(files ? files->LastOutcome() : CallOutcome::Refusal(),
                                                FailureMessage::Step::FolderRead));
}

FileBrowserPanel::Held FileBrowserPanel::ReadBack(const CallOutcome& change, const QString& path,
                                                  FailureMessage::Step unknown, const QString& name)
{
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    // A listing that succeeds settles the question whatever the change itself reported: an entry
    // means There, a null value Missing.
    const LookupAnswer<FileClassPtr> held = FileClass::HeldAt(path);
    if (!held.Failed())
        return held.Value() ? Held::There : Held::Missing;
    // The rows shown may be older than the folder: nothing that acts on them is offered again
    // until a reload has read it.
    if (self && Same(generation)) {
        // Set before ApplySelection, which passes through SetActions and so leaves only button 0
        // enabled.
        mListingFailed = true;
        ApplySelection();
    }
    // Uses no member, so the user is told even when the panel has gone or shows another order.
    FailureMessage::Inform(FailureMessage::TellUnknown(change, unknown, held.Outcome(), name));
    return Held::Unknown;
}

bool FileBrowserPanel::JobTakesFiles(quint64 generation)
{
    // The page is held apart from the panel, since either may go during the read; the order is
    // kept to compare with what the page shows afterwards.
    const QPointer<OrderDetailPanel> page = m_ParentPanel;
    const OrderPtr order = page ? page->Order() : nullptr;
    if (!order || !Same(generation))
        return false;
    QPointer<FileBrowserPanel> self(this);
    // The page's state was read when the page was; the job may have been released, cancelled or
    // finished elsewhere since. A settlement to be told goes first, with nothing sent.
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(*order, OrderDoubts::Action::Files);
    // A go counts only if the page still shows the very same order object; the generation alone
    // would miss a page that changed its order without calling INIT yet.
    if (decision.go && decision.told.text.isEmpty())
        return self && Same(generation) && page && page->Order() == order;
    // Needs the page but not the panel, so what was read is shown even if this panel has been
    // destroyed meanwhile.
    if (decision.shown && page)
        page->ShowRead(order);
    FailureMessage::Inform(decision.told);
    return false;
}

// Looks at the given items only, not inside them; one folder is enough, a link to a folder counts
// as one, and an empty list gives false.
bool FileBrowserPanel::HoldsFolder(const QList<QFileInfo>& items)
{
    return std::any_of(items.cbegin(), items.cend(), [](const QFileInfo& item) { return item.isDir(); });
}

void FileBrowserPanel::ListingEnded(bool listed)
{
    // Must come before ApplySelection, because SetActions reads the flag. A listing that succeeds
    // lifts the limit that an earlier failure or ReadBack had set.
    mListingFailed = !listed;
    ApplySelection();
    if (!listed)
        TellFolderNotRead();
}

bool FileBrowserPanel::ReloadListing()
{
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    const bool listed = m_fileBrowser->ReloadRoot();
    // With no root folder there is nothing to report, so the answer is false without a message.
    if (!self || !Same(generation) || m_CurrentRootFolder.isEmpty())
        return false;
    ListingEnded(listed);
    // Tested again because ListingEnded may have shown a message, during which the panel can go or
    // change its order.
    return listed && self && Same(generation);
}

void FileBrowserPanel::ActionsSet(bool b0, bool b1, bool b2, bool b3)
{
    pbControl(0)->setEnabled(b0);
    pbControl(1)->setEnabled(b1);
    pbControl(2)->setEnabled(b2);
    pbControl(3)->setEnabled(mUploadMode && b3);
}

void FileBrowserPanel::fileBrowser_NoSelectedNode()
{
    const auto on = FileBrowserRules::ButtonStates(mUploadMode, !m_CurrentRootFolder.isEmpty(),
                                                   FileBrowserRules::Selection::None);
    SetActions(on);
}

void FileBrowserPanel::SetActions(const std::array<bool, 4>& on)
{
    // Without a listing only the reload is offered: the others act on what it lists.
    if (mListingFailed)
        ActionsSet(on[0], false, false, false);
    else
        ActionsSet(on[0], on[1], on[2], on[3]);
}

// An empty list changes nothing here; the state for no selection comes from
// fileBrowser_NoSelectedNode.
void FileBrowserPanel::fileBrowser_SelectedNode(const QList<TreeView_NodePtr>& nodes)
{
    using FileBrowserRules::Selection;
    if (nodes.isEmpty())
        return;
    // The number is tested before the kind, so two selected folders are Several and not OneFolder.
    // A single node without an entry is treated as a file.
    const Selection selection = nodes.size() > 1          ? Selection::Several
                                : IsFolder(nodes.first()) ? Selection::OneFolder
                                                          : Selection::OneFile;
    auto on = FileBrowserRules::ButtonStates(mUploadMode, !m_CurrentRootFolder.isEmpty(), selection);
    // A folder whose contents are unknown is not deleted, gets no new folder (its name is
    // chosen among the contents) and no files (the names taken are unknown) until it is read;
    // a save lists every folder again first.
    if (mUploadMode && std::any_of(nodes.begin(), nodes.end(), Unread))
        on[1] = on[2] = on[3] = false;
    SetActions(on);
}

// Goes through the same handlers as the tree's signals, so the buttons after a listing match those
// after a click on the same rows.
void FileBrowserPanel::ApplySelection()
{
    const QList<TreeView_NodePtr> nodes = m_fileBrowser->GetSelectedNodes();
    if (nodes.isEmpty())
        fileBrowser_NoSelectedNode();
    else
        fileBrowser_SelectedNode(nodes);
}

void FileBrowserPanel::pbControl_Action(int index)
{
    // Index 0 passes even after a failed listing, because the reload is what clears
    // mListingFailed.
    if (index < 0 || index > 3 || AppFlags::DisableAction() || (index > 0 && mListingFailed))
        return;
    // A direct call does not pass through the button, so its disabled state is tested here for a
    // deletion; that state also covers a selected folder whose contents are unknown.
    if (index == 1 && mUploadMode && !pbControl(index)->isEnabled())
        return;
    // Taken only after the test above, which would otherwise refuse its own action, and released
    // on leaving the method by whatever path.
    ScopedFlag busy(AppFlags::DisableAction());
    switch (index) {
    case 0:
        ReloadListing();
        break;
    case 1:
        if (mUploadMode)
            ActionDeleteFileFolder();
        else
            ActionSaveSelection(true);
        break;
    case 2:
        if (mUploadMode)
            ActionCreateNewFolder();
        else
            ActionSaveSelection(false);
        break;
    // Only index 3 gets here; in download mode, where that button is hidden, nothing happens.
    default:
        if (mUploadMode)
            ActionAddFileFolder();
        break;
    }
}

bool FileBrowserPanel::WalkFiles(const QString& path, const std::function<void(const FileClassPtr&)>& file)
{
    const QString folder = path.isEmpty() ? m_CurrentRootFolder : path;
    // An order without a root folder has no files, which is a valid answer: GetCountFiles adds 0
    // and NewFilesList gives an empty text.
    if (folder.isEmpty())
        return true;
    bool listedAll = true;
    // A std::function rather than a plain lambda, since the body has to call itself by name.
    // Capturing by reference holds because it runs only within this method.
    std::function<void(const QString&, int)> walk = [&](const QString& at, int depth) {
        // The starting folder has depth 0, so folders down to depth 64 are listed.
        if (depth > kMaxFolderDepth || !listedAll)
            return;
        // Hidden and missing entries, and whatever lies inside them, do not count.
        bool listed = false;
        const QList<FileClassPtr> entries = FileClass::ShownEntriesOf(at, &listed);
        // Once one listing fails, the folders still to come are skipped, but files already passed
        // to the callback are not taken back; callers must heed the result.
        listedAll = listedAll && listed;
        for (const FileClassPtr& entry : entries) {
            if (entry->Directory())
                walk(entry->Path(), depth + 1);
            else
                file(entry);
        }
    };
    walk(folder, 0);
    return listedAll;
}

// On false, count still holds the files met before the failure, so it must not be used as a total.
bool FileBrowserPanel::GetCountFiles(const QString& path, qint64& count)
{
    return WalkFiles(path, [&](const FileClassPtr&) { ++count; });
}

std::optional<QString> FileBrowserPanel::NewFilesList(const QString& path)
{
    // Every line is relative to the root folder, also below a given folder.
    const QString root = m_CurrentRootFolder;
    QString text;
    const bool listed = WalkFiles(path, [&](const FileClassPtr& entry) {
        // With the root "/a/new", the entry "/a/new/x/1.pdf" becomes "/x/1.pdf". Letter case is
        // ignored in the match, and a path that does not contain the root is written whole.
        QString line = entry->Path();
        const qsizetype at = root.isEmpty() ? -1 : line.indexOf(root, 0, Qt::CaseInsensitive);
        if (at >= 0)
            line.remove(at, root.size());
        text += line + QStringLiteral("\r\n");
    });
    // Text gathered before the failure is thrown away, so a caller can tell an unread folder
    // (nothing) from an empty one (an empty text).
    if (!listed)
        return std::nullopt;
    return text;
}

// Keeps the order of the selection and drops files, null nodes and nodes without an entry.
QList<TreeView_NodePtr> FileBrowserPanel::GetFolderNodesOfArray(const QList<TreeView_NodePtr>& nodes)
{
    QList<TreeView_NodePtr> folders;
    for (const TreeView_NodePtr& node : nodes)
        if (IsFolder(node))
            folders.append(node);
    return folders;
}

bool FileBrowserPanel::IsNodeSubOfDirectory(const TreeView_NodePtr& node,
                                            const QList<TreeView_NodePtr>& folders)
{
    int depth = 0;
    // Starts at the parent, so a selected folder does not count as lying inside itself. The depth
    // limit bounds the climb.
    for (TreeView_NodePtr up = node ? node->Parent() : nullptr; up && depth <= kMaxFolderDepth;
         up = up->Parent(), ++depth)
        if (folders.contains(up))
            return true;
    return false;
}

// A selected folder stands for all it holds, so listing its contents too would name them twice: of
// folder A, A/1.txt and B.txt, only A and B.txt remain. A folder selected inside A is left out in
// the same way.
QList<FileClassPtr> FileBrowserPanel::NodesToDownload(const QList<TreeView_NodePtr>& nodes)
{
    const QList<TreeView_NodePtr> folders = GetFolderNodesOfArray(nodes);
    QList<FileClassPtr> files;
    for (const TreeView_NodePtr& node : nodes) {
        if (!node || !node->FileClass() || IsNodeSubOfDirectory(node, folders))
            continue;
        files.append(node->FileClass());
    }
    return files;
}
