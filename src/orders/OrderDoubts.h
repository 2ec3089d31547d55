#pragma once

#include "common/CallOutcome.h"
#include "common/FailureMessage.h"
#include "common/LookupAnswer.h"
#include "model/ModelTypes.h"
#include "orders/SellerMail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Order;
class OrderLookup;
class OrderUpdates;

// The changes of orders that may have reached the order service without an answer saying so,
// kept by the order's ID in the profile's record (OrderDoubtsFile), apart from every page, list and
// wizard that shows the order (they are replaced by a reload, a search, another customer), and shared
// by every program that runs on the profile: what was sent, what the change still owes once the
// service is seen to hold it, and since when.
//
// Every change of an order asks here before it sends anything (BeforeChange): an open doubt is
// settled by a read first, and nothing that could act twice goes out while that read fails. Then
// its whole plan is written here before its first call (Begin), each call marked on its way
// (OnItsWay), so that a run broken off by the program's end or a kill is settled as any doubt is,
// by the plan's commit point. Every
// read of the order service that shows an order settles its doubt (Seen): where the service holds
// the change, what it still owes is done once; where it does not, nothing is sent and the order
// shows as the service holds it. A settlement claims its doubts in the record first, so that only
// one program settles each; each owed part leaves the record as it is done, and the doubt leaves
// it once nothing is owed.
namespace OrderDoubts {

namespace Internal {
struct OwnPlans;
}

// What this program knows of its own plans beside the record (the plans it runs or settles now, what
// its reads settled, what it left unknown): one object that the application owns and installs
// (UsePlans) before the first login; a logout empties it (Reset).
class ProgramPlans {
  public:
    ProgramPlans();
    ~ProgramPlans();
    ProgramPlans(const ProgramPlans&) = delete;
    ProgramPlans& operator=(const ProgramPlans&) = delete;
    Internal::OwnPlans& Own() { return *mOwn; }

  private:
    std::unique_ptr<Internal::OwnPlans> mOwn;
};
// The program's plans from now on (nothing: none; every change and read of an order then is a
// programming error).
void UsePlans(ProgramPlans* plans);

// One property sent to the service (UpdateOrder's name and value), with the value it replaces
// where that is known and has a form the service takes (empty: none; nothing is sent back).
struct Update {
    QString name;
    QString value;
    QString before = {};
    bool operator==(const Update&) const = default;
};

enum class Kind {
    Creation,    // a new order sent to be made: held when the service lists it
    Release,     // a release: owes the steps after it and the seller mail
    StageAction, // a finish, proof or cancel: owes its user when only its time was sent
    Update,      // a field sent on its own (an edit, a delivery date, a step after a release)
    // A wizard's new job, made, while its images go up: a run broken off then leaves it made and not
    // released; nothing of it is sent again, and the user is told how far it came.
    NewJob,
};

// What the user asks of an order once its open change is settled.
// Files: a change of the job's server folder (an upload, a deletion, a new folder, a rename).
enum class Action { Release, Edit, Cancel, Finish, Proof, DeliveryDate, Files };

struct Doubt {
    Kind kind = Kind::Release;
    QString orderID;
    QString customerID; // whose whole job list shows the order
    // The change is held when the service holds each of these values.
    QList<Update> decisive;
    // Sent once the change is held, each unless the service holds it already.
    QList<Update> owed;
    std::optional<SellerMail::Letter> mail; // sent once, after the owed updates
    QDateTime since;
    // As the record keeps it: the entry's own ID (several changes of one order are kept apart),
    // whether a read showed the change held (only what it owes is left), and the mark of the
    // program that settles it now.
    QString entry;
    bool held = false;
    QString claim;
    // The mark of the program that sent the owed mail: set before the mail goes and taken out with
    // the mail once its answer is known. A mail on its way from a program that ended counts as one
    // whose answer was lost: it is not sent again.
    QString mailSending;

    // A plan, written before its first call: the calls ahead of its commit point (a release's steps
    // before its releasing user), in order, each with the value it replaces. Where a read shows the
    // service without the commit point, the values of these that it holds are sent back.
    QList<Update> ahead;
    // An edit's fields after the one in decisive, not sent yet: each field is its own commit point,
    // and a field the plan had not sent is never sent later.
    QList<Update> unsent;
    // The user never saw the end of the plan (the program ended or was killed during it): its
    // settlement tells what became of it, naming the job, once.
    bool untold = false;
    // A new job's images: how many go up, and how many of them arrived.
    int images = 0;
    int imagesDone = 0;
};

// How a doubt was settled, and what was done of what it owed.
struct Settlement {
    enum class End {
        Unknown, // the read failed: the doubt stays and nothing was sent
        NotHeld, // the service does not hold the change: nothing was sent
        Held,    // the service holds it: what it owed was sent
    };
    End end = End::NotHeld;
    Kind kind = Kind::Release;
    OrderPtr copy;                   // the service's copy of the order; null for a creation it does not hold
    CallOutcome read;                // how the read ended; its failure for Unknown
    QStringList fields;              // names of the fields the change sent or owed
    QStringList sent;                // names of the owed updates saved now
    QStringList refused;             // names of the owed updates that were not saved
    QStringList open;                // names of the owed updates whose end is not known again (kept)
    CallOutcome cause;               // how the first of them failed
    std::optional<CallOutcome> mail; // how the owed mail's call ended, when one was sent
    bool mailOwed = false;           // the service refused the owed mail: it stays owed
    std::optional<Update> stageTime; // a stage action's time, when its user was owed
    // Why the owed mail waits though the service would take it: the record could not mark it on
    // its way (it goes only once it can).
    CallOutcome mailHeldBack;
    // A program that ended sent the owed mail before its answer came: whether it went out is not known.
    bool mailLeftOnItsWay = false;
    // The settled change was a plan whose end its user never saw (the program ended during it): the
    // words say what became of it, naming the job.
    bool untold = false;
    // Not held: names of the values the plan sent ahead of its commit point that the service keeps
    // (they could not be sent back).
    QStringList kept;
    // An edit's fields that the plan had not sent (never sent later).
    QList<Update> unsent;
    QString name; // the job's name where no copy names it (a new job the service did not make)
    // Another change of the job moved it on (released, cancelled, finished elsewhere): nothing of the
    // plan was sent, and these words (a text key) say what the service holds now.
    const char* movedOn = nullptr;
    // Held: steps owed whose fields another change has set meanwhile (not sent).
    QStringList changedElsewhere;
    // A new job whose upload was broken off: how many images its folder holds (-1: the folder could not
    // be read), of how many.
    int images = 0;
    int imagesDone = 0;

    bool Held() const { return end == End::Held; }
    bool Unknown() const { return end == End::Unknown; }
    // What the user reads of what the settled change owed: empty when all of it went through.
    FailureMessage::Told Told() const;
};

// Keeps a doubt, beside what the record holds of the same order already.
void Add(Doubt doubt);
// Whether a change of the order is open.
bool Open(const QString& orderID);
// Whether the record can keep a change of an order now: nothing, or the held-back outcome (another
// program holds the record, it cannot be written) of a call that must then not be sent.
// call names the call about to leave (UpdateOrder's property, "CreateOrder", "SendMail") and orderID
// its order ("" where the call does not name one, the seller mail): the plan's mark of that very
// call on its way was its write, and no other write is needed.
std::optional<CallOutcome> Keepable(const QString& orderID, const QString& call);
// Forgets which user's doubts are kept and what this program settles (a logout, tests: a new
// program); the file stays as it is.
void Reset();
// After a login: from now on the doubts of that user with that service are the profile's record,
// so that the reads settle what an earlier run or another program left open. A file that cannot
// be read is set aside, and one that cannot be written keeps the doubts of this run in memory
// only; the user is told once.
void Resume(const QString& service, const QString& user);

// Asks the service what it holds of the order's open doubt and settles it: a new order by its
// customer's whole job list (the order asked for by its ID only where the list cannot be read), any
// other change by the order read by its ID. Unknown, with the doubt kept, where that fails. A new
// order whose doubt a read has settled already gets that read's settlement, once.
Settlement Settle(const QString& orderID);

// Before a change of the order: nothing when no change of it is open; otherwise the settlement,
// with the order's fields of its own changes showing what the service holds afterwards (what was
// owed included). Unknown, with nothing sent or changed, when the read fails.
std::optional<Settlement> BeforeChange(Order& order);

// Whether the order, in the state it is in, takes the action: the rules that enable the order
// page's and the job list's buttons.
bool Allows(const Order& order, Action action);
// Whether the order's state shows the action itself done (a release, a cancel, a finish, a proof).
bool Shows(const Order& order, Action action);

// Before an action of the user on the order: an open change of it is settled first, and the action
// is decided again from the state read.
struct Decision {
    std::optional<Settlement> settled; // nothing when no change of the order was open
    bool go = true;                    // the action may be sent
    bool done = false;                 // the service holds the action done already: nothing is sent
    bool notRead = false;              // no change was open and the order could not be read: nothing is sent
    bool shown = false;                // the order shows what the service holds now (read here)
    // What the user reads: that the order could not be read, that the state read no longer takes
    // the action (and what the settlement sent), or what the settled change owed and could not do.
    FailureMessage::Told told;
    bool Unknown() const { return notRead || (settled && settled->Unknown()); }
};
// Every action reads the order first (one read: the settling one, or its own), the order takes what
// the service holds, and the state read decides. sending: the fields a save would send; one that
// another change set since the order was read holds the save back.
Decision BeforeAction(Order& order, Action action, const QStringList& sending = {});

// A read of the order service showed these orders: customerID's whole job list (whole) or a
// narrower read (a search, one order by its ID). Settles the doubt of each order shown, and a new
// order of that customer that a whole list lacks as not made. What a settled change owed is sent;
// where any of it fails, the user is told once the current wait has ended.
void Seen(const QList<OrderPtr>& orders, const QString& customerID, bool whole);

// Sends updates of order in turn: each one that the held copy (when given) shows as held already
// is skipped; the order takes the value of each one saved. A failed update that may have reached
// the service is read back once at the end: a value the service holds was saved.
struct Sent {
    QStringList saved;                          // names of the updates sent now and saved, in order
    QStringList refused;                        // names of the updates not saved, in order
    QStringList open;                           // names of those that may have been saved (not read back)
    QList<Update> owed;                         // those, with their values, in order
    CallOutcome cause;                          // how the first of them failed
    std::optional<LookupAnswer<OrderPtr>> read; // the read back, when one was made
};
// A stage's user ("…By") goes only right after its time: where the time is not saved, its user is not
// sent in that run and shares the time's end (owed with it, or refused with it). done is told of each
// update that needs nothing more (saved, held already, or refused), as soon as it is known. onWay is
// asked before each call leaves (the plan marks it): a held-back outcome keeps the call from going
// (it stays owed).
Sent SendUpdates(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Update>& updates,
                 const Order* held, const std::function<void(const Update&)>& done,
                 const std::function<std::optional<CallOutcome>(const Update&)>& onWay);

// Whether the copy holds the value sent.
bool Holds(const Order& copy, const Update& update);

// A change's plan, written whole to the record before its first call (the order, the kind, each
// call in order with its value and the value it replaces, the seller mail), claimed by this program
// while it runs. Each call is marked on its way before it leaves; the answers since the last mark
// are written with the next mark. The commit point (decisive) decides at a settlement whether the
// change took place: held, what follows it is sent once; not held, the calls ahead of it that the
// service holds are sent back. A plan that the record cannot keep is not started.
struct Begun {
    QString entry;        // the plan's entry; empty when the record could not keep it
    CallOutcome heldBack; // then why: nothing of the change may be sent
    bool Kept() const { return !entry.isEmpty(); }
};
Begun Begin(Doubt plan);
// Marks the call named on its way in the plan, with what alter changes of it (the answers since the
// last mark), before it leaves. The held-back outcome when the record could not keep the mark: the
// call is not sent, and the plan stays as it was for the next read.
std::optional<CallOutcome> OnItsWay(const QString& entry, const QString& call,
                                    const std::function<void(Doubt&)>& alter = {});
// The plan's run has ended. told: the user is told now what became of it. alter shapes what is
// left of it for the next read; false: nothing is left and the plan leaves the record.
void Ended(const QString& entry, bool told, const std::function<bool(Doubt&)>& alter);

// What a plan owes after its commit point, sent in order, each call marked on its way, then the
// seller mail (marked on its way before it goes); run by a release's first run and by every
// settlement alike. held: the service's copy, whose values need not be sent again.
struct OwedRun {
    Sent sent;
    std::optional<CallOutcome> mail; // how the mail's call ended, when one went (or was left on its way)
    bool mailOwed = false;           // the mail has not gone out: it stays owed
    bool mailLeftOnItsWay = false;   // a program that ended sent it before its answer came
    CallOutcome mailHeldBack;        // why the mail waits though the service would take it
    bool brokenOff = false;          // the end (or the record) stopped a call: the rest stays planned
};
OwedRun RunOwed(const QString& entry, Order& order, const Doubt& plan, const Order* held, bool told);

// Sends a plan's calls up to and with its commit point (ahead, then decisive), in order, each marked
// on its way before it leaves; run by a release and a finish, proof or cancel alike. A call whose
// answer was lost is decided by the order read again: a value the service holds was taken. A call
// refused before the commit point leaves the service as it was: what it took of the plan is sent
// back (Undo). A lost answer that cannot be read back leaves the plan in the record for the next
// read (unknown); the end or the record stopping a call leaves it too (brokenOff). The plan's end is
// written here except where it is committed: RunOwed follows then.
struct CommitRun {
    bool committed = false; // the service holds the commit point: what follows it is owed
    bool unknown = false;   // a lost answer could not be read back
    bool brokenOff = false; // the end or the record held a call back
    QString failed;         // the call that failed (empty: none)
    CallOutcome cause;      // how it failed
    QStringList taken;      // names of the calls the service took, in order
    QStringList kept;       // not committed: names of the values the service keeps (in step order)
    // The read after the last call, when one was made: what the service holds.
    std::optional<LookupAnswer<OrderPtr>> read;
    // A lost answer's read showed the job moved on by another change (released, cancelled, finished
    // elsewhere): the key of the words that say so; nothing was sent back.
    const char* movedOn = nullptr;
};
CommitRun RunToCommit(const QString& entry, OrderUpdates& service, OrderLookup& lookup, Order& order,
                      const Doubt& plan);

// An edit's fields (a save's, a new delivery date), each its own commit point, sent in order through
// the same marks; the run stops at the first that fails. A field whose answer was lost is decided by
// the order read again: one the service holds as sent was taken, and the run goes on.
struct FieldsRun {
    QStringList taken;     // names of the fields taken, in order
    qsizetype failed = -1; // index of the field that failed (-1: none)
    CallOutcome cause;     // how it failed
    // The read after its lost answer, when one was made: what the service holds.
    std::optional<LookupAnswer<OrderPtr>> read;
};
FieldsRun RunFields(const QString& entry, const Order& order, const QList<Update>& fields);

// A new job's plan (Kind::Creation) and its one call (CreateOrder), marked on its way: create makes
// the call and gives the job's number (less than 1: none), outcome how it ended. A plan the record
// cannot keep sends nothing (number 0, outcome held back). Made, or not made for sure, the plan
// ends; a lost answer keeps it for the read that shows whether the service made the job. forUpload:
// a wizard's job, made: the plan goes on with its upload (UploadsBegin).
struct CreationRun {
    int number = 0;
    CallOutcome outcome;
};
CreationRun RunCreation(const Doubt& plan, const std::function<int()>& create,
                        const std::function<CallOutcome()>& outcome, bool forUpload);

// Sends back, newest first, the values of the plan's calls that the service took (taken), each
// marked on its way: a value the call did not change needs nothing, and one with no value before
// has no form the service takes. Gives the names of those the service keeps.
struct Undone {
    QStringList kept;     // names of the values the service keeps
    bool stopped = false; // the end (or the record) held a send-back back: the plan waits for the next read
};
Undone Undo(const QString& entry, const QString& orderID, const QList<Update>& taken);

// An edit's plan (the fields of a Speichern, a new delivery date): its fields in order, each its own
// commit point. A field marked on its way is the plan's decisive one; the fields after it are its
// unsent ones, told as not saved where the run breaks off, and never sent later.
Begun BeginEdit(const Order& order, const QList<Update>& fields);
std::optional<CallOutcome> FieldOnItsWay(const QString& entry, const QList<Update>& fields, qsizetype i);
// A wizard's new job was made and its images go up: its plan stays in the record, claimed by this
// program, until the upload has ended (UploadsEnded); how many go up is known once the upload's list
// is built (ImagesToUpload), and each image that arrives is counted (ImageArrived). A program ended
// or killed meanwhile leaves it for the next start to tell.
void UploadsBegin(const QString& entry);
void ImagesToUpload(const QString& orderID, int images);
void ImageArrived(const QString& orderID);
// The upload has ended and the user is told (told), or a release's plan takes over: the new job's
// plan leaves the record. Not told (the program ends): it stays for the next start.
void UploadsEnded(const QString& orderID, bool told);
// The wizard's release of the job whose upload this program ran: the release's plan (as Begin takes
// it) takes the place of the job's plan in its entry, in one write before the release's first call,
// so that the job is one plan from its making to its release. Where no upload of the job runs, Begin.
Begun ContinueAfterUploads(Doubt plan);

// The edit's run has ended and the user is told: open is the field whose answer was lost and that
// could not be read back (kept until a read shows it); nothing left without one.
void EndEdit(const QString& entry, const std::optional<Update>& open, bool told = true);

} // namespace OrderDoubts
