#pragma once

#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// What the plan's record, its runner, the recovery and the words share inside the order doubts:
// this program's knowledge of its own plans and the record's transactions.
namespace OrderDoubts::Internal {

// What this program knows of its own plans beside the record, in one place: a logout (Reset) and
// the next user's login (Resume) forget it.
struct OwnPlans {
    // How the doubts of new orders that a read settled ended, until the sending that left them
    // open asks (Settle).
    QHash<QString, Settlement> settledCreations;
    // The entries of the record that this program runs or settles now: a read meanwhile (the
    // settling read's own, a timer's) leaves them to it.
    QSet<QString> settling;
    // The changes this program left unknown, by order, until its own read of the order has shown
    // what the service holds: another program may settle them in the record meanwhile, and the
    // pages and rows of this program still show the order as it was before the change.
    QHash<QString, QList<Doubt>> leftUnknown;
    // The call a plan marked on its way just now (its order's key and its name): that call needs no
    // probe of its own. Any other call's probe forgets it.
    std::optional<std::pair<QString, QString>> marked;
    // The plans whose end this program told its user, also where the record could not take that
    // (it was held): their settlement never tells them again as unseen.
    QSet<QString> told;
    // The new jobs whose images this program uploads now: their plans' entries, by order.
    QHash<QString, QString> uploading;
    // The record itself while it is no file (before a login opens one): this program's only.
    QList<Doubt> inMemory;
};
OwnPlans& Own();
// Whether the program's plans are installed (Own() may be asked).
bool HasPlans();

QString KeyOf(const QString& orderID);
// Whether the service's copy holds the change as this plan made it: a new order made, any other
// with its decisive values (or seen held by an earlier read). A release is told apart from another
// release of the same job by the same user (another workstation, another program) by its own time.
// The one decision of the first run's read after a lost answer and of every settlement.
bool HeldIn(const Doubt& doubt, const OrderPtr& copy);
// Where the job as the service holds it no longer is where the plan left it (another change of it,
// elsewhere: a release, a cancel, a finish), the key of the words that say what it holds now;
// nullptr where the plan may still go on (or be undone) by the rules that draw the buttons.
const char* MovedOn(const Doubt& doubt, const Order& copy, bool held);
// The outcome of a call not sent because the record could not keep it.
CallOutcome NotKept(const OrderDoubtsFile::Record& record);

// Tells what a settlement that no change asked for left undone, once the current wait has ended.
void TellLater(const FailureMessage::Told& told);
// What a settlement that no change asked for tells: told apart from the page the user looks at, so
// the job is named.
FailureMessage::Told NamingTheJob(const Settlement& settlement);

// Every change of the record goes through here.
// probe: the transaction writes to the record also where nothing of the entries changes, so that it
// shows whether the record can be written now.
OrderDoubtsFile::Record Keep(const std::function<bool(QList<Doubt>&)>& change, bool probe = false);
// Changes one entry of the record: alter returns false to take the entry out.
OrderDoubtsFile::Record Alter(const QString& entry, const std::function<bool(Doubt&)>& alter,
                              bool probe = false);
// The settlement of a claimed entry has ended: what is left of it waits for the next read; an entry
// with nothing left leaves the record.
void LetGo(const QString& entry);
void Drop(const QString& entry);

struct Claimed {
    bool read = false;   // the record was read
    bool busy = false;   // a running program settles some of the doubts picked
    QList<Doubt> doubts; // the doubts claimed, oldest first
    // The claim could not be kept (the record is held or cannot be written): nothing is settled.
    std::optional<CallOutcome> notKept;
};
// Claims, in the record, the doubts that pick chooses and that no running program settles now: from
// here on they are this program's to settle. A claim of a program that ended (killed, crashed) is
// taken over; so is one of this program's own that no settlement of it holds any longer.
Claimed Claim(const std::function<bool(const Doubt&)>& pick);

// The words of a stop after a settling read: why (key), what the read sent, and what the settled
// change still owes.
FailureMessage::Told Stopped(const char* key, const Settlement& settled);
// What the settling read sent of what was owed: "nothing", or only that.
QString WhatWasSent(const Settlement& settled);
// The words that the state read shows the action done already (%1 the job's number, %2 its name).
const char* AlreadyKey(Action action);
// Why the state read no longer takes the action.
const char* NoLongerKey(const Order& order, const QString& status, Action action);
// The words of key (%1 the job's number, %2 its name) naming the job.
QString JobWords(const char* key, const Order& order);
// Nothing was sent: the fields a change would send were changed elsewhere since the job was read.
FailureMessage::Told ChangedElsewhereWords(const QStringList& fields);
// What the user reads of the record itself (key's words with its detail).
FailureMessage::Told RecordNoticeWords(const char* key, const QString& detail);

} // namespace OrderDoubts::Internal
