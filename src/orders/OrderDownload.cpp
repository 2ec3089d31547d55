#include "orders/OrderDownload.h"

#include "common/FailureMessage.h"
#include "common/Globals.h"
#include "common/LocalChildPath.h"
#include "common/MessageDialog.h"
#include "common/PathComponent.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/FileClass.h"
#include "model/ModelGlobals.h"
#include "model/ServerFileService.h"
#include "orders/Order.h"
#include "platform/DiskWait.h"
#include "platform/EventPump.h"
#include "platform/FolderChanges.h"
#include "platform/Trash.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QDir>
#include <QFileInfo>

namespace OrderDownload {

namespace {

using Globals::Text;

} // namespace

Prepared Prepare(const OrderPtr& order, const QString& folder)
{
    Prepared prepared;
    const CustomerPtr customer = Globals::Customers()->BaseCustomer();
    const QString ftpLocalPath = customer ? customer->FTPLocalPath()->Text() : QString();
    const QString id = Globals::Customers()->BaseCustomerID();
    if (!order || ftpLocalPath.isEmpty() || folder.isEmpty())
        return prepared;
    const QFileInfo given(folder);
    if (!given.exists() || given.isHidden() || !given.isDir())
        return prepared;

    // The order's name is the user's text: one path part, directly inside the folder.
    const QString name =
        Globals::PathComponent(order->Number()->Text() + QStringLiteral(" - ") + order->Name()->Text());
    const QString target = Globals::LocalChildPath(given.absoluteFilePath(), name);
    if (target.isEmpty())
        return prepared;

    // The server folder first: without it nothing of the user's is touched. File service
    // paths lie below the customer's store, as the file browser names this same folder; the
    // store's own prefix belongs to the download page alone.
    const QString serverFolder = order->SubfolderReady();
    const auto service = ServerFileService::Current();
    if (!service)
        return prepared;
    // No finished folder yet ends the save without a word; a check that failed says why.
    const YesNoAnswer ready = service->FileExists(id, serverFolder);
    if (ready.Failed()) {
        FailureMessage::Inform(FailureMessage::Tell(ready.Outcome(), FailureMessage::Step::DownloadCheck));
        return prepared;
    }
    if (!ready.IsYes())
        return prepared;

    // The whole folder is read before anything on the user's disk changes: a save with a
    // folder missing would look complete.
    bool listed = false;
    const QList<FileClassPtr> entries = FileClass::ShownEntriesOf(serverFolder, &listed);
    QString unread;
    CallOutcome failed;
    if (!listed) {
        unread = name;
        failed = service->LastOutcome();
    } else if (const FileClassPtr folder = FileClass::FirstUnreadFolder(entries)) {
        const QString below = folder->Path().mid(serverFolder.size() + 1);
        unread = name + QLatin1Char('/') + QString(below).replace(QLatin1Char('\\'), QLatin1Char('/'));
        failed = folder->ListingOutcome();
    }
    if (!unread.isEmpty()) {
        FailureMessage::Inform(
            FailureMessage::Tell(failed, FailureMessage::Step::SaveFolderRead, {}, unread));
        return prepared;
    }

    // The changes on the disk run on a file thread: a stalled disk holds up the save, not the
    // windows, and a close leaves it (DiskWait).
    if (Globals::LocalPresent(target)) {
        if (!Globals::ReplaceFileMsgBox(QStringLiteral("Download"),
                                        Text("message_FileExists", "{filename}", name)))
            return prepared;
        const bool trashed = DiskWait::Run(
            [target] { return Trash::Instance().MoveToTrash(target) && !Globals::LocalPresent(target); });
        if (DiskWait::Leaving())
            return prepared;
        if (!trashed) {
            MessageDialog::Inform(Text("message_CanNotMoveToTrash", "{folderName}", name),
                                  MessageBoxRequest::Icon::Warning);
            return prepared;
        }
    }
    if (!DiskWait::Run([target] { return FolderChanges::MakeFolder(target); }))
        return prepared;

    for (const FileClassPtr& entry : entries) {
        if (entry->CheckToDownload(target))
            prepared.items.append(entry);
        entry->GetSubFileForDownload(prepared.items);
        EventPump::RefusingInput();
        // Closed while the disk kept a change waiting: the save stops here.
        if (DiskWait::Leaving())
            return {};
    }
    prepared.run = true;
    return prepared;
}

} // namespace OrderDownload
