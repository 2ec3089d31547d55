#pragma once

#include "common/CallOutcome.h"
#include "common/MessageDialog.h"

#include <QString>
#include <QStringList>

// The one place that turns how a call ended into what the user reads: the cause (the connection,
// an answer that cannot be read, the service's error, its refusal) and what it means at the step
// where it happened, with what the service kept. Every window that tells a failed call uses it.
namespace FailureMessage {

// Where the call failed; each step says what the failure means there.
enum class Step {
    Login,             // the Login call itself (a refusal is told by the red fields: no text)
    LoginCustomers,    // the customer lookups after a correct Login
    OrderChange,       // a changed field of a saved order; fields: those the service took before
    StageAction,       // a finish, proof or cancel whose time was stored, not its user; fields: its caption
    ServerTime,        // the time call before a new order's first save or a release
    CreateOrder,       // a new order's first save
    WizardServerTime,  // the time call of the job wizard's "Fertig"
    NewJobServerTime,  // the time call before a new job's release
    Release,           // the release itself; fields: what the service now keeps of it
    NewJobRelease,     // a new job's release after its upload; fields: what the service now keeps of it
    AfterRelease,      // the steps after a release; fields: the values not saved
    OrderList,         // the job list, which keeps the rows it showed
    CustomerOrderList, // the job list of another customer, which stays empty
    DeliveryChange,    // a new delivery date from the job list
    TemplateOrder,     // the template of a new job
    FolderRead,        // the job's folder
    SaveFolderRead,    // a folder to be saved; name: the folder
    SubfolderRead,     // a folder opened in the tree; name: the folder
    UploadCheck,       // whether an upload's file or folder is on the server; name: the item
    UploadFolder,      // the server folder of an uploaded folder; name: the folder
    NewFolder,         // a new folder in the file browser, its name's check included
    Rename,            // a rename in the file browser, its name's check included; name: the entry
    Delete,            // a delete in the file browser; name: the entry
    DownloadCheck,     // whether a job's finished folder is on the server, before its download
    NewJobFolderCheck, // whether a just-created job's folder is on the server, before its upload
};

// The host as the user knows it: its name, without scheme, port or path.
QString HostName(const QString& address);

struct Told {
    QString text; // ready for display; empty when nothing is to be said
    MessageBoxRequest::Icon icon = MessageBoxRequest::Icon::None;
};

// What the user reads after a call at that step ended so. A call that was done yet gave nothing
// usable is told as the service's refusal.
Told Tell(const CallOutcome& outcome, Step step, const QStringList& fields = {}, const QString& name = {});

// The cause alone, one line, in the table's form (line ends "\r\n" inside); empty for a call
// that was done or refused.
QString Cause(const CallOutcome& outcome);

// Tells it in a message box.
void Inform(const Told& told);

} // namespace FailureMessage
