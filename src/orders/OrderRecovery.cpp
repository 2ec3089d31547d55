#include "orders/OrderPlanRecord.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/JobListRules.h"
#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDetailRules.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "orders/ReleaseSequence.h"
#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "texts/TextGlobals.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>

namespace OrderDoubts {

using namespace Internal;

namespace {

bool IsCopyOf(const OrderPtr& copy, const QString& key)
{
    return copy && KeyOf(copy->OrderID()->Text()) == key;
}

// The plan's own value of a call, when it planned one.
std::optional<Update> PlannedValue(const Doubt& doubt, const char* name)
{
    for (const QList<Update>* updates : {&doubt.ahead, &doubt.decisive})
        for (const Update& update : *updates)
            if (update.name == QLatin1String(name))
                return update;
    return std::nullopt;
}

// The stage action a plan's time stands for.
std::optional<Action> StageActionNamed(const QString& name)
{
    if (name == QLatin1String("Storno"))
        return Action::Cancel;
    if (name == QLatin1String("ProductionFinish"))
        return Action::Finish;
    if (name == QLatin1String("SellerChecked"))
        return Action::Proof;
    return std::nullopt;
}

std::optional<Action> StageActionOf(const Doubt& doubt)
{
    return StageActionNamed(doubt.decisive.value(0).name);
}

// What the service still holds as the plan left it, of what a release or a stage owes after its
// commit point:
// a step whose field holds another value now (another change set it) is not sent.
QList<Update> StillOwed(const Doubt& doubt, const Order& copy)
{
    // An edit's field left open owes its own value, whatever the field held before.
    if (doubt.kind == Kind::Update)
        return doubt.owed;
    QList<Update> owed;
    for (const Update& update : doubt.owed) {
        const Property_* there = copy.FieldSentAs(update.name);
        const bool unset =
            !there || there->Text().isEmpty() ||
            (update.name.endsWith(QLatin1String("By")) && !Order::IsSetReference(there->Text()));
        if (unset || Holds(copy, update))
            owed.append(update);
    }
    return owed;
}

// Settles a claimed doubt with what the service holds: copy is its copy of the order (null: a new
// order it does not hold). Sends what the change owed where the service holds the plan's own commit
// point and the state read takes it, and marks each part done in the record as it is done; what is
// left (an owed value whose end is not known again, a mail the service refused) stays there for the
// next read. Where another change of the job moved it on, nothing of the plan is sent.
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
    if (doubt.kind == Kind::NewJob) {
        // A new job whose upload broke off: nothing of it is uploaded or released now; the user is
        // told how far it came, unless it is released meanwhile.
        settlement.end = Settlement::End::Held;
        settlement.untold =
            doubt.untold && copy && !Order::IsSetReference(copy->ProductionReleaseByID()->Text());
        settlement.images = doubt.images;
        // What the job's folder holds, not the answers this program saw: the image on its way at the
        // end may have arrived. Unknown (-1) where the folder cannot be read.
        if (settlement.untold)
            settlement.imagesDone = NewOrderSending::ImagesHeld(*copy).value_or(-1);
        Drop(doubt.entry);
        return settlement;
    }
    const bool held = HeldIn(doubt, copy);
    settlement.end = held ? Settlement::End::Held : Settlement::End::NotHeld;
    settlement.untold = doubt.untold;
    settlement.unsent = doubt.unsent;
    if (copy)
        if (const char* movedOn = MovedOn(doubt, *copy, held)) {
            // The world moved on: no owed step, no mail, no send-back.
            settlement.movedOn = movedOn;
            settlement.end = Settlement::End::NotHeld;
            Drop(doubt.entry);
            return settlement;
        }
    if (!held) {
        // The commit point is not on the service: what the plan sent ahead of it, and the service
        // still holds as the plan left it, is sent back, and nothing more goes out.
        QList<Update> taken;
        for (const Update& update : doubt.ahead)
            if (copy && Holds(*copy, update))
                taken.append(update);
        const Undone undone = Undo(doubt.entry, doubt.orderID, taken);
        settlement.kept = undone.kept;
        // The copy shows what the service holds after the send-back, so that a change decided on it
        // does not take the values sent back for another's.
        if (copy)
            for (const Update& update : taken)
                if (!undone.kept.contains(update.name) && update.before != update.value)
                    if (Property_* field = copy->FieldSentAs(update.name))
                        field->SetValue(update.before);
        if (undone.stopped)
            Ended(doubt.entry, false, [](Doubt&) { return true; }); // the rest waits for the next read
        else
            Drop(doubt.entry);
        return settlement;
    }
    if (doubt.kind == Kind::StageAction && !doubt.owed.isEmpty())
        settlement.stageTime = doubt.decisive.value(0);
    Doubt plan = doubt;
    plan.owed = StillOwed(doubt, *copy);
    for (const Update& update : doubt.owed)
        if (!plan.owed.contains(update))
            settlement.changedElsewhere.append(update.name);
    const OwedRun run = RunOwed(doubt.entry, *copy, plan, copy.get(), true);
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

// Where the job as the service holds it no longer is where the plan left it (another change of it,
// elsewhere: a release, a cancel, a finish), the key of the words that say what it holds now;
// nullptr where the plan may still go on (or be undone) by the rules that draw the buttons.
const char* Internal::MovedOn(const Doubt& doubt, const Order& copy, bool held)
{
    const QString status = copy.Status();
    const auto byState = [&]() -> const char* {
        if (status == QLatin1String("STORNO"))
            return "MessageBox_MovedOnCancelled";
        if (status == QLatin1String("FINISH"))
            return "MessageBox_MovedOnFinished";
        if (Order::IsSetReference(copy.ProductionReleaseByID()->Text()))
            return "MessageBox_MovedOnReleased";
        return "MessageBox_MovedOnChanged";
    };
    switch (doubt.kind) {
    case Kind::Creation:
    case Kind::Update:
    case Kind::NewJob:
        return nullptr;
    case Kind::Release:
        // Its own release held: what follows it goes while the job is in production, not to a job
        // cancelled or finished since.
        if (held)
            return status == QLatin1String("STORNO") || status == QLatin1String("FINISH") ? byState()
                                                                                          : nullptr;
        // Not this plan's release: undone only while the job is new, as the plan left it.
        return Allows(copy, Action::Release) ? nullptr : byState();
    case Kind::StageAction: {
        const std::optional<Action> action = StageActionOf(doubt);
        if (!action)
            return nullptr;
        // Held: its user follows only where the state read still takes the action. Not held: the
        // stage done by another change is the world moving on.
        if (held) {
            // Its own user there too: the plan itself ended it (only the answer was lost).
            const bool ownEnd =
                !doubt.owed.isEmpty() && std::all_of(doubt.owed.cbegin(), doubt.owed.cend(),
                                                     [&](const Update& u) { return Holds(copy, u); });
            return ownEnd || Allows(copy, *action) ? nullptr : byState();
        }
        return Shows(copy, *action) || !Allows(copy, *action) ? byState() : nullptr;
    }
    }
    return nullptr;
}

// Whether the service's copy holds the change as this plan made it: a new order made, any other
// with its decisive values (or seen held by an earlier read). A release is told apart from another
// release of the same job by the same user (another workstation, another program) by its own time.
bool Internal::HeldIn(const Doubt& doubt, const OrderPtr& copy)
{
    if (!copy)
        return false;
    if (doubt.kind == Kind::Creation || doubt.kind == Kind::NewJob)
        return copy->Number()->Value().toLongLong() > 0;
    if (doubt.held)
        return true;
    if (!std::all_of(doubt.decisive.cbegin(), doubt.decisive.cend(),
                     [&](const Update& u) { return Holds(*copy, u); }))
        return false;
    if (doubt.kind == Kind::Release)
        if (const std::optional<Update> own = PlannedValue(doubt, "ProductionRelease"))
            return Holds(*copy, *own);
    return true;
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
    return StageActionNamed(settled.stageTime->name);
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
    case Action::Files: {
        // The folder takes changes in the page's states that open the browser for uploads.
        const qint64 state = OrderDetailRules::StateForStatusWord(status, persisted, 0);
        return state == 1 || state == 4;
    }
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
    case Action::Files:
        return false;
    }
    return false;
}

Decision BeforeAction(Order& order, Action action, const QStringList& sending)
{
    Decision decision;
    // The order may be dropped from its list while the read waits.
    const OrderPtr self = order.weak_from_this().lock();
    decision.settled = SettleOpen(order.OrderID()->Text());
    if (decision.settled && decision.settled->Unknown()) {
        decision.go = false;
        decision.told = FailureMessage::Tell(decision.settled->read, FailureMessage::Step::OrderUnknown);
        return decision;
    }
    // Every change acts on the job as the service holds it now, never on the copy a window shows:
    // the settling read tells it, or one read of the order made here.
    OrderPtr copy = decision.settled ? decision.settled->copy : nullptr;
    if (!decision.settled) {
        const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
        const LookupAnswer<OrderPtr> answer = lookup
                                                  ? OrderHeld::Read(order, *lookup)
                                                  : LookupAnswer<OrderPtr>::Failure(CallOutcome::Refusal());
        if (answer.Failed() || !answer.Value()) {
            decision.go = false;
            decision.notRead = true;
            decision.told = FailureMessage::Tell(answer.Failed() ? answer.Outcome() : CallOutcome::Refusal(),
                                                 FailureMessage::Step::OrderRead);
            return decision;
        }
        copy = answer.Value();
    }
    const Settlement settled = decision.settled.value_or(Settlement());
    // A save holds back where a field it would send was changed by another since the page read it;
    // a field only the other change touched is no reason.
    QStringList changedElsewhere;
    if (copy && copy.get() != &order)
        for (const QString& name : sending) {
            // A field the settled change itself holds is this program's own value, not another's.
            if (settled.Held() && settled.fields.contains(name))
                continue;
            const Property_* mine = order.FieldSentAs(name);
            const Property_* there = copy->FieldSentAs(name);
            if (mine && there && mine->Text().compare(there->Text(), Qt::CaseInsensitive) != 0)
                changedElsewhere.append(name);
        }
    if (copy)
        order.TakeHeld(*copy);
    decision.shown = copy != nullptr;
    const QString status = StatusRead(order, decision.settled);
    const auto job = [&](const char* key) { return JobWords(key, order); };
    // A proof may be given again where the state read takes it (the seller checks once more); the
    // other actions are done once.
    const bool doneAlready = action == Action::Proof && !decision.settled
                                 ? status == QLatin1String("PROOFED")
                                 : Shows(order, action) || StageOfTime(settled) == action;
    if (doneAlready) {
        // Done already: by the earlier press, whose owed part went out with the read (or, where that
        // is not known again, goes out at the next read), or by another change elsewhere.
        decision.go = false;
        decision.done = true;
        decision.told =
            settled.open.isEmpty() ? settled.Told() : Stopped(NoLongerKey(order, status, action), settled);
        // Done by another change: the user reads what the service holds. Done by this program's own
        // earlier press: nothing to tell, unless what it still owed went out now.
        const bool sentNow = !settled.sent.isEmpty() || settled.mail.has_value();
        if (decision.told.text.isEmpty() && !decision.settled)
            decision.told = {job(AlreadyKey(action)), MessageBoxRequest::Icon::Information};
        else if (decision.told.text.isEmpty() && sentNow && action == Action::Release)
            decision.told = {job("MessageBox_DoneOwedSentNow") + QLatin1Char(' ') + WhatWasSent(settled),
                             MessageBoxRequest::Icon::Information};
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
    if (!changedElsewhere.isEmpty()) {
        decision.go = false;
        decision.told = ChangedElsewhereWords(changedElsewhere);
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

} // namespace OrderDoubts
