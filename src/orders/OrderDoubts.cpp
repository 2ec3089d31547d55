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
#include <QTimer>
#include <algorithm>

namespace OrderDoubts {

namespace {

QHash<QString, Doubt>& Doubts()
{
    static QHash<QString, Doubt> doubts;
    return doubts;
}

// How the doubts of new orders that a read settled ended, until the sending that left them open
// asks (Settle).
QHash<QString, Settlement>& SettledCreations()
{
    static QHash<QString, Settlement> settled;
    return settled;
}

QString KeyOf(const QString& orderID)
{
    return orderID.trimmed().toLower();
}

// Every change of the doubts goes to the user's profile at once, so that a new start finds
// what is still open and nothing settled.
void KeepInProfile()
{
    OrderDoubtsFile::Write(Doubts().values());
}

// Takes the doubt out while it is settled: the calls that settle it let events run, and a read
// meanwhile must not settle it a second time.
std::optional<Doubt> Take(const QString& key)
{
    const auto it = Doubts().find(key);
    if (it == Doubts().end())
        return std::nullopt;
    Doubt doubt = *it;
    Doubts().erase(it);
    KeepInProfile();
    return doubt;
}

// Puts back a doubt whose read failed, unless a newer change of the order left one meanwhile.
void PutBack(const Doubt& doubt)
{
    const QString key = KeyOf(doubt.orderID);
    if (Doubts().contains(key))
        return;
    Doubts().insert(key, doubt);
    KeepInProfile();
}

bool IsCopyOf(const OrderPtr& copy, const QString& key)
{
    return copy && KeyOf(copy->OrderID()->Text()) == key;
}

// Settles a doubt with what the service holds: copy is its copy of the order (null: a new order
// it does not hold). Sends what the change owed where the service holds it.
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
        const bool made = copy && copy->Number()->Value().toLongLong() > 0;
        settlement.end = made ? Settlement::End::Held : Settlement::End::NotHeld;
        if (!made)
            settlement.copy = nullptr;
        return settlement;
    }
    const bool held = copy && std::all_of(doubt.decisive.cbegin(), doubt.decisive.cend(),
                                          [&](const Update& u) { return Holds(*copy, u); });
    settlement.end = held ? Settlement::End::Held : Settlement::End::NotHeld;
    if (!held)
        return settlement;
    if (doubt.kind == Kind::StageAction && !doubt.owed.isEmpty())
        settlement.stageTime = doubt.decisive.value(0);
    if (!doubt.owed.isEmpty()) {
        const std::shared_ptr<OrderUpdates> service = OrderUpdates::Current();
        const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
        if (service && lookup) {
            const Sent sent = SendUpdates(*service, *lookup, *copy, doubt.owed, copy.get());
            settlement.sent = sent.saved;
            settlement.refused = sent.refused;
            settlement.open = sent.open;
            settlement.cause = sent.cause;
        } else {
            for (const Update& update : doubt.owed)
                settlement.refused.append(update.name);
            settlement.cause = CallOutcome::Refusal();
        }
    }
    if (doubt.mail) {
        settlement.mail = SellerMail::Send(*doubt.mail);
        // A mail the service did not take has not gone out: it stays owed for the next read.
        if (settlement.mail->Failed() && !settlement.mail->MayHaveArrived()) {
            settlement.mailOwed = true;
            Owe(*copy, {}, doubt.mail);
        }
    }
    return settlement;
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
        const QString text = TextDictionary::ForDisplay(Globals::Text("MessageBox_OwedMailNotSent"))
                                 .arg(copy->Number()->Text(), copy->Name()->Text());
        told.text = told.text.isEmpty() ? text : told.text + QLatin1Char('\n') + text;
        told.icon = MessageBoxRequest::Icon::Warning;
    }
    return told;
}

void Add(Doubt doubt)
{
    if (!doubt.since.isValid())
        doubt.since = QDateTime::currentDateTimeUtc();
    const QString key = KeyOf(doubt.orderID);
    SettledCreations().remove(key);
    Doubts().insert(key, std::move(doubt));
    KeepInProfile();
}

void Owe(const Order& order, const QList<Update>& owed, const std::optional<SellerMail::Letter>& mail)
{
    const QString key = KeyOf(order.OrderID()->Text());
    Doubt doubt;
    if (const auto it = Doubts().constFind(key); it != Doubts().cend()) {
        doubt = *it;
    } else {
        // Nothing left to find out: what it owes goes out at the next read that shows the order.
        doubt.kind = Kind::Update;
        doubt.orderID = order.OrderID()->Text();
        doubt.customerID = order.CustomerID()->Text();
    }
    for (const Update& update : owed) {
        const auto same = std::find_if(doubt.owed.begin(), doubt.owed.end(),
                                       [&](const Update& u) { return u.name == update.name; });
        if (same != doubt.owed.end())
            same->value = update.value;
        else
            doubt.owed.append(update);
    }
    if (mail)
        doubt.mail = mail;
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
    return Doubts().contains(KeyOf(orderID));
}

void Reset()
{
    Doubts().clear();
    SettledCreations().clear();
    OrderDoubtsFile::Close();
}

void Resume(const QString& service, const QString& user)
{
    // The same user again: memory holds what the file holds.
    if (OrderDoubtsFile::IsOpen(service, user))
        return;
    const OrderDoubtsFile::Opened opened = OrderDoubtsFile::Open(service, user);
    Doubts().clear();
    SettledCreations().clear();
    for (const Doubt& doubt : opened.doubts)
        Doubts().insert(KeyOf(doubt.orderID), doubt);
    QCoreApplication* app = QCoreApplication::instance();
    if (!opened.setAside || !app)
        return;
    // Told once the login's waits are over, in the language of the customer it chose.
    QTimer::singleShot(0, app, [app] {
        EventPump::OutsideWaits(app, [] {
            FailureMessage::Inform({TextDictionary::ForDisplay(Globals::Text("MessageBox_DoubtsNotRead")),
                                    MessageBoxRequest::Icon::Warning});
        });
    });
}

Settlement Settle(const QString& orderID)
{
    const QString key = KeyOf(orderID);
    const std::optional<Doubt> doubt = Take(key);
    if (!doubt)
        return SettledCreations().take(key);
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    Settlement unknown;
    unknown.kind = doubt->kind;
    unknown.end = Settlement::End::Unknown;
    unknown.read = CallOutcome::Refusal();
    if (!lookup) {
        PutBack(*doubt);
        return unknown;
    }
    if (doubt->kind == Kind::Creation) {
        // The whole list answers either way; a service may answer an ID it holds nothing of with
        // a fault, so the order by its ID only adds what a list that cannot be read leaves open.
        const LookupAnswer<QList<OrderPtr>> list = lookup->WholeOrderList(doubt->customerID);
        if (!list.Failed()) {
            for (const OrderPtr& listed : list.Value())
                if (IsCopyOf(listed, key))
                    return Carry(*doubt, listed, list.Outcome());
            return Carry(*doubt, nullptr, list.Outcome());
        }
        const LookupAnswer<OrderPtr> byID = lookup->GetOrderByID(doubt->orderID);
        if (!byID.Failed() && IsCopyOf(byID.Value(), key) && byID.Value()->Number()->Value().toLongLong() > 0)
            return Carry(*doubt, byID.Value(), byID.Outcome());
        PutBack(*doubt);
        unknown.read = list.Outcome();
        return unknown;
    }
    const LookupAnswer<OrderPtr> answer = lookup->GetOrderByID(doubt->orderID);
    if (answer.Failed() || !IsCopyOf(answer.Value(), key)) {
        PutBack(*doubt);
        unknown.read = answer.Outcome();
        return unknown;
    }
    return Carry(*doubt, answer.Value(), answer.Outcome());
}

std::optional<Settlement> BeforeChange(Order& order)
{
    if (!Open(order.OrderID()->Text()))
        return std::nullopt;
    // The order may be dropped from its list while the read waits.
    const OrderPtr self = order.weak_from_this().lock();
    Settlement settlement = Settle(order.OrderID()->Text());
    if (!settlement.Unknown() && settlement.copy && settlement.copy.get() != &order) {
        for (Property_* field : order.ChangedFields())
            if (const Property_* there = settlement.copy->FindProperty(field->Name()))
                field->SetValue(there->Value());
        for (const QString& name : settlement.fields)
            if (Property_* field = order.FieldSentAs(name))
                if (const Property_* there = settlement.copy->FieldSentAs(name))
                    field->SetValue(there->Value());
    }
    return settlement;
}

bool Allows(const Order& order, Action action)
{
    const QString status = order.Status();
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

// Why the state read no longer takes the action, and what the read sent of what was owed.
FailureMessage::Told NoLonger(const Order& order, Action action, const Settlement& settled)
{
    const QString status = order.Status();
    const char* key = "MessageBox_NoLongerPossible";
    if (JobListRules::StatusIn(status, {"STORNO"}))
        key = "MessageBox_NoLongerCancelled";
    else if (JobListRules::StatusIn(status, {"FINISH"}))
        key = "MessageBox_NoLongerFinished";
    else if (action == Action::Cancel && Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        key = "MessageBox_NoLongerCancellable";
    else if ((action == Action::Edit || action == Action::Release) &&
             Order::IsSetReference(order.ProductionReleaseByID()->Text()))
        key = "MessageBox_NoLongerChangeable";
    QStringList sent = OrderCaptions::Of(settled.sent);
    if (settled.mail && !settled.mail->Failed())
        sent.append(TextDictionary::ForDisplay(Globals::Text("Label_SellerMail")));
    const QString what = sent.isEmpty()
                             ? TextDictionary::ForDisplay(Globals::Text("MessageBox_NothingSentNow"))
                             : TextDictionary::ForDisplay(Globals::Text("MessageBox_OnlyOwedSent"))
                                   .replace(QLatin1String("{fields}"), sent.join(QStringLiteral(", ")));
    QStringList lines{TextDictionary::ForDisplay(Globals::Text(key)) + QLatin1Char(' ') + what};
    const FailureMessage::Told owed = settled.Told();
    if (!owed.text.isEmpty())
        lines.append(owed.text);
    return {lines.join(QLatin1Char('\n')), MessageBoxRequest::Icon::Warning};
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
    if (Shows(order, action)) {
        // The earlier press went through: what it owed went out with the read.
        decision.go = false;
        decision.done = true;
        decision.told = settled.Told();
        return decision;
    }
    if (!Allows(order, action)) {
        decision.go = false;
        decision.told = NoLonger(order, action, settled);
        return decision;
    }
    decision.told = settled.Told();
    return decision;
}

void Seen(const QList<OrderPtr>& orders, const QString& customerID, bool whole)
{
    if (Doubts().isEmpty())
        return;
    QList<std::pair<Doubt, OrderPtr>> settled;
    for (const OrderPtr& order : orders) {
        if (!order)
            continue;
        if (std::optional<Doubt> doubt = Take(KeyOf(order->OrderID()->Text())))
            settled.append({std::move(*doubt), order});
    }
    if (whole) {
        // A whole list of the customer is the service's answer: a new order it lacks was not made.
        QStringList missing;
        for (auto it = Doubts().cbegin(); it != Doubts().cend(); ++it)
            if (it->kind == Kind::Creation && it->customerID.compare(customerID, Qt::CaseInsensitive) == 0)
                missing.append(it.key());
        for (const QString& key : missing)
            settled.append({*Take(key), nullptr});
    }
    for (const auto& [doubt, copy] : settled) {
        const Settlement settlement = Carry(doubt, copy, {});
        if (doubt.kind == Kind::Creation)
            SettledCreations().insert(KeyOf(doubt.orderID), settlement);
        TellLater(settlement.Told());
    }
}

Sent SendUpdates(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Update>& updates,
                 const Order* held)
{
    const QString orderID = order.OrderID()->Text();
    Sent sent;
    QList<std::pair<const Update*, CallOutcome>> failed;
    for (const Update& update : updates) {
        if (held && Holds(*held, update))
            continue;
        if (service.UpdateOrder(orderID, update.name, update.value)) {
            if (Property_* field = order.FieldSentAs(update.name))
                field->SetValue(update.value);
            sent.saved.append(update.name);
            continue;
        }
        failed.append({&update, service.LastOutcome()});
    }
    // A value whose answer was lost is read again: one the service holds was saved.
    const bool open =
        std::any_of(failed.cbegin(), failed.cend(), [](const auto& f) { return f.second.MayHaveArrived(); });
    OrderPtr copy;
    if (open) {
        sent.read = OrderHeld::Read(order, lookup);
        if (!sent.read->Failed())
            copy = sent.read->Value();
    }
    QList<Update> owed;
    for (const auto& [update, cause] : failed) {
        if (copy && cause.MayHaveArrived() && Holds(*copy, *update)) {
            if (Property_* field = order.FieldSentAs(update->name))
                field->SetValue(update->value);
            sent.saved.append(update->name);
            continue;
        }
        if (sent.refused.isEmpty() && sent.open.isEmpty())
            sent.cause = cause;
        if (!copy && cause.MayHaveArrived()) {
            // Neither saved nor refused for all we know: owed until a read shows the service holding it.
            sent.open.append(update->name);
            owed.append(*update);
            continue;
        }
        sent.refused.append(update->name);
    }
    if (!owed.isEmpty())
        Owe(order, owed);
    return sent;
}

} // namespace OrderDoubts
