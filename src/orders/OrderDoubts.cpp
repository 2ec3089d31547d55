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
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace OrderDoubts {

namespace {

// How the doubts of new orders that a read settled ended, until the sending that left them open
// asks (Settle).
QHash<QString, Settlement>& SettledCreations()
{
    static QHash<QString, Settlement> settled;
    return settled;
}

// The entries of the record that this program settles now: a read meanwhile (the settling read's
// own, a timer's) leaves them to it.
QSet<QString>& Settling()
{
    static QSet<QString> settling;
    return settling;
}

// The changes this program left unknown, by order, until its own read of the order has shown what
// the service holds: another program may settle them in the record meanwhile, and the pages and
// rows of this program still show the order as it was before the change.
QHash<QString, QList<Doubt>>& LeftUnknown()
{
    static QHash<QString, QList<Doubt>> left;
    return left;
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
            FailureMessage::Inform({TextDictionary::ForDisplay(Globals::Text(key)).replace(
                                        QLatin1String("{detail}"), detail),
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
    Settling().remove(entry);
}

void Drop(const QString& entry)
{
    Alter(entry, [](Doubt&) { return false; });
    Settling().remove(entry);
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
    const QSet<QString> settling = Settling();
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
    if (!record.read)
        return out;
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
        Settling().insert(doubt.entry);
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
        const bool made = HeldIn(doubt, copy);
        settlement.end = made ? Settlement::End::Held : Settlement::End::NotHeld;
        if (!made)
            settlement.copy = nullptr;
        Drop(doubt.entry);
        return settlement;
    }
    const bool held = HeldIn(doubt, copy);
    settlement.end = held ? Settlement::End::Held : Settlement::End::NotHeld;
    if (!held) {
        Drop(doubt.entry);
        return settlement;
    }
    if (!doubt.held)
        Alter(doubt.entry, [](Doubt& d) {
            d.held = true;
            return true;
        });
    if (doubt.kind == Kind::StageAction && !doubt.owed.isEmpty())
        settlement.stageTime = doubt.decisive.value(0);
    if (!doubt.owed.isEmpty()) {
        const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
        const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
        const QString entry = doubt.entry;
        // Each owed value leaves the entry once it needs nothing more: saved, held already, or refused.
        const auto done = [entry](const Update& update) {
            const QString name = update.name;
            Alter(entry, [name](Doubt& d) {
                d.owed.erase(std::remove_if(d.owed.begin(), d.owed.end(),
                                            [&](const Update& u) { return u.name == name; }),
                             d.owed.end());
                return true;
            });
        };
        if (service && lookup) {
            const Sent sent = SendUpdates(*service, *lookup, *copy, doubt.owed, copy.get(), done);
            settlement.sent = sent.saved;
            settlement.refused = sent.refused;
            settlement.open = sent.open;
            settlement.cause = sent.cause;
        } else {
            for (const Update& update : doubt.owed)
                settlement.open.append(update.name);
            settlement.cause = CallOutcome::Refusal();
        }
    }
    if (doubt.mail && !doubt.mailSending.isEmpty()) {
        // Sent by a program that ended before its answer came (taken out at the claim): not again.
        CallOutcome lost;
        lost.kind = CallOutcome::Kind::NotReached;
        lost.curlCode = CallOutcome::kGotNothing;
        settlement.mail = lost;
    } else if (doubt.mail) {
        // The mail cannot be sent again unseen: the record marks it on its way before it goes, so
        // that a program ended before its answer leaves it counted as sent.
        const QString mark = OrderDoubtsFile::Mark();
        const OrderDoubtsFile::Record marked = Alter(doubt.entry, [mark](Doubt& d) {
            d.mailSending = mark;
            return true;
        });
        if (!marked.written) {
            settlement.mailOwed = true;
            settlement.mailHeldBack = NotKept(marked);
        } else {
            settlement.mail = SellerMail::Send(*doubt.mail);
            // A mail the service did not take has not gone out: it stays owed for the next read. One
            // that may have gone out is not sent again.
            settlement.mailOwed = settlement.mail->Failed() && !settlement.mail->MayHaveArrived();
            if (settlement.mailOwed && settlement.mail->heldBack != CallOutcome::HeldBack::No)
                settlement.mailHeldBack = *settlement.mail;
            const bool owed = settlement.mailOwed;
            Alter(doubt.entry, [owed](Doubt& d) {
                d.mailSending.clear();
                if (!owed)
                    d.mail.reset();
                return true;
            });
        }
    }
    LetGo(doubt.entry);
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
        if (byID.Failed() || !IsCopyOf(byID.Value(), key) || byID.Value()->Number()->Value().toLongLong() <= 0) {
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
    const QList<Doubt> doubts = LeftUnknown().value(key);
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
    LeftUnknown().remove(key);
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
    if (!claimed.read)
        return unknown;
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
        if (SettledCreations().contains(key)) {
            LeftUnknown().remove(key);
            return SettledCreations().take(key);
        }
        // Another program settled what this one left unknown: this program's view of the order
        // is still the one before the change, so the order is read before anything goes out.
        if (LeftUnknown().contains(key))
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
    LeftUnknown().remove(key);
    Settlement settlement;
    for (qsizetype i = 0; i < claimed.doubts.size(); ++i)
        Join(settlement, Carry(claimed.doubts[i], copy, read.outcome), i == 0);
    return settlement;
}

} // namespace

bool Holds(const Order& copy, const Update& update)
{
    const Property_* there = copy.FieldSentAs(update.name);
    return there && there->Text().compare(update.value, Qt::CaseInsensitive) == 0;
}

FailureMessage::Told Settlement::Told() const
{
    if (end != End::Held)
        return {};
    FailureMessage::Told told;
    if (kind == Kind::StageAction) {
        if (!refused.isEmpty() && stageTime)
            told = FailureMessage::Tell(cause, FailureMessage::Step::StageAction,
                                        OrderCaptions::Of(QStringList{stageTime->name}));
        if (!open.isEmpty()) {
            const FailureMessage::Told unknown =
                FailureMessage::Tell(refused.isEmpty() ? cause : CallOutcome(),
                                     FailureMessage::Step::OwedUnknown, OrderCaptions::Of(open));
            told.text = told.text.isEmpty() ? unknown.text : told.text + QLatin1Char('\n') + unknown.text;
            told.icon = MessageBoxRequest::Icon::Warning;
        }
    } else if (kind != Kind::Creation) {
        // What a release still owed (its later steps, the seller mail), or what an update of its
        // own left open.
        ReleaseSequence::Outcome released;
        released.released = true;
        released.refused = refused;
        released.open = open;
        released.cause = cause;
        told = ReleaseSequence::Message(released, mailOwed ? CallOutcome() : mail.value_or(CallOutcome()));
    }
    if (mailOwed && copy) {
        // Told apart from the page the user looks at: the job is named.
        QString text = TextDictionary::ForDisplay(Globals::Text("MessageBox_OwedMailNotSent"))
                           .arg(copy->Number()->Text(), copy->Name()->Text());
        if (mailHeldBack.heldBack != CallOutcome::HeldBack::No)
            text = TextDictionary::ForDisplay(FailureMessage::Cause(mailHeldBack)).trimmed() +
                   QLatin1Char('\n') + text;
        told.text = told.text.isEmpty() ? text : told.text + QLatin1Char('\n') + text;
        told.icon = MessageBoxRequest::Icon::Warning;
    }
    return told;
}

void Add(Doubt doubt)
{
    if (!doubt.since.isValid())
        doubt.since = QDateTime::currentDateTimeUtc();
    doubt.entry.clear();
    doubt.claim.clear();
    SettledCreations().remove(KeyOf(doubt.orderID));
    LeftUnknown()[KeyOf(doubt.orderID)].append(doubt);
    // Beside every entry the record holds: what an older change of the order still owes stays owed.
    Keep([doubt](QList<Doubt>& doubts) {
        doubts.append(doubt);
        return true;
    });
}

void Owe(const Order& order, const QList<Update>& owed, const std::optional<SellerMail::Letter>& mail)
{
    if (owed.isEmpty() && !mail)
        return;
    // Nothing left to find out: what it owes goes out at the next read that shows the order.
    Doubt doubt;
    doubt.kind = Kind::Update;
    doubt.orderID = order.OrderID()->Text();
    doubt.customerID = order.CustomerID()->Text();
    doubt.owed = owed;
    doubt.mail = mail;
    doubt.held = true;
    Add(std::move(doubt));
}

void KeepUnknown(const Order& order, const Update& update)
{
    Doubt doubt;
    doubt.kind = Kind::Update;
    doubt.orderID = order.OrderID()->Text();
    doubt.customerID = order.CustomerID()->Text();
    doubt.decisive = {update};
    Add(std::move(doubt));
}

bool Open(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    if (LeftUnknown().contains(key))
        return true;
    const OrderDoubtsFile::Record record = OrderDoubtsFile::Read();
    Notify(record.notice, record.detail);
    return std::any_of(record.doubts.cbegin(), record.doubts.cend(),
                       [&](const Doubt& doubt) { return KeyOf(doubt.orderID) == key; });
}

std::optional<CallOutcome> Keepable()
{
    const OrderDoubtsFile::Record probe = OrderDoubtsFile::Probe();
    Notify(probe.notice, probe.detail);
    if (probe.written)
        return std::nullopt;
    return NotKept(probe);
}

void Reset()
{
    SettledCreations().clear();
    Settling().clear();
    LeftUnknown().clear();
    OrderDoubtsFile::Close();
}

void Resume(const QString& service, const QString& user)
{
    // The same user again: the record is open already.
    if (OrderDoubtsFile::IsOpen(service, user))
        return;
    SettledCreations().clear();
    Settling().clear();
    LeftUnknown().clear();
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
            SettledCreations().insert(KeyOf(doubt.orderID), settlement);
        TellLater(settlement.Told());
    }
    if (!whole)
        return;
    // A new job this program left unknown and another program settled meanwhile: this whole list
    // decides whether it was made.
    const QList<QString> left = LeftUnknown().keys();
    for (const QString& key : left) {
        const QList<Doubt> doubts = LeftUnknown().value(key);
        if (doubts.isEmpty() || doubts.last().kind != Kind::Creation || SettledCreations().contains(key) ||
            doubts.last().customerID.compare(customer, Qt::CaseInsensitive) != 0)
            continue;
        if (std::any_of(claimed.doubts.cbegin(), claimed.doubts.cend(),
                        [&](const Doubt& d) { return KeyOf(d.orderID) == key; }))
            continue;
        SettledCreations().insert(key, SettledElsewhere(doubts, shown.value(key), {}));
        LeftUnknown().remove(key);
    }
}

Sent SendUpdates(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Update>& updates,
                 const Order* held, const std::function<void(const Update&)>& done)
{
    const QString orderID = order.OrderID()->Text();
    Sent sent;
    const auto finished = [&](const Update& update) {
        if (done)
            done(update);
    };
    const auto send = [&](const Update& update) {
        if (!service.UpdateOrder(orderID, update.name, update.value))
            return false;
        if (Property_* field = order.FieldSentAs(update.name))
            field->SetValue(update.value);
        sent.saved.append(update.name);
        finished(update);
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
            finished(update);
            continue;
        }
        if (!send(update))
            failed.append({&update, service.LastOutcome()});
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
        finished(update);
    };
    for (const Failed& f : failed) {
        if (copy && f.cause.MayHaveArrived() && Holds(*copy, *f.update)) {
            if (Property_* field = order.FieldSentAs(f.update->name))
                field->SetValue(f.update->value);
            sent.saved.append(f.update->name);
            finished(*f.update);
            // The time is saved after all: its user follows it now.
            if (f.user && held && Holds(*held, *f.user))
                finished(*f.user);
            else if (f.user && !send(*f.user))
                fail(*f.user, service.LastOutcome(), false);
            continue;
        }
        fail(*f.update, f.cause, true);
        if (f.user)
            fail(*f.user, f.cause, true);
    }
    return sent;
}

} // namespace OrderDoubts
