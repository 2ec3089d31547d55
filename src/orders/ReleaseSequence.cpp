#include "orders/ReleaseSequence.h"

#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QHash>
#include <algorithm>

namespace ReleaseSequence {

namespace {

bool Holds(const Order& held, const Step& step)
{
    return OrderDoubts::Holds(held, {step.name, step.value});
}

// The steps after the release itself, as updates.
QList<OrderDoubts::Update> After(const QList<Step>& steps)
{
    QList<OrderDoubts::Update> after;
    for (const Step& step : steps)
        if (!step.release)
            after.append({step.name, step.value});
    return after;
}

} // namespace

Outcome Run(OrderUpdates& service, OrderLookup& lookup, Order& order, const QList<Step>& steps,
            const std::optional<SellerMail::Letter>& mail, bool afterUpload)
{
    const QString orderID = order.OrderID()->Text();
    Outcome outcome;
    QList<const Step*> release;
    for (const Step& step : steps)
        if (step.release)
            release.append(&step);
    if (release.isEmpty())
        return outcome;

    // The whole plan is in the record before its first call: the release's steps up to its last
    // (the commit point), the steps after it and the mail.
    OrderDoubts::Doubt plan;
    plan.kind = OrderDoubts::Kind::Release;
    plan.orderID = orderID;
    plan.customerID = order.CustomerID()->Text();
    for (const Step* step : release)
        plan.ahead.append({step->name, step->value, step->before});
    plan.decisive = {plan.ahead.takeLast()};
    plan.owed = After(steps);
    plan.mail = mail;
    const OrderDoubts::Begun begun =
        afterUpload ? OrderDoubts::ContinueAfterUploads(plan) : OrderDoubts::Begin(plan);
    if (!begun.Kept()) {
        // Not started: nothing was sent.
        outcome.refused.append(release.first()->name);
        outcome.cause = begun.heldBack;
        return outcome;
    }
    const QString entry = begun.entry;
    // The calls up to the commit point: the same runner as a finish's, proof's or cancel's.
    const OrderDoubts::CommitRun run = OrderDoubts::RunToCommit(entry, service, lookup, order, plan);
    if (run.read)
        outcome.read = run.read;
    if (!run.committed) {
        outcome.refused.append(run.failed);
        outcome.cause = run.cause;
        outcome.brokenOff = run.brokenOff;
        outcome.unknown = run.unknown;
        outcome.maybeReleased = run.unknown && run.failed == release.last()->name;
        outcome.kept = run.kept;
        outcome.sent = run.taken;
        if (run.movedOn)
            outcome.movedOn = {TextDictionary::ForDisplay(Globals::Text(run.movedOn))
                                   .arg(order.Number()->Text(), order.Name()->Text()),
                               MessageBoxRequest::Icon::Warning};
        return outcome;
    }
    outcome.released = true;
    // What follows the commit point: the same runner as a settlement's.
    plan.entry = entry;
    const OrderDoubts::OwedRun after = OrderDoubts::RunOwed(entry, order, plan, nullptr, true);
    outcome.refused = after.sent.refused;
    outcome.open = after.sent.open;
    outcome.cause = after.sent.cause;
    outcome.brokenOff = after.brokenOff;
    if (after.sent.read)
        outcome.read = after.sent.read;
    if (mail)
        outcome.mail = after.mail ? *after.mail : after.mailHeldBack;
    return outcome;
}

OrderHeld::Reading ShowHeld(Order& order, OrderLookup& lookup, const QList<Step>& steps, Outcome& outcome)
{
    const LookupAnswer<OrderPtr> answer = outcome.read ? *outcome.read : OrderHeld::Read(order, lookup);
    const OrderPtr held = answer.Failed() ? nullptr : answer.Value();
    for (const Step& step : steps) {
        if (!step.release)
            continue;
        Property_* field = order.FieldSentAs(step.name);
        if (!field)
            continue;
        if (held) {
            if (const Property_* there = held->FieldSentAs(step.name))
                field->SetValue(there->Value());
        } else {
            field->SetValue(outcome.kept.contains(step.name) ? step.value : step.before);
        }
    }
    const auto keptForGood = [&] {
        outcome.keptForGood.clear();
        for (const Step& step : steps)
            if (step.release && step.before.isEmpty() && outcome.kept.contains(step.name))
                outcome.keptForGood.append(step.name);
    };
    if (!held) {
        keptForGood();
        return {false, answer.Outcome()};
    }
    // The service's copy decides what it keeps of the steps sent: a value it holds as sent, which
    // it held otherwise before.
    QStringList kept;
    bool sent = true;
    for (const Step& step : steps) {
        if (!step.release || !sent)
            continue;
        sent = !outcome.refused.contains(step.name); // the failed step is the last one sent
        if (!order.FieldSentAs(step.name)) {
            if (outcome.kept.contains(step.name))
                kept.append(step.name);
        } else if (step.value != step.before && Holds(*held, step)) {
            kept.append(step.name);
        }
    }
    outcome.kept = kept;
    keptForGood();
    return {true, answer.Outcome()};
}

FailureMessage::Told Message(const Outcome& outcome, const CallOutcome& mail,
                             FailureMessage::Step notReleased, const std::optional<CallOutcome>& notReadAgain)
{
    using FailureMessage::Step;
    const bool newJob = notReleased == Step::NewJobRelease;
    if (!outcome.released && !outcome.movedOn.text.isEmpty())
        return outcome.movedOn;
    if (!outcome.released && outcome.unknown && outcome.maybeReleased) {
        // Whether the last step was stored is open: the job may be released.
        const FailureMessage::Told told =
            FailureMessage::Tell(outcome.cause, newJob ? Step::NewJobReleaseUnknown : Step::ReleaseUnknown);
        return FailureMessage::WithNotReadAgain(told, notReadAgain.value_or(CallOutcome()));
    }
    const QStringList stoppedAfter = outcome.kept.isEmpty() ? outcome.sent : outcome.kept;
    if (!outcome.released && outcome.cause.heldBack != CallOutcome::HeldBack::No && !stoppedAfter.isEmpty()) {
        // Stopped by the record after some steps went (a read since may have taken them back
        // already): what the next read takes back, and what the service keeps for good (a value it
        // held none of before).
        const FailureMessage::Told told = FailureMessage::TellStoppedAfterSent(
            outcome.cause, OrderCaptions::Of(stoppedAfter), OrderCaptions::Of(outcome.keptForGood));
        return notReadAgain ? FailureMessage::WithNotReadAgain(told, *notReadAgain) : told;
    }
    if (!outcome.released && notReadAgain && newJob)
        return FailureMessage::WithNotReadAgain(
            FailureMessage::Tell(outcome.cause, notReleased, OrderCaptions::Of(outcome.kept)), *notReadAgain);
    if (!outcome.released && notReadAgain)
        return FailureMessage::TellNotReadAgain(outcome.cause, notReleased, OrderCaptions::Of(outcome.kept),
                                                *notReadAgain);
    if (!outcome.released)
        return FailureMessage::Tell(outcome.cause, notReleased, OrderCaptions::Of(outcome.kept));
    FailureMessage::Told told;
    if (!outcome.refused.isEmpty())
        told = FailureMessage::Tell(outcome.cause, Step::AfterRelease, OrderCaptions::Of(outcome.refused));
    if (!outcome.open.isEmpty()) {
        // Not known whether they were saved: they are not told as unsaved, and a later read sends
        // what the service lacks.
        const FailureMessage::Told open =
            FailureMessage::Tell(outcome.refused.isEmpty() ? outcome.cause : CallOutcome(),
                                 Step::AfterReleaseUnknown, OrderCaptions::Of(outcome.open));
        told.Add(open.text, MessageBoxRequest::Icon::Warning);
    }
    if (mail.heldBack != CallOutcome::HeldBack::No) {
        // Not sent, and kept: it goes once at the job's next read.
        const FailureMessage::Told kept = FailureMessage::TellMailKept(mail);
        told.Add(kept.text, kept.icon);
    } else if (mail.Failed()) {
        // A mail whose answer was lost may have gone out: it is not told as unsent.
        const char* key =
            mail.MayHaveArrived()
                ? (told.text.isEmpty() ? "MessageBox_MailUnknown" : "MessageBox_SellerMailUnknown")
                : (told.text.isEmpty() ? "MessageBox_MailFailed" : "MessageBox_SellerMailNotSent");
        told.Add(TextDictionary::ForDisplay(Globals::TextItems().GetText(QLatin1String(key))),
                 MessageBoxRequest::Icon::Warning);
    }
    return told;
}

} // namespace ReleaseSequence
