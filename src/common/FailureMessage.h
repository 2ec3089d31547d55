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
    Login,            // the Login call itself (a refusal is told by the red fields: no text)
    LoginCustomers,   // the customer lookups after a correct Login
    OrderChange,      // a changed field of a saved order; fields: those the service took before
    SaveNotTaken,     // a save of the order page not taken (fields: the values not saved): the input stays
    StageAction,      // a finish, proof or cancel whose time was stored, not its user; fields: its caption
    ServerTime,       // the time call before a new order's first save or a release
    CreateOrder,      // a new order's first save
    WizardServerTime, // the time call of the job wizard's "Fertig"
    NewJobServerTime, // the time call before a new job's release
    Release,          // the release itself; fields: what the service now keeps of it
    // the release's last step may have reached the service and the job could not be read after
    // it: whether the job is released is not known
    ReleaseUnknown,
    NewJobReleaseUnknown, // the same for a new job's release after its upload
    // a change of a job whose last change left open what the service holds, and the read before it
    // failed: nothing was sent
    OrderUnknown,
    // the read of a job right before a change of it failed: nothing was sent
    OrderRead,
    NewJobRelease, // a new job's release after its upload; fields: what the service now keeps of it
    AfterRelease,  // the steps after a release; fields: the values not saved
    // the same whose answer was lost and that could not be read back: whether they were saved is
    // not known, and a later read sends what the service lacks; fields: those values
    AfterReleaseUnknown,
    // what another change (a finish, proof or cancel) still owed, sent by a read, whose answer was lost
    // again; fields: those values
    OwedUnknown,
    OrderList,         // the job list, which keeps the rows it showed
    CustomerOrderList, // the job list of another customer, which stays empty
    DeliveryChange,    // a new delivery date from the job list
    // the same whose answer was lost and whose order could not be read again: whether the date
    // was stored is not known
    DeliveryUnknown,
    TemplateOrder,  // the template of a new job
    FolderRead,     // the job's folder
    SaveFolderRead, // a folder to be saved; name: the folder
    SubfolderRead,  // a folder opened in the tree; name: the folder
    UploadCheck,    // whether an upload's file or folder is on the server; name: the item
    UploadFolder,   // the server folder of an uploaded folder; name: the folder
    NewFolder,      // a new folder in the file browser, its name's check included
    NewFolderRead,  // a new folder's entry, read after it was made; name: the folder
    Rename,         // a rename in the file browser, its name's check included; name: the entry
    Delete,         // a delete in the file browser; name: the entry
    // a change in the file browser whose answer was lost and whose folder could not be read
    // again: whether it was done is not known; name: the new folder, the entry renamed or deleted
    NewFolderUnknown,
    RenameUnknown,
    DeleteUnknown,
    DownloadCheck,     // whether a job's finished folder is on the server, before its download
    NewJobFolderCheck, // whether a just-created job's folder is on the server, before its upload
    NewJobUploadCheck, // whether an item of a just-created job's upload is on the server; name: the item
    // a chosen folder of a just-created job, made on the server; name: the folder
    NewJobUploadFolder,
    // a new order's creation cut off after it was sent, and the service could not be asked
    // whether it holds the order: nothing is sent again until it can
    CreateOrderSent,
    // the same, and the job list could not be read again either
    CreateOrderSentUnlisted,
    // the same, and the job list read again holds the job: it was made, nothing was uploaded
    CreateOrderSentMade,
    VersionCheck,    // whether this build is the current version, at start-up
    MinVersionCheck, // whether this build meets the minimum version, at start-up
};

// The host as the user knows it: its name, without scheme, port or path.
QString HostName(const QString& address);

struct Told {
    QString text; // ready for display; empty when nothing is to be said
    MessageBoxRequest::Icon icon = MessageBoxRequest::Icon::None;

    // Another line after what is told already; the whole then shows with that icon.
    void Add(const QString& line, MessageBoxRequest::Icon lineIcon)
    {
        text = text.isEmpty() ? line : text + QLatin1Char('\n') + line;
        icon = lineIcon;
    }
};

// What the user reads after a call at that step ended so. A call that was done yet gave nothing
// usable is told as the service's refusal.
Told Tell(const CallOutcome& outcome, Step step, const QStringList& fields = {}, const QString& name = {});

// The cause alone, one line, in the table's form (line ends "\r\n" inside); empty for a call
// that was done or refused.
QString Cause(const CallOutcome& outcome);
// "<file>: <cause>" of the record of doubts, its cause in the text language where it is one the
// record names in its own words.
QString RecordDetail(const QString& detail);
// A run that the record stopped after some of its steps went: why, and what the service keeps of
// them (fields): until the job's next read takes them back, or for good (forGood, some of fields:
// they held no value before that could be sent back).
Told TellStoppedAfterSent(const CallOutcome& outcome, const QStringList& fields,
                          const QStringList& forGood = {});
// A seller mail that the record held back after the release: why, and that it is kept and goes once
// at the job's next read.
Told TellMailKept(const CallOutcome& outcome);

// After a change cut off in the middle (OrderChange, StageAction or Release, with the fields the
// service took), the order could not be read again (read: how that read ended; done when the
// service answered with no copy of it). Where the cut-off call's own end leaves open what the
// service holds, the user reads what it kept and that what is shown of the job may not be what
// the service holds; otherwise, as Tell. With no fields (the first call of the change was cut
// off), only a call that may have reached the service leaves it open.
Told TellNotReadAgain(const CallOutcome& outcome, Step step, const QStringList& fields,
                      const CallOutcome& read);

// What was told of a job, and that the job could not be read again afterwards (read: how that
// read ended; done when the service answered with no copy of it): the read's cause, unless the
// same was told already, and that what is shown of the job may not be what the service holds.
Told WithNotReadAgain(const Told& told, const CallOutcome& read);

// A change whose call may have reached the service (change: how it ended), and the read that was
// to tell whether it was done failed too (read: how that read ended): both causes, the second
// where it is another, and the step's words that its outcome is not known.
Told TellUnknown(const CallOutcome& change, Step step, const CallOutcome& read, const QString& name);

// Tells it in a message box.
void Inform(const Told& told);
// The same in a message box that the program opens by itself (see MessageBoxRequest::unasked).
void InformUnasked(const Told& told);

} // namespace FailureMessage
