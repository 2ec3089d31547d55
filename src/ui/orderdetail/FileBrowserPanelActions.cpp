// The file browser's button actions: add local images or a folder, create a folder, delete
// the selection, save the selection on the desktop or in a chosen folder.
#include "common/AppFlags.h"
#include "common/ExtendedMenuItem.h"
#include "common/FailureMessage.h"
#include "common/FileChooser.h"
#include "common/MessageDialog.h"
#include "model/FileClass.h"
#include "model/UploadTargets.h"
#include "platform/DiskWait.h"
#include "platform/EventPump.h"
#include "platform/FolderChanges.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/common/TransferStarter.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/orderdetail/FileBrowserPanel.h"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace {

// Names tried for a new folder before giving up: far more than a folder ever holds.
constexpr int kMaxNewFolderNames = 10000;

} // namespace

void FileBrowserPanel::AddLocalItems(const QList<QFileInfo>& items, const FileClassPtr& parent,
                                     const QString& targetPath, QList<FileClassPtr>& list, bool takeHidden)
{
    QPointer<FileBrowserPanel> self(this);
    UploadTargets targets(list);
    for (const QFileInfo& item : items) {
        if (item.exists() && (takeHidden || !item.isHidden())) {
            auto entry = std::make_shared<FileClass>(item, targetPath, parent);
            if (item.isDir()) {
                if (entry->CheckToUpload(true, &targets))
                    FileClass::CheckSubItems(entry, targets, true);
            } else if (entry->CheckToUpload(true, &targets)) {
                targets.Add(entry);
            }
        }
        EventPump::RefusingInput();
        if (!self)
            return;
    }
}

// The folder chooser is titled and labelled as the file chooser is.
FileChooser::Options FileBrowserPanel::FolderOptions()
{
    FileChooser::Options options;
    options.title = Text("Label_FolderSelection");
    options.actionLabel = Text("Label_SelectFiles");
    options.cancelLabel = Text("Label_Cancel");
    return options;
}

QList<QFileInfo> FileBrowserPanel::FilesSelect()
{
    FileChooser::Options options;
    options.title = Text("Label_FileSelection");
    options.actionLabel = Text("Label_SelectFiles");
    options.cancelLabel = Text("Label_Cancel");
    QList<QFileInfo> chosen;
    for (const QString& path : FileChooser::Instance().ChooseFiles(options))
        chosen.append(QFileInfo(path));
    return chosen;
}

void FileBrowserPanel::ActionAddFileFolder()
{
    if (m_CurrentRootFolder.isEmpty())
        return;
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    const QList<TreeView_NodePtr> selection = m_fileBrowser->GetSelectedNodes();
    QList<FileClassPtr> list;

    auto menu = ExtendedMenuItem::Create();
    menu->Append(Text("Label_Images"));
    menu->Append(Text("Label_Folders"));
    const QRect main = window()->geometry();
    const QPushButton* add = pbControl(3);
    const ExtendedMenuItemPtr chosen = menu->Open(main.left() + add->x(), main.top() + add->y() + 180);
    if (!self || !chosen || !Same(generation))
        return;

    QList<QFileInfo> items;
    bool oneFolder = false;
    if (chosen->Text().compare(Text("Label_Images"), Qt::CaseInsensitive) == 0) {
        items = FilesSelect();
    } else if (chosen->Text().compare(Text("Label_Folders"), Qt::CaseInsensitive) == 0) {
        const QString folder = FileChooser::Instance().ChooseFolder(FolderOptions());
        const QFileInfo info(folder);
        if (!folder.isEmpty() && info.exists() && info.isDir())
            items.append(info);
        oneFolder = true;
    }
    if (!self || items.isEmpty() || !Same(generation))
        return;

    FileClassPtr parent;
    QString target;
    if (!AddTarget(selection, parent, target))
        return;
    // A folder's check makes it on the server: the job is read before.
    if (HoldsFolder(items) && !JobTakesFiles(generation))
        return;
    // A folder the user chose by name is taken even when it is hidden.
    AddLocalItems(items, parent, target, list, oneFolder);
    if (self && Same(generation))
        FilesUpload(list);
}

bool FileBrowserPanel::AddTarget(const QList<TreeView_NodePtr>& selection, FileClassPtr& parent,
                                 QString& target)
{
    parent.reset();
    target = m_CurrentRootFolder;
    if (selection.isEmpty() || m_fileBrowser->GetNodeRow(selection.first()) < 0)
        return true;
    const FileClassPtr file = selection.first()->FileClass();
    if (!file || !file->Directory() || file->ReadOnly())
        return true;
    parent = file;
    target = file->StrPath();
    QPointer<FileBrowserPanel> self(this);
    m_fileBrowser->ExpandNode(selection.first());
    if (!self)
        return false;
    m_fileBrowser->viewport()->update();
    // Opening it lists it again; a folder still unread takes no files (the names it holds are
    // unknown), and its listing's failure has been told.
    return !file->ListingFailed();
}

TreeView_NodePtr FileBrowserPanel::OpenFolderPath(const QString& path)
{
    const QString root = m_CurrentRootFolder;
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('\\'), Qt::CaseInsensitive))
        return nullptr;
    QPointer<FileBrowserPanel> self(this);
    const quint64 generation = mGeneration;
    QString at = root;
    TreeView_NodePtr node;
    for (const QString& part : path.mid(root.size() + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('\\') + part;
        node = m_fileBrowser->GetNodeByFilePath(at);
        if (!node)
            return nullptr;
        m_fileBrowser->ExpandNode(node);
        if (!self || !Same(generation))
            return nullptr;
    }
    return node;
}

void FileBrowserPanel::ActionCreateNewFolder()
{
    if (m_CurrentRootFolder.isEmpty())
        return;
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    const QString id = CustomerID();
    const QList<TreeView_NodePtr> selection = m_fileBrowser->GetSelectedNodes();
    QString base;
    bool inFolder = false;
    if (selection.isEmpty()) {
        base = m_CurrentRootFolder;
    } else if (selection.size() == 1 && selection.first()->FileClass() &&
               selection.first()->FileClass()->Directory()) {
        // The new name is chosen among the folder's contents: none while they are unknown.
        if (selection.first()->FileClass()->ListingFailed())
            return;
        base = selection.first()->FileClass()->StrPath();
        inFolder = true;
    } else {
        return;
    }
    const auto service = WebServices::FileTransferService();
    if (!service)
        return;
    if (!JobTakesFiles(generation))
        return;
    const QString name = Text("Label_NewFolder");
    QString candidate = QLatin1Char('\\') + name;
    // A name whose check failed is not known to be free: nothing is made then.
    for (int counter = 1;;) {
        const YesNoAnswer taken = service->FileExists(id, base + candidate);
        if (!self)
            return;
        if (taken.Failed()) {
            FailureMessage::Inform(FailureMessage::Tell(taken.Outcome(), FailureMessage::Step::NewFolder));
            return;
        }
        if (!taken.IsYes())
            break;
        if (++counter > kMaxNewFolderNames)
            return;
        candidate = QLatin1Char('\\') + name + QString::number(counter);
        EventPump::RefusingInput();
    }
    const YesNoAnswer created = service->CreateFolder(id, base + candidate);
    if (!self)
        return;
    bool made = !created.Failed() && created.IsYes();
    bool listed = false; // the folder's listing holds the new folder: its entry is known
    // An answer lost on its way: the folder may have been made all the same, and a second try
    // would make another beside it. Its listing tells.
    if (created.Failed() && created.Outcome().MayHaveArrived()) {
        const Held held =
            ReadBack(created.Outcome(), base + candidate, FailureMessage::Step::NewFolderUnknown, candidate.mid(1));
        if (!self || held == Held::Unknown)
            return;
        made = listed = held == Held::There;
    }
    if (!made) {
        FailureMessage::Inform(FailureMessage::Tell(created.Outcome(), FailureMessage::Step::NewFolder));
        if (self && Same(generation))
            ReloadListing();
        return;
    }
    const LookupAnswer<FileClassPtr> read =
        listed ? LookupAnswer<FileClassPtr>::Answered(nullptr) : service->GetFile(id, base + candidate);
    if (!self)
        return;
    if (read.Failed())
        FailureMessage::Inform(
            FailureMessage::Tell(read.Outcome(), FailureMessage::Step::NewFolderRead, {}, candidate.mid(1)));
    if (!self || !Same(generation))
        return;
    // The folder is made: the tree is read afresh from the server, also when its entry could not
    // be read, and shows the new folder where it was made.
    const QString path = !read.Failed() && read.Value() ? read.Value()->StrPath() : base + candidate;
    if (!ReloadListing() || (inFolder && !OpenFolderPath(base)))
        return;
    if (!self || !Same(generation))
        return;
    const TreeView_NodePtr node = m_fileBrowser->GetNodeByFilePath(path);
    m_fileBrowser->ScrollToNode(node);
    m_fileBrowser->SelectNode(node);
    // The keyboard follows to the new folder's row, where F2 renames it: left on the button, a
    // name typed at once would press it again with the blank and with Return.
    if (node && m_fileBrowser->GetNodeRow(node) >= 0 && m_fileBrowser->isEnabled() &&
        m_fileBrowser->isVisible())
        m_fileBrowser->setFocus(Qt::OtherFocusReason);
}

void FileBrowserPanel::ActionDeleteFileFolder()
{
    if (m_CurrentRootFolder.isEmpty())
        return;
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    if (!JobTakesFiles(generation))
        return;
    // Top to bottom: a selected folder goes before the selected items inside it. The first
    // delete that is refused or fails ends the deletes, and the user reads why.
    QStringList gone; // folders deleted: what was inside them went with them
    for (const TreeView_NodePtr& node : m_fileBrowser->GetSelectedNodes()) {
        const FileClassPtr file = node->FileClass();
        const auto inGone = [&](const QString& folder) {
            return file->Path().startsWith(folder + QLatin1Char('\\'), Qt::CaseInsensitive);
        };
        if (!file || std::any_of(gone.cbegin(), gone.cend(), inGone))
            continue;
        const YesNoAnswer deleted = file->Delete();
        if (!self)
            return;
        bool done = !deleted.Failed() && deleted.IsYes();
        // An answer lost on its way: the item may be gone all the same. Its folder's listing
        // tells; while that is unknown nothing more is deleted.
        if (deleted.Failed() && deleted.Outcome().MayHaveArrived()) {
            const Held held =
                ReadBack(deleted.Outcome(), file->Path(), FailureMessage::Step::DeleteUnknown, file->Name()->Text());
            if (!self || held == Held::Unknown)
                return;
            done = held == Held::Missing;
            if (done)
                file->MarkDeleted();
        }
        if (done && file->Directory())
            gone.append(file->Path());
        if (!done) {
            FailureMessage::Inform(FailureMessage::Tell(deleted.Outcome(), FailureMessage::Step::Delete, {},
                                                        file->Name()->Text()));
            break;
        }
        EventPump::RefusingInput();
        if (!self)
            return;
    }
    if (Same(generation))
        ReloadListing();
}

void FileBrowserPanel::ActionSaveSelection(bool toDesktop)
{
    const QList<TreeView_NodePtr> selection = m_fileBrowser->GetSelectedNodes();
    if (selection.isEmpty())
        return;
    QString folder;
    if (toDesktop) {
        // The folder the desktop names (XDG_DESKTOP_DIR, else ~/Desktop); a user without one
        // gets it made, and is told when it cannot be.
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QPointer<FileBrowserPanel> self(this);
        const bool made =
            !folder.isEmpty() && DiskWait::Run([folder] { return FolderChanges::MakePath(folder); });
        if (!self || DiskWait::Leaving())
            return;
        if (!made) {
            MessageDialog::Inform(Text("MessageBox_DesktopNotMade") + QStringLiteral("\r\n") +
                                      QDir::toNativeSeparators(folder),
                                  MessageBoxRequest::Icon::Warning);
            return;
        }
    } else {
        QPointer<FileBrowserPanel> self(this);
        folder = FileChooser::Instance().ChooseFolder(FolderOptions());
        if (!self)
            return;
    }
    FilesDownload(NodesToDownload(selection), folder);
}

void FileBrowserPanel::FilesDownload(const QList<FileClassPtr>& list, const QString& folder)
{
    if (list.isEmpty())
        return;
    const QFileInfo target(folder);
    if (folder.isEmpty() || !target.exists() || !target.isDir())
        return;
    QPointer<FileBrowserPanel> self(this);
    // Every folder is read before anything on the disk changes: a save with a folder missing
    // would look complete.
    if (const FileClassPtr unread = FileClass::FirstUnreadFolder(list)) {
        if (!self)
            return;
        QString name = unread->Path();
        const QString root = m_fileBrowser->CurrentFolder() + QLatin1Char('\\');
        if (name.startsWith(root, Qt::CaseInsensitive))
            name = name.mid(root.size());
        FailureMessage::Inform(FailureMessage::Tell(unread->ListingOutcome(),
                                                    FailureMessage::Step::SaveFolderRead, {},
                                                    name.replace(QLatin1Char('\\'), QLatin1Char('/'))));
        return;
    }
    if (!self)
        return;
    QList<FileClassPtr> download;
    QSet<QString> taken; // local files that earlier items of this download go to
    for (const FileClassPtr& item : list) {
        if (item->CheckToDownload(target.absoluteFilePath(), &taken))
            download.append(item);
        item->GetSubFileForDownload(download, &taken);
        EventPump::RefusingInput();
        // Closed while the disk kept a change waiting: the save stops here.
        if (!self || DiskWait::Leaving())
            return;
    }
    if (download.isEmpty())
        return;
    StartTransfer(download, false);
}

void FileBrowserPanel::FilesUpload(const QList<FileClassPtr>& list)
{
    if (list.isEmpty())
        return;
    // After the questions of the checks, before the first file: once, not before each.
    if (!JobTakesFiles(mGeneration))
        return;
    StartTransfer(list, true);
}

void FileBrowserPanel::StartTransfer(const QList<FileClassPtr>& list, bool upload)
{
    // Uploads are added to the tree as they arrive; downloads leave it as it is. The window
    // runs modally and returns when it has closed.
    TransferStarter::Start(list, upload ? m_fileBrowser : nullptr, false,
                           upload ? TransferModule::enumTransferType::Upload
                                  : TransferModule::enumTransferType::Download);
}
