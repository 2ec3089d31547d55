#include "orders/OrderDoubts.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/JobListRules.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "orders/ReleaseSequence.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace OrderDoubts {

namespace {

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
};

OwnPlans& Own()
{
    static OwnPlans own;
    return own;
}

CallOutcome::HeldBack HeldBackOf(OrderDoubtsFile::Failure failure)
{
    return failure == OrderDoubtsFile::Failure::Busy ? CallOutcome::HeldBack::RecordBusy
                                                     : CallOutcome::HeldBack::RecordNotWritable;
}

// The outcome of a call not sent because the record could not keep it.
CallOutcome NotKept(const OrderDoubtsFile::Record& record)
{
    return CallOutcome::HeldBackBy(HeldBackOf(record.failure), record.detail);
}

QString KeyOf(const QString& orderID)
{
    return orderID.trimmed().toLower();
}

// Tells what a settlement that no change asked for left undone, once the current wait has ended.
void TellLater(const FailureMessage::Told& told)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (told.text.isEmpty() || !app)
        return;
    QTimer::singleShot(
        0, app, [app, told] { EventPump::OutsideWaits(app, [told] { FailureMessage::Inform(told); }); });
}

// What a settlement that no change asked for tells: told apart from the page the user looks at, so
// the job is named.
FailureMessage::Told NamingTheJob(const Settlement& settlement)
{
    FailureMessage::Told told = settlement.Told();
    const OrderPtr& copy = settlement.copy;
    if (told.text.isEmpty() || !copy || told.text.contains(copy->Name()->Text()))
        return told;
    told.text = TextDictionary::ForDisplay(Globals::Text("MessageBox_PlanJob"))
                    .arg(copy->Number()->Text(), copy->Name()->Text()) +
                QLatin1Char('\n') + told.text;
    return told;
}

// What the user is told of the record itself, once a run, after the current wait.
void Notify(OrderDoubtsFile::Notice notice, const QString& detail)
{
    const char* key = nullptr;
    switch (notice) {
    case OrderDoubtsFile::Notice::None:
        return;
    case OrderDoubtsFile::Notice::SetAside:
        key = "MessageBox_DoubtsNotRead";
        break;
    case OrderDoubtsFile::Notice::LeftAsItIs:
        key = "MessageBox_DoubtsNotMoved";
        break;
    case OrderDoubtsFile::Notice::NotWritten:
        key = "MessageBox_DoubtsNotWritten";
        break;
    }
    // In the language of the customer the login chose.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(0, app, [app, key, detail] {
        EventPump::OutsideWaits(app, [key, detail] {
            FailureMessage::Inform(
                {TextDictionary::ForDisplay(Globals::Text(key)).replace(QLatin1String("{detail}"), detail),
                 MessageBoxRequest::Icon::Warning});
        });
    });
}

// Every change of the record goes through here. The change runs on the record's file thread, so
// it takes copies of what it needs, never references.
OrderDoubtsFile::Record Keep(const std::function<bool(QList<Doubt>&)>& change)
{
    OrderDoubtsFile::Record record = OrderDoubtsFile::Change(change);
    Notify(record.notice, record.detail);
    return record;
}

// Changes one entry of the record: alter returns false to take the entry out.
OrderDoubtsFile::Record Alter(const QString& entry, const std::function<bool(Doubt&)>& alter)
{
    return Keep([entry, alter](QList<Doubt>& doubts) {
        for (qsizetype i = 0; i < doubts.size(); ++i) {
            if (doubts[i].entry != entry)
                continue;
            if (!alter(doubts[i]))
                doubts.removeAt(i);
            return true;
        }
        return false;
    });
}

// The settlement of a claimed entry has ended: what is left of it waits for the next read; an entry
// with nothing left leaves the record.
void LetGo(const QString& entry)
{
    Alter(entry, [](Doubt& doubt) {
        doubt.claim.clear();
        return !doubt.held || !doubt.owed.isEmpty() || doubt.mail.has_value();
    });
    Own().settling.remove(entry);
}

void Drop(const QString& entry)
{
    Alter(entry, [](Doubt&) { return false; });
    Own().settling.remove(entry);
}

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
Claimed Claim(const std::function<bool(const Doubt&)>& pick)
{
    const QString mark = OrderDoubtsFile::Mark();
    const QSet<QString> settling = Own().settling;
    // Most reads find nothing to settle: looking does not wait for another program's change.
    const OrderDoubtsFile::Record looked = OrderDoubtsFile::Read();
    Notify(looked.notice, looked.detail);
    if (looked.read && std::none_of(looked.doubts.cbegin(), looked.doubts.cend(), pick)) {
        Claimed none;
        none.read = true;
        return none;
    }
    auto claimed = std::make_shared<Claimed>();
    const OrderDoubtsFile::Record record = Keep([mark, settling, pick, claimed](QList<Doubt>& doubts) {
        bool changed = false;
        claimed->busy = false;
        claimed->doubts.clear();
        for (Doubt& doubt : doubts) {
            if (!pick(doubt))
                continue;
            const bool free =
                doubt.claim.isEmpty() ||
                (doubt.claim == mark ? !settling.contains(doubt.entry) : !OrderDoubtsFile::Runs(doubt.claim));
            if (!free) {
                claimed->busy = true;
                continue;
            }
            doubt.claim = mark;
            claimed->doubts.append(doubt);
            // A mail that a program that ended sent before its answer came counts as sent: it is
            // taken out here, with the claim, and the settlement tells it as one whose answer was lost.
            if (doubt.mail && !doubt.mailSending.isEmpty()) {
                doubt.mail.reset();
                doubt.mailSending.clear();
            }
            changed = true;
        }
        return changed;
    });
    Claimed out;
    out.read = record.read;
    if (!record.read) {
        out.notKept = CallOutcome::HeldBackBy(CallOutcome::HeldBack::RecordNotReadable, record.detail);
        return out;
    }
    if (!record.written) {
        out.notKept = NotKept(record);
        out.busy = claimed->busy;
        return out;
    }
    out.busy = claimed->busy;
    out.doubts = claimed->doubts;
    std::stable_sort(out.doubts.begin(), out.doubts.end(),
                     [](const Doubt& a, const Doubt& b) { return a.since < b.since; });
    for (const Doubt& doubt : out.doubts)
        Own().settling.insert(doubt.entry);
    return out;
}

bool IsCopyOf(const OrderPtr& copy, const QString& key)
{
    return copy && KeyOf(copy->OrderID()->Text()) == key;
}

// Whether the service's copy holds the change: a new order made, any other with its decisive values
// (or seen held by an earlier read).
bool HeldIn(const Doubt& doubt, const OrderPtr& copy)
{
    if (!copy)
        return false;
    if (doubt.kind == Kind::Creation)
        return copy->Number()->Value().toLongLong() > 0;
    return doubt.held || std::all_of(doubt.decisive.cbegin(), doubt.decisive.cend(),
                                     [&](const Update& u) { return Holds(*copy, u); });
}

// Settles a claimed doubt with what the service holds: copy is its copy of the order (null: a new
// order it does not hold). Sends what the change owed where the service holds it, and marks each
// part done in the record as it is done; what is left (an owed value whose end is not known again,
// a mail the service refused) stays there for the next read.
Settlement Carry(const Doubt& doubt, const OrderPtr& copy, const CallOutcome& read)
{
    Settlement settlement;
    settlement.kind = doubt.kind;
    settlement.copy = copy;
    settlement.read = read;
    for (const QList<Update>* updates : {&doubt.decisive, &doubt.owed})
        for (const Update& update : *updates)
            settlement.fields.append(update.name);
    if (doubt.kind == Kind::Creation) {
        settlement.untold = doubt.untold;
        for (const Update& update : doubt.decisive)
            if (update.name == QLatin1String("Name"))
                settlement.name = update.value; // for the words
        const bool made = HeldIn(doubt, copy);
        settlement.end = made ? Settlement::End::Held : Settlement::End::NotHeld;
        if (!made)
            settlement.copy = nullptr;
        Drop(doubt.entry);
        return settlement;
    }
    const bool held = HeldIn(doubt, copy);
    settlement.end = held ? Settlement::End::Held : Settlement::End::NotHeld;
    settlement.untold = doubt.untold;
    settlement.unsent = doubt.unsent;
    if (!held) {
        // The commit point is not on the service: what the plan sent ahead of it is sent back, and
        // nothing more goes out.
        QList<Update> taken;
        for (const Update& update : doubt.ahead)
            if (copy && Holds(*copy, update))
                taken.append(update);
        const Undone undone = Undo(doubt.entry, doubt.orderID, taken);
        settlement.kept = undone.kept;
        if (undone.stopped)
            Ended(doubt.entry, false, [](Doubt&) { return true; }); // the rest waits for the next read
        else
            Drop(doubt.entry);
        return settlement;
    }
    if (doubt.kind == Kind::StageAction && !doubt.owed.isEmpty())
        settlement.stageTime = doubt.decisive.value(0);
    const OwedRun run = RunOwed(doubt.entry, *copy, doubt, copy.get(), true);
    settlement.sent = run.sent.saved;
    settlement.refused = run.sent.refused;
    settlement.open = run.sent.open;
    settlement.cause = run.sent.cause;
    settlement.mail = run.mail;
    settlement.mailOwed = run.mailOwed;
    settlement.mailHeldBack = run.mailHeldBack;
    settlement.mailLeftOnItsWay = run.mailLeftOnItsWay;
    return settlement;
}

// One settlement of the order's doubts, oldest first.
void Join(Settlement& into, const Settlement& part, bool first)
{
    if (first) {
        into = part;
        return;
    }
    if (part.Held())
        into.end = Settlement::End::Held;
    const bool owes = !part.sent.isEmpty() || !part.refused.isEmpty() || !part.open.isEmpty() || part.mail;
    if (owes || (into.sent.isEmpty() && into.refused.isEmpty() && into.open.isEmpty() && !into.mail))
        into.kind = part.kind;
    if (part.copy)
        into.copy = part.copy;
    into.fields += part.fields;
    into.sent += part.sent;
    if (into.refused.isEmpty() && into.open.isEmpty())
        into.cause = part.cause;
    into.refused += part.refused;
    into.open += part.open;
    if (part.mail)
        into.mail = part.mail;
    into.mailOwed = into.mailOwed || part.mailOwed;
    if (part.mailHeldBack.heldBack != CallOutcome::HeldBack::No)
        into.mailHeldBack = part.mailHeldBack;
    if (part.stageTime)
        into.stageTime = part.stageTime;
}

// What the service holds of changes another program settled: nothing is sent, and copy decides.
Settlement SettledElsewhere(const QList<Doubt>& doubts, const OrderPtr& copy, const CallOutcome& read)
{
    Settlement settlement;
    settlement.read = read;
    settlement.copy = copy;
    settlement.end = Settlement::End::NotHeld;
    for (const Doubt& doubt : doubts) {
        settlement.kind = doubt.kind;
        for (const QList<Update>* updates : {&doubt.decisive, &doubt.owed})
            for (const Update& update : *updates)
                settlement.fields.append(update.name);
        if (HeldIn(doubt, copy)) {
            settlement.end = Settlement::End::Held;
            if (doubt.kind == Kind::StageAction && !doubt.owed.isEmpty())
                settlement.stageTime = doubt.decisive.value(0);
        }
    }
    if (settlement.end == Settlement::End::NotHeld && settlement.kind == Kind::Creation)
        settlement.copy = nullptr;
    return settlement;
}

// What the service holds of the order: its copy (null: a new order it has not made), or the
// failed read's outcome.
struct CopyRead {
    bool read = false;
    OrderPtr copy;
    CallOutcome outcome;
};

// A new order by its customer's whole list, any other by its ID. The whole list answers either
// way; a service may answer an ID it holds nothing of with a fault, so the order by its ID only adds
// what a list that cannot be read leaves open.
CopyRead ReadCopy(OrderLookup& lookup, const QString& orderID, const QString& customerID, bool creation)
{
    const QString key = KeyOf(orderID);
    CopyRead out;
    if (creation) {
        const LookupAnswer<QList<OrderPtr>> list = lookup.WholeOrderList(customerID);
        if (!list.Failed()) {
            for (const OrderPtr& listed : list.Value())
                if (IsCopyOf(listed, key))
                    out.copy = listed;
            out.read = true;
            out.outcome = list.Outcome();
            return out;
        }
        const LookupAnswer<OrderPtr> byID = lookup.GetOrderByID(orderID);
        if (byID.Failed() || !IsCopyOf(byID.Value(), key) ||
            byID.Value()->Number()->Value().toLongLong() <= 0) {
            out.outcome = list.Outcome();
            return out;
        }
        out.read = true;
        out.copy = byID.Value();
        out.outcome = byID.Outcome();
        return out;
    }
    const LookupAnswer<OrderPtr> answer = lookup.GetOrderByID(orderID);
    out.outcome = answer.Outcome();
    if (answer.Failed() || !IsCopyOf(answer.Value(), key))
        return out;
    out.read = true;
    out.copy = answer.Value();
    return out;
}

// Reads an order whose change this program left unknown and another program settled.
Settlement ReadAgain(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    const QList<Doubt> doubts = Own().leftUnknown.value(key);
    Settlement unknown;
    unknown.end = Settlement::End::Unknown;
    unknown.read = CallOutcome::Refusal();
    unknown.kind = doubts.isEmpty() ? Kind::Update : doubts.last().kind;
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    if (!lookup || doubts.isEmpty())
        return unknown;
    // A new job is decided from this program's own read of the customer's list.
    const CopyRead read =
        ReadCopy(*lookup, orderID, doubts.last().customerID, unknown.kind == Kind::Creation);
    if (!read.read) {
        unknown.read = read.outcome;
        return unknown;
    }
    Own().leftUnknown.remove(key);
    return SettledElsewhere(doubts, read.copy, read.outcome);
}

// Settles the open doubts of the order by one read; nothing when none is open.
std::optional<Settlement> SettleOpen(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    const Claimed claimed = Claim([key](const Doubt& doubt) { return KeyOf(doubt.orderID) == key; });
    Settlement unknown;
    unknown.end = Settlement::End::Unknown;
    unknown.read = CallOutcome::Refusal();
    if (claimed.notKept) {
        // Nothing is settled that the record cannot follow: the doubt waits.
        unknown.read = *claimed.notKept;
        return unknown;
    }
    if (claimed.doubts.isEmpty()) {
        // Another program settles it right now: what it finds is not known here yet.
        if (claimed.busy) {
            unknown.read = CallOutcome::HeldBackBy(CallOutcome::HeldBack::OtherProgramSettles);
            return unknown;
        }
        if (Own().settledCreations.contains(key)) {
            Own().leftUnknown.remove(key);
            return Own().settledCreations.take(key);
        }
        // Another program settled what this one left unknown: this program's view of the order
        // is still the one before the change, so the order is read before anything goes out.
        if (Own().leftUnknown.contains(key))
            return ReadAgain(orderID);
        return std::nullopt;
    }
    unknown.kind = claimed.doubts.last().kind;
    const auto letGo = [&] {
        for (const Doubt& doubt : claimed.doubts)
            LetGo(doubt.entry);
    };
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    if (!lookup) {
        letGo();
        return unknown;
    }
    const bool creation = std::any_of(claimed.doubts.cbegin(), claimed.doubts.cend(),
                                      [](const Doubt& d) { return d.kind == Kind::Creation; });
    const CopyRead read = ReadCopy(*lookup, orderID, claimed.doubts.last().customerID, creation);
    if (!read.read) {
        letGo();
        unknown.read = read.outcome;
        return unknown;
    }
    const OrderPtr copy = read.copy;
    Own().leftUnknown.remove(key);
    Settlement settlement;
    for (qsizetype i = 0; i < claimed.doubts.size(); ++i)
        Join(settlement, Carry(claimed.doubts[i], copy, read.outcome), i == 0);
    return settlement;
}

} // namespace

Begun Begin(Doubt plan)
{
    plan.since = QDateTime::currentDateTimeUtc();
    plan.entry = QUuid::createUuid().toString(QUuid::WithoutBraces);
    plan.claim = OrderDoubtsFile::Mark();
    plan.held = false;
    plan.untold = true; // until this run tells its end
    plan.mailSending.clear();
    Own().settledCreations.remove(KeyOf(plan.orderID));
    // Beside every entry the record holds: what an older change of the order still owes stays owed.
    const OrderDoubtsFile::Record record = Keep([plan](QList<Doubt>& doubts) {
        doubts.append(plan);
        return true;
    });
    Begun begun;
    if (!record.written) {
        begun.heldBack = NotKept(record);
        return begun;
    }
    begun.entry = plan.entry;
    Own().settling.insert(plan.entry);
    return begun;
}

std::optional<CallOutcome> OnItsWay(const QString& entry, const QString& call,
                                    const std::function<void(Doubt&)>& alter)
{
    Own().marked.reset();
    const OrderDoubtsFile::Record record = Alter(entry, [call, alter](Doubt& doubt) {
        if (alter)
            alter(doubt);
        doubt.onItsWay = call;
        return true;
    });
    if (!record.written)
        return NotKept(record);
    // The plan's entry is gone (another program took it over, a logout): nothing of it may go.
    if (std::none_of(record.doubts.cbegin(), record.doubts.cend(),
                     [&](const Doubt& d) { return d.entry == entry; }))
        return CallOutcome::HeldBackBy(CallOutcome::HeldBack::OtherProgramSettles);
    for (const Doubt& d : record.doubts)
        if (d.entry == entry)
            Own().marked = std::pair(KeyOf(d.orderID), call);
    return std::nullopt;
}

void Ended(const QString& entry, bool told, const std::function<bool(Doubt&)>& alter)
{
    Own().marked.reset();
    // The user sees no end once the program's end is asked: the next start tells it.
    told = told && !ProgramEnd::Asked();
    const OrderDoubtsFile::Record record = Alter(entry, [told, alter](Doubt& doubt) {
        doubt.claim.clear();
        if (told)
            doubt.untold = false;
        return alter ? alter(doubt) : false;
    });
    Own().settling.remove(entry);
    // What is left of it: this program's pages still show the order as before the plan, so its next
    // change of the order reads the order first, whoever settles the plan meanwhile.
    for (const Doubt& doubt : record.doubts)
        if (doubt.entry == entry && !doubt.held)
            Own().leftUnknown[KeyOf(doubt.orderID)].append(doubt);
}

OwedRun RunOwed(const QString& entry, Order& order, const Doubt& plan, const Order* held, bool told)
{
    OwedRun run;
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    // The owed updates answered since the last mark: written with the next one.
    QStringList answered;
    const auto takeOut = [](QList<Update>& owed, const QStringList& names) {
        owed.erase(
            std::remove_if(owed.begin(), owed.end(), [&](const Update& u) { return names.contains(u.name); }),
            owed.end());
    };
    const auto answers = [&] {
        const QStringList names = std::exchange(answered, {});
        return [names, takeOut](Doubt& d) {
            d.held = true; // the commit point is held: what follows it is owed
            takeOut(d.owed, names);
        };
    };
    CallOutcome stopped = CallOutcome::HeldBackBy(CallOutcome::HeldBack::ProgramEnds);
    if (!plan.owed.isEmpty()) {
        if (service && lookup) {
            const auto onWay = [&](const Update& update) -> std::optional<CallOutcome> {
                const std::optional<CallOutcome> heldBack = OnItsWay(entry, update.name, answers());
                if (heldBack) {
                    run.brokenOff = true;
                    stopped = *heldBack;
                }
                return heldBack;
            };
            const auto done = [&](const Update& update) { answered.append(update.name); };
            run.sent = SendUpdates(*service, *lookup, order, plan.owed, held, done, onWay);
        } else {
            for (const Update& update : plan.owed) {
                run.sent.open.append(update.name);
                run.sent.owed.append(update);
            }
            run.sent.cause = CallOutcome::Refusal();
        }
    }
    run.brokenOff = run.brokenOff || ProgramEnd::Asked();
    if (plan.mail && !plan.mailSending.isEmpty()) {
        // Sent by a program that ended before its answer came (taken out at the claim): not again.
        CallOutcome lost;
        lost.kind = CallOutcome::Kind::NotReached;
        lost.curlCode = CallOutcome::kGotNothing;
        run.mail = lost;
        run.mailLeftOnItsWay = true;
    } else if (plan.mail && run.brokenOff) {
        run.mailOwed = true; // the rest of the plan waits for the next read or start
        run.mailHeldBack = stopped;
    } else if (plan.mail) {
        // The mail cannot be sent again unseen: the record marks it on its way before it goes, so
        // that a program ended before its answer leaves it counted as sent.
        const QString mark = OrderDoubtsFile::Mark();
        const auto answeredNow = answers();
        const std::optional<CallOutcome> heldBack =
            OnItsWay(entry, QStringLiteral("SendMail"), [answeredNow, mark](Doubt& d) {
                answeredNow(d);
                d.mailSending = mark;
            });
        if (heldBack) {
            run.mailOwed = true;
            run.mailHeldBack = *heldBack;
            run.brokenOff = true;
        } else {
            run.mail = SellerMail::Send(*plan.mail);
            // A mail the service did not take has not gone out: it stays owed for the next read. One
            // that may have gone out is not sent again.
            run.mailOwed = run.mail->Failed() && !run.mail->MayHaveArrived();
            if (run.mailOwed && run.mail->heldBack != CallOutcome::HeldBack::No)
                run.mailHeldBack = *run.mail;
            if (run.mail->heldBack == CallOutcome::HeldBack::ProgramEnds)
                run.brokenOff = true;
        }
    }
    // The end of the run: what is still owed (an update whose end is not known again, one held
    // back, the mail) stays for the next read; a plan with nothing left leaves the record.
    run.brokenOff = run.brokenOff || ProgramEnd::Asked();
    const bool brokenOff = run.brokenOff;
    // The mail given up at the end may have gone out: it stays on its way, so that the next start
    // tells it as one whose answer was lost.
    const bool mailGivenUp =
        brokenOff && run.mail && run.mail->Failed() && run.mail->MayHaveArrived() && !run.mailLeftOnItsWay;
    const QList<Update> owed = run.sent.owed;
    const bool mailOwed = run.mailOwed;
    const auto answeredLast = answers();
    Ended(entry, told && !brokenOff, [owed, mailOwed, mailGivenUp, answeredLast](Doubt& d) {
        answeredLast(d);
        QStringList left;
        for (const Update& u : owed)
            left.append(u.name);
        d.owed.erase(std::remove_if(d.owed.begin(), d.owed.end(),
                                    [&](const Update& u) { return !left.contains(u.name); }),
                     d.owed.end());
        if (!mailGivenUp)
            d.mailSending.clear();
        if (!mailOwed && !mailGivenUp)
            d.mail.reset();
        return !d.owed.isEmpty() || d.mail.has_value();
    });
    return run;
}

Undone Undo(const QString& entry, const QString& orderID, const QList<Update>& taken)
{
    Undone undone;
    QStringList& kept = undone.kept;
    const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
    for (auto it = taken.crbegin(); it != taken.crend(); ++it) {
        const Update& back = *it;
        if (back.before == back.value)
            continue;
        if (back.before.isEmpty() || !service) {
            kept.prepend(back.name);
            continue;
        }
        const std::optional<CallOutcome> heldBack = OnItsWay(entry, back.name);
        if (heldBack || !service->UpdateOrder(orderID, back.name, back.before)) {
            kept.prepend(back.name);
            const CallOutcome cause = heldBack ? *heldBack : service->LastOutcome();
            undone.stopped = undone.stopped || cause.heldBack != CallOutcome::HeldBack::No;
        }
    }
    return undone;
}

Begun BeginEdit(const Order& order, const QList<Update>& fields)
{
    Doubt plan;
    plan.kind = Kind::Update;
    plan.orderID = order.OrderID()->Text();
    plan.customerID = order.CustomerID()->Text();
    plan.decisive = fields.mid(0, 1);
    plan.unsent = fields.mid(1);
    return Begin(std::move(plan));
}

std::optional<CallOutcome> FieldOnItsWay(const QString& entry, const QList<Update>& fields, qsizetype i)
{
    const QList<Update> decisive = fields.mid(i, 1);
    const QList<Update> unsent = fields.mid(i + 1);
    return OnItsWay(entry, fields.value(i).name, [decisive, unsent](Doubt& d) {
        d.decisive = decisive;
        d.unsent = unsent;
    });
}

void EndEdit(const QString& entry, const std::optional<Update>& open, bool told)
{
    told = told && !ProgramEnd::Asked();
    Ended(entry, told, [open, told](Doubt& d) {
        if (!told)
            return true; // broken off: the plan stays whole, for the next start to tell
        if (!open)
            return false;
        d.decisive = {*open};
        d.unsent.clear();
        return true;
    });
}

bool Holds(const Order& copy, const Update& update)
{
    const Property_* there = copy.FieldSentAs(update.name);
    return there && there->Text().compare(update.value, Qt::CaseInsensitive) == 0;
}

FailureMessage::Told Settlement::Told() const
{
    const QString number = copy ? copy->Number()->Text() : QString();
    const QString jobName = copy ? copy->Name()->Text() : name;
    const auto words = [&](const char* key, const QStringList& fields = {}) {
        return TextDictionary::ForDisplay(Globals::Text(key))
            .replace(QLatin1String("{fields}"), OrderCaptions::Of(fields).join(QStringLiteral(", ")));
    };
    const auto names = [](const QList<Update>& updates) {
        QStringList out;
        for (const Update& update : updates)
            out.append(update.name);
        return out;
    };
    if (untold && end == End::NotHeld) {
        // The user never saw this plan's end: what became of it, naming the job.
        QString text;
        switch (kind) {
        case Kind::Creation:
            text = words("MessageBox_PlanNotMade").arg(jobName);
            break;
        case Kind::Release:
            text = words("MessageBox_PlanNotReleased").arg(number, jobName);
            if (!kept.isEmpty())
                text += QLatin1Char(' ') + words("MessageBox_PlanKept", kept);
            break;
        case Kind::StageAction:
            text = words("MessageBox_PlanStageNotDone", fields.mid(0, 1)).arg(number, jobName);
            break;
        case Kind::Update:
            text = words("MessageBox_PlanNotSaved", fields + names(unsent)).arg(number, jobName);
            break;
        }
        return {text, MessageBoxRequest::Icon::Warning};
    }
    if (end != End::Held)
        return {};
    FailureMessage::Told told;
    if (untold && kind == Kind::Creation)
        told = {words("MessageBox_PlanMade").arg(number, jobName), MessageBoxRequest::Icon::Warning};
    if (untold && kind == Kind::Update && !unsent.isEmpty())
        told = {words("MessageBox_PlanNotSaved", names(unsent)).arg(number, jobName),
                MessageBoxRequest::Icon::Warning};
    if (kind == Kind::StageAction) {
        if (!refused.isEmpty() && stageTime)
            told = FailureMessage::Tell(cause, FailureMessage::Step::StageAction,
                                        OrderCaptions::Of(QStringList{stageTime->name}));
        if (!open.isEmpty()) {
            const FailureMessage::Told unknown =
                FailureMessage::Tell(refused.isEmpty() ? cause : CallOutcome(),
                                     FailureMessage::Step::OwedUnknown, OrderCaptions::Of(open));
            told.Add(unknown.text, MessageBoxRequest::Icon::Warning);
        }
    } else if (kind != Kind::Creation) {
        // What a release still owed (its later steps, the seller mail), or what an update of its
        // own left open.
        ReleaseSequence::Outcome released;
        released.released = true;
        released.refused = refused;
        released.open = open;
        released.cause = cause;
        const FailureMessage::Told owed = ReleaseSequence::Message(
            released, mailOwed || mailLeftOnItsWay ? CallOutcome() : mail.value_or(CallOutcome()));
        if (!owed.text.isEmpty())
            told.Add(owed.text, owed.icon);
    }
    if (mailLeftOnItsWay) {
        told.Add(words("MessageBox_MailLeftOnItsWay").arg(number, jobName), MessageBoxRequest::Icon::Warning);
    }
    if (mailOwed && copy) {
        // Told apart from the page the user looks at: the job is named.
        QString text = TextDictionary::ForDisplay(Globals::Text("MessageBox_OwedMailNotSent"))
                           .arg(copy->Number()->Text(), copy->Name()->Text());
        if (mailHeldBack.heldBack != CallOutcome::HeldBack::No)
            text = TextDictionary::ForDisplay(FailureMessage::Cause(mailHeldBack)).trimmed() +
                   QLatin1Char('\n') + text;
        told.Add(text, MessageBoxRequest::Icon::Warning);
    }
    return told;
}

void Add(Doubt doubt)
{
    if (!doubt.since.isValid())
        doubt.since = QDateTime::currentDateTimeUtc();
    doubt.entry.clear();
    doubt.claim.clear();
    Own().settledCreations.remove(KeyOf(doubt.orderID));
    Own().leftUnknown[KeyOf(doubt.orderID)].append(doubt);
    // Beside every entry the record holds: what an older change of the order still owes stays owed.
    Keep([doubt](QList<Doubt>& doubts) {
        doubts.append(doubt);
        return true;
    });
}

bool Open(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    if (Own().leftUnknown.contains(key))
        return true;
    const OrderDoubtsFile::Record record = OrderDoubtsFile::Read();
    Notify(record.notice, record.detail);
    return std::any_of(record.doubts.cbegin(), record.doubts.cend(),
                       [&](const Doubt& doubt) { return KeyOf(doubt.orderID) == key; });
}

std::optional<CallOutcome> Keepable(const QString& orderID, const QString& call)
{
    // The call's plan marked it on its way just now: that write was its probe.
    const std::optional<std::pair<QString, QString>> marked = std::exchange(Own().marked, std::nullopt);
    if (marked && marked->second == call && (orderID.isEmpty() || marked->first == KeyOf(orderID)))
        return std::nullopt;
    const OrderDoubtsFile::Record probe = OrderDoubtsFile::Probe();
    Notify(probe.notice, probe.detail);
    if (probe.written)
        return std::nullopt;
    return NotKept(probe);
}

void Reset()
{
    Own() = OwnPlans();
    OrderDoubtsFile::Close();
}

void Resume(const QString& service, const QString& user)
{
    // The same user again: the record is open already.
    if (OrderDoubtsFile::IsOpen(service, user))
        return;
    Own() = OwnPlans();
    const OrderDoubtsFile::Opened opened = OrderDoubtsFile::Open(service, user);
    Notify(opened.notice, opened.detail);
}

Settlement Settle(const QString& orderID)
{
    std::optional<Settlement> settled = SettleOpen(orderID);
    return settled ? *settled : Settlement();
}

std::optional<Settlement> BeforeChange(Order& order)
{
    // The order may be dropped from its list while the read waits.
    const OrderPtr self = order.weak_from_this().lock();
    std::optional<Settlement> settlement = SettleOpen(order.OrderID()->Text());
    if (settlement && !settlement->Unknown() && settlement->copy && settlement->copy.get() != &order) {
        for (Property_* field : order.ChangedFields())
            if (const Property_* there = settlement->copy->FindProperty(field->Name()))
                field->SetValue(there->Value());
        for (const QString& name : settlement->fields)
            if (Property_* field = order.FieldSentAs(name))
                if (const Property_* there = settlement->copy->FieldSentAs(name))
                    field->SetValue(there->Value());
    }
    return settlement;
}

namespace {

// The stage that a settled stage action shows done by its time, whatever became of its user.
std::optional<Action> StageOfTime(const Settlement& settled)
{
    if (!settled.Held() || !settled.stageTime)
        return std::nullopt;
    const QString& name = settled.stageTime->name;
    if (name == QLatin1String("Storno"))
        return Action::Cancel;
    if (name == QLatin1String("ProductionFinish"))
        return Action::Finish;
    if (name == QLatin1String("SellerChecked"))
        return Action::Proof;
    return std::nullopt;
}

// The order's state as the service holds it: a stage whose time it holds is done, also where the
// stage's user did not arrive (yet).
QString StatusRead(const Order& order, const std::optional<Settlement>& settled)
{
    const std::optional<Action> stage = settled ? StageOfTime(*settled) : std::nullopt;
    if (stage == Action::Cancel)
        return QStringLiteral("STORNO");
    const QString status = order.Status();
    if (stage == Action::Finish && status != QLatin1String("STORNO"))
        return QStringLiteral("FINISH");
    if (stage == Action::Proof && status == QLatin1String("READY") && Globals::IsOrvenwaldSaller())
        return QStringLiteral("PROOFED");
    return status;
}

bool AllowsIn(const Order& order, const QString& status, Action action)
{
    const bool persisted = order.IsPersistend();
    switch (action) {
    case Action::Release:
    case Action::Edit: {
        // The order page's buttons: "Bestellen" and "Ändern" of a saved new order.
        return OrderDetailRules::Enables(OrderDetailRules::StateForStatusWord(status, persisted, 0),
                                         QLatin1String(action == Action::Release ? "pbOrder" : "pbChange"));
    }
    case Action::Cancel:
        return JobListRules::ForSelection(true, status, 1).remove;
    case Action::Finish:
    case Action::Proof:
        return JobListRules::ForSelection(true, status, 1).finish;
    case Action::DeliveryDate:
        return JobListRules::DoubleClick(false, true, Globals::IsOrvenwaldSaller(), 50, status, persisted) ==
               JobListRules::DoubleClickOutcome::ChangeDeliveryDate;
    }
    return false;
}

} // namespace

bool Allows(const Order& order, Action action)
{
    return AllowsIn(order, order.Status(), action);
}

bool Shows(const Order& order, Action action)
{
    const auto setBy = [&](const char* name) {
        const Property_* field = order.FieldSentAs(QLatin1String(name));
        return field && Order::IsSetReference(field->Text());
    };
    switch (action) {
    case Action::Release:
        return setBy("ProductionReleaseBy");
    case Action::Cancel:
        return setBy("StornoBy");
    case Action::Finish:
        return setBy("ProductionFinishBy");
    case Action::Proof:
        return setBy("SellerCheckedBy");
    case Action::Edit:
    case Action::DeliveryDate:
        return false;
    }
    return false;
}

namespace {

// What the settling read sent of what was owed: "nothing", or only that (its values whose end is not
// known included).
QString WhatWasSent(const Settlement& settled)
{
    QStringList sent = OrderCaptions::Of(settled.sent + settled.open);
    if (settled.mail && (!settled.mail->Failed() || settled.mail->MayHaveArrived()))
        sent.append(TextDictionary::ForDisplay(Globals::Text("Label_SellerMail")));
    return sent.isEmpty() ? TextDictionary::ForDisplay(Globals::Text("MessageBox_NothingSentNow"))
                          : TextDictionary::ForDisplay(Globals::Text("MessageBox_OnlyOwedSent"))
                                .replace(QLatin1String("{fields}"), sent.join(QStringLiteral(", ")));
}

// The words of a stop after a settling read: why (key), what the read sent, and what the settled
// change still owes.
FailureMessage::Told Stopped(const char* key, const Settlement& settled)
{
    QStringList lines{TextDictionary::ForDisplay(Globals::Text(key)) + QLatin1Char(' ') +
                      WhatWasSent(settled)};
    const FailureMessage::Told owed = settled.Told();
    if (!owed.text.isEmpty())
        lines.append(owed.text);
    return {lines.join(QLatin1Char('\n')), MessageBoxRequest::Icon::Warning};
}

// Why the state read no longer takes the action.
const char* NoLongerKey(const Order& order, const QString& status, Action action)
{
    if (JobListRules::StatusIn(status, {"STORNO"}))
        return "MessageBox_NoLongerCancelled";
    if (JobListRules::StatusIn(status, {"FINISH"}))
        return "MessageBox_NoLongerFinished";
    if (action == Action::Cancel && Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        return "MessageBox_NoLongerCancellable";
    if ((action == Action::Edit || action == Action::Release) &&
        Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        return "MessageBox_NoLongerChangeable";
    return "MessageBox_NoLongerPossible";
}

} // namespace

Decision BeforeAction(Order& order, Action action)
{
    Decision decision;
    decision.settled = BeforeChange(order);
    if (!decision.settled)
        return decision;
    const Settlement& settled = *decision.settled;
    if (settled.Unknown()) {
        decision.go = false;
        decision.told = FailureMessage::Tell(settled.read, FailureMessage::Step::OrderUnknown);
        return decision;
    }
    const QString status = StatusRead(order, decision.settled);
    if (Shows(order, action) || StageOfTime(settled) == action) {
        // The earlier press went through: what it owed went out with the read, or, where that is not
        // known again, goes out at the next read.
        decision.go = false;
        decision.done = true;
        decision.told =
            settled.open.isEmpty() ? settled.Told() : Stopped(NoLongerKey(order, status, action), settled);
        return decision;
    }
    if (!AllowsIn(order, status, action)) {
        decision.go = false;
        decision.told = Stopped(NoLongerKey(order, status, action), settled);
        return decision;
    }
    if (!settled.open.isEmpty()) {
        // What the settled change owed is not known to be held again: nothing more goes out for this
        // action before a read has settled that.
        decision.go = false;
        decision.told = Stopped("MessageBox_NotWhileOwedOpen", settled);
        return decision;
    }
    decision.told = settled.Told();
    return decision;
}

void Seen(const QList<OrderPtr>& orders, const QString& customerID, bool whole)
{
    QHash<QString, OrderPtr> shown;
    for (const OrderPtr& order : orders)
        if (order)
            shown.insert(KeyOf(order->OrderID()->Text()), order);
    const QSet<QString> keys(shown.keyBegin(), shown.keyEnd());
    const QString customer = customerID;
    // A whole list of the customer is the service's answer: a new order it lacks was not made.
    const Claimed claimed = Claim([keys, customer, whole](const Doubt& doubt) {
        return keys.contains(KeyOf(doubt.orderID)) ||
               (whole && doubt.kind == Kind::Creation &&
                doubt.customerID.compare(customer, Qt::CaseInsensitive) == 0);
    });
    for (const Doubt& doubt : claimed.doubts) {
        const Settlement settlement = Carry(doubt, shown.value(KeyOf(doubt.orderID)), {});
        if (doubt.kind == Kind::Creation)
            Own().settledCreations.insert(KeyOf(doubt.orderID), settlement);
        TellLater(NamingTheJob(settlement));
    }
    if (!whole)
        return;
    // A new job this program left unknown and another program settled meanwhile: this whole list
    // decides whether it was made.
    const QList<QString> left = Own().leftUnknown.keys();
    for (const QString& key : left) {
        const QList<Doubt> doubts = Own().leftUnknown.value(key);
        if (doubts.isEmpty() || doubts.last().kind != Kind::Creation ||
            Own().settledCreations.contains(key) ||
            doubts.last().customerID.compare(customer, Qt::CaseInsensitive) != 0)
            continue;
        if (std::any_of(claimed.doubts.cbegin(), claimed.doubts.cend(),
                        [&](const Doubt& d) { return KeyOf(d.orderID) == key; }))
            continue;
        Own().settledCreations.insert(key, SettledElsewhere(doubts, shown.value(key), {}));
        Own().leftUnknown.remove(key);
    }
}

Sent SendUpdates(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Update>& updates,
                 const Order* held, const std::function<void(const Update&)>& done,
                 const std::function<std::optional<CallOutcome>(const Update&)>& onWay)
{
    const QString orderID = order.OrderID()->Text();
    Sent sent;
    CallOutcome lastCause;
    const auto send = [&](const Update& update) {
        if (const std::optional<CallOutcome> heldBack = onWay(update)) {
            lastCause = *heldBack;
            return false;
        }
        if (!service.UpdateOrder(orderID, update.name, update.value)) {
            lastCause = service.LastOutcome();
            return false;
        }
        if (Property_* field = order.FieldSentAs(update.name))
            field->SetValue(update.value);
        sent.saved.append(update.name);
        done(update);
        return true;
    };
    struct Failed {
        const Update* update;
        CallOutcome cause;
        const Update* user = nullptr; // its "…By", held back while its time is not known to be saved
    };
    QList<Failed> failed;
    for (const Update& update : updates) {
        // A stage's user goes only right after its time: where the time failed, it waits with it.
        if (!failed.isEmpty() && !failed.last().user &&
            update.name == failed.last().update->name + QLatin1String("By") &&
            &update == failed.last().update + 1) {
            failed.last().user = &update;
            continue;
        }
        if (held && Holds(*held, update)) {
            done(update);
            continue;
        }
        if (!send(update))
            failed.append({&update, lastCause});
    }
    // A value whose answer was lost is read again: one the service holds was saved.
    const bool open =
        std::any_of(failed.cbegin(), failed.cend(), [](const Failed& f) { return f.cause.MayHaveArrived(); });
    OrderPtr copy;
    if (open) {
        sent.read = OrderHeld::Read(order, lookup);
        if (!sent.read->Failed())
            copy = sent.read->Value();
    }
    // readBack: whether the read above tells what became of the update.
    const auto fail = [&](const Update& update, const CallOutcome& cause, bool readBack) {
        if (sent.refused.isEmpty() && sent.open.isEmpty())
            sent.cause = cause;
        // Held back (the program ends, the record could not keep it): nothing went out, and it is
        // still owed.
        if (cause.heldBack != CallOutcome::HeldBack::No) {
            sent.open.append(update.name);
            sent.owed.append(update);
            return;
        }
        if ((!copy || !readBack) && cause.MayHaveArrived()) {
            // Neither saved nor refused for all we know: owed until a read shows the service holding it.
            sent.open.append(update.name);
            sent.owed.append(update);
            return;
        }
        sent.refused.append(update.name);
        done(update);
    };
    for (const Failed& f : failed) {
        if (copy && f.cause.MayHaveArrived() && Holds(*copy, *f.update)) {
            if (Property_* field = order.FieldSentAs(f.update->name))
                field->SetValue(f.update->value);
            sent.saved.append(f.update->name);
            done(*f.update);
            // The time is saved after all: its user follows it now.
            if (f.user && held && Holds(*held, *f.user))
                done(*f.user);
            else if (f.user && !send(*f.user))
                fail(*f.user, lastCause, false);
            continue;
        }
        fail(*f.update, f.cause, true);
        if (f.user)
            fail(*f.user, f.cause, true);
    }
    return sent;
}

} // namespace OrderDoubts
