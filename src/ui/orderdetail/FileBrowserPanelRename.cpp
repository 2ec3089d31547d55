// Renaming an entry in place and uploading files dropped on the tree. Both only for a
// saved new order (panel state 4).
#include "common/AppFlags.h"
#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "common/MessageDialog.h"
#include "common/ServerNameValidator.h"
#include "model/FileClass.h"
#include "orders/Order.h"
#include "platform/EventPump.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/orderdetail/FileBrowserPanel.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

namespace {

constexpr qint64 kNewSaved = 4;
constexpr int kDropDelayMs = 500;

} // namespace

void FileBrowserPanel::fileBrowser_DropObject(const QList<QUrl>& urls)
{
    if (AppFlags::DisableAction())
        return;
    Globals::ActivateMe();
    if (PanelState() != kNewSaved || m_CurrentRootFolder.isEmpty() || mListingFailed)
        return;
    QList<QFileInfo> items;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo item(url.toLocalFile());
        if (item.exists() && !item.isHidden())
            items.append(item);
    }
    // A drop that brings nothing usable leaves an earlier one waiting.
    if (items.isEmpty())
        return;
    mDropFiles = items;
    mDropOrder = m_ParentPanel ? m_ParentPanel->Order() : nullptr;
    m_DropFileStarter->start(kDropDelayMs);
}

void FileBrowserPanel::DropOvertakenByRelease(const QList<QFileInfo>& items)
{
    if (items.isEmpty())
        return;
    QStringList names;
    for (const QFileInfo& item : items)
        names << item.fileName();
    const QString text =
        TextDictionary::ForDisplay(Globals::TextItems()
                                       .GetText(QStringLiteral("MessageBox_DropNotUploaded"))
                                       .replace(QLatin1String("{files}"), names.join(QLatin1Char('\n'))));
    // Not inside the release's own steps.
    EventPump::OutsideWaits(this, [text] { MessageDialog::Inform(text, MessageBoxRequest::Icon::Warning); });
}

void FileBrowserPanel::DropFileStarter_Action()
{
    if (mDropFiles.isEmpty())
        return;
    if (AppFlags::DisableAction()) {
        // Another action runs: the dropped items wait for it.
        m_DropFileStarter->start(kDropDelayMs);
        return;
    }
    const QList<QFileInfo> items = std::exchange(mDropFiles, {});
    const QString root = m_CurrentRootFolder;
    if (PanelState() != kNewSaved || root.isEmpty() ||
        root.left(4).compare(QLatin1String("NEW\\"), Qt::CaseInsensitive) != 0)
        return;
    // A release made before the upload could begin has counted and listed the folder: the
    // order in production takes no more files.
    const OrderPtr order = m_ParentPanel ? m_ParentPanel->Order() : nullptr;
    if (!order || order->Status().compare(QLatin1String("NEW"), Qt::CaseInsensitive) != 0) {
        DropOvertakenByRelease(items);
        return;
    }
    ScopedFlag busy(AppFlags::DisableAction());
    const quint64 generation = mGeneration;
    QPointer<FileBrowserPanel> self(this);
    QList<FileClassPtr> list;
    FileClassPtr parent;
    QString target;
    if (!AddTarget(m_fileBrowser->GetSelectedNodes(), parent, target))
        return;
    // A folder's check makes it on the server: the job is read before.
    if (HoldsFolder(items) && !JobTakesFiles(generation))
        return;
    AddLocalItems(items, parent, target, list);
    if (!self || !Same(generation))
        return;
    if (!ReloadListing())
        return;
    FilesUpload(list);
    if (self && Same(generation) && !m_CurrentRootFolder.isEmpty())
        m_fileBrowser->setEnabled(true);
}

void FileBrowserPanel::fileBrowser_DoubleClick()
{
    if (AppFlags::DisableAction() || m_RenameEditor || mListingFailed)
        return;
    const QList<TreeView_NodePtr> selection = m_fileBrowser->GetSelectedNodes();
    if (PanelState() != kNewSaved || selection.size() != 1)
        return;
    const FileClassPtr file = selection.first()->FileClass();
    // A folder whose listing failed: the paths below it are unknown.
    if (!file || file->ReadOnly() || (file->Directory() && file->ListingFailed()))
        return;
    StartRename(selection.first());
}

void FileBrowserPanel::StartRename(const TreeView_NodePtr& node)
{
    ActionsSet(false, false, false, false);
    mRenameBusy.emplace(AppFlags::DisableAction(), true);
    mRenameNode = node;
    mRenameGeneration = mGeneration;
    m_RenameEditor = new QLineEdit(m_fileBrowser->viewport());
    m_RenameEditor->setObjectName(QStringLiteral("RenameEditor"));
    m_RenameEditor->setFont(m_fileBrowser->font());
    m_RenameEditor->setGeometry(m_fileBrowser->NameCellRect(node));
    m_RenameEditor->setText(node->FileClass()->Name()->Text());
    m_RenameEditor->selectAll();
    m_RenameEditor->installEventFilter(this);
    m_RenameEditor->show();
    m_RenameEditor->setFocus(Qt::OtherFocusReason);
}

bool FileBrowserPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_RenameEditor || !m_RenameEditor)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EndRename(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndRename(false);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the field ends the edit without a commit.
        QTimer::singleShot(0, this, [this, editor = QPointer<QLineEdit>(m_RenameEditor)] {
            if (editor && editor == m_RenameEditor)
                EndRename(false);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void FileBrowserPanel::EndRename(bool commit)
{
    if (!m_RenameEditor)
        return;
    QLineEdit* editor = m_RenameEditor;
    m_RenameEditor = nullptr;
    const QString typed = editor->text();
    editor->removeEventFilter(this);
    // A rename ended from its field leaves the focus on the tree, where it began.
    const bool typing = editor->hasFocus();
    if (typing)
        m_fileBrowser->setFocus(Qt::OtherFocusReason);
    editor->hide();
    editor->deleteLater();
    QPointer<FileBrowserPanel> self(this);
    if (commit)
        fileBrowser_CellAction(typed);
    else
        ApplySelection();
    if (!self)
        return;
    // The reload after a rename disables the tree for a moment, which takes its focus away.
    if (typing && m_fileBrowser->isEnabled() && m_fileBrowser->isVisible())
        m_fileBrowser->setFocus(Qt::OtherFocusReason);
    mRenameNode.reset();
    mRenameBusy.reset();
}

void FileBrowserPanel::fileBrowser_CellAction(const QString& typed)
{
    const FileClassPtr file = mRenameNode ? mRenameNode->FileClass() : nullptr;
    if (!file) {
        ApplySelection();
        return;
    }
    const QString oldName = file->Name()->Text();
    const ServerNameValidator::Result name = ServerNameValidator::Check(typed);
    // Nothing typed, or the name as it was: no service call, no reload.
    if (Globals::RemoveForbiddenCharsOfFileSystem(typed).isEmpty() ||
        (name.accepted && name.name.compare(oldName, Qt::CaseInsensitive) == 0)) {
        ApplySelection();
        return;
    }
    const QString path = file->StrPath();
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    const QString newPath = path.left(cut + 1) + name.name;
    if (!name.accepted || !file->CanRenameTo(name.name, newPath)) {
        MessageDialog::Inform(Globals::TextItems().GetText(QStringLiteral("message_CanNotRename")));
        ApplySelection();
        return;
    }
    const auto service = WebServices::FileTransferService();
    if (!service) {
        ApplySelection();
        return;
    }
    const QString id = CustomerID();
    QPointer<FileBrowserPanel> self(this);
    // The name is committed: the job as the service holds it now decides.
    if (!JobTakesFiles(mRenameGeneration)) {
        if (self && Same(mRenameGeneration))
            ApplySelection();
        return;
    }
    const YesNoAnswer taken = service->FileExists(id, newPath);
    if (!self)
        return;
    // A name whose check failed is not known to be free: nothing is renamed on a guess.
    if (taken.Failed()) {
        FailureMessage::Inform(
            FailureMessage::Tell(taken.Outcome(), FailureMessage::Step::Rename, {}, oldName));
        if (self)
            ApplySelection();
        return;
    }
    if (taken.IsYes()) {
        MessageBoxRequest request;
        request.icon = MessageBoxRequest::Icon::Warning;
        request.text = QStringLiteral("Der Name \"") + name.name +
                       QStringLiteral("\" wird bereits verwendet. Bitte wählen Sie einen anderen Namen.");
        MessageDialog::Instance().Show(request);
        if (self)
            ApplySelection();
        return;
    }
    const YesNoAnswer renamed = service->Rename(id, path, name.name);
    if (!self)
        return;
    bool ok = !renamed.Failed() && renamed.IsYes();
    // An answer lost on its way: the entry may have its new name all the same. Its folder's
    // listing tells.
    if (renamed.Failed() && renamed.Outcome().MayHaveArrived()) {
        const Held held = ReadBack(renamed.Outcome(), newPath, FailureMessage::Step::RenameUnknown, oldName);
        if (!self || held == Held::Unknown)
            return;
        ok = held == Held::There;
    }
    if (!ok)
        FailureMessage::Inform(
            FailureMessage::Tell(renamed.Outcome(), FailureMessage::Step::Rename, {}, oldName));
    if (!self)
        return;
    if (ok) {
        file->Name()->SetValue(name.name);
        file->UpdatePath(newPath);
    }
    // The tree shows the server's state; an order shown meanwhile keeps its own tree.
    if (!Same(mRenameGeneration)) {
        ApplySelection();
        return;
    }
    ReloadListing();
    // The reload sorts the rows anew and selects none: the renamed entry stays the one that
    // the next key or button acts on.
    if (self && Same(mRenameGeneration))
        SelectEntry(ok ? newPath : path);
}

void FileBrowserPanel::SelectEntry(const QString& path)
{
    TreeView_NodePtr node = m_fileBrowser->GetNodeByFilePath(path);
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    const QString folder = path.left(cut);
    if (!node && cut > 0 && folder.compare(m_CurrentRootFolder, Qt::CaseInsensitive) != 0) {
        // An entry inside a folder: the reload closed the folders, they open down to it.
        const quint64 generation = mGeneration;
        QPointer<FileBrowserPanel> self(this);
        if (!OpenFolderPath(folder) || !self || !Same(generation))
            return;
        node = m_fileBrowser->GetNodeByFilePath(path);
    }
    if (!node)
        return;
    m_fileBrowser->ScrollToNode(node);
    m_fileBrowser->SelectNode(node);
}
