#include "orders/ReleaseSequence.h"

#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/Order.h"
#include "orders/OrderCaptions.h"
#include "orders/OrderHeld.h"
#include "orders/OrderUpdates.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

#include <QHash>

namespace ReleaseSequence {

namespace {

// The order's property that a step's field name stands for; nullptr for one without.
Property_* FieldOf(const Order& order, const QString& name)
{
    static const QHash<QString, QString> properties = {
        {QStringLiteral("Express"), QStringLiteral("StrExpress")},
        {QStringLiteral("RequestedDeliver"), QStringLiteral("StrRequestedDeliver")},
        {QStringLiteral("ProductionRelease"), QStringLiteral("StrProductionRelease")},
        {QStringLiteral("ProductionReleaseBy"), QStringLiteral("ProductionReleaseByID")},
        {QStringLiteral("Quantity"), QStringLiteral("Quantity")},
    };
    const auto it = properties.constFind(name);
    return it == properties.constEnd() ? nullptr : order.FindProperty(*it);
}

} // namespace

Outcome Run(OrderUpdates& service, const QString& orderID, const QList<Step>& steps)
{
    Outcome outcome;
    QList<const Step*> taken;
    for (const Step& step : steps) {
        if (!step.release)
            continue;
        if (service.UpdateOrder(orderID, step.name, step.value)) {
            taken.append(&step);
            continue;
        }
        outcome.refused.append(step.name);
        outcome.cause = service.LastOutcome();
        // Newest first; a value the release did not change needs nothing, and an empty one
        // has no form the service takes: the service keeps what it took.
        for (auto it = taken.crbegin(); it != taken.crend(); ++it) {
            const Step& back = **it;
            if (back.before == back.value)
                continue;
            if (back.before.isEmpty() || !service.UpdateOrder(orderID, back.name, back.before))
                outcome.kept.prepend(back.name);
        }
        return outcome;
    }
    outcome.released = true;
    for (const Step& step : steps) {
        if (step.release || service.UpdateOrder(orderID, step.name, step.value))
            continue;
        if (outcome.refused.isEmpty())
            outcome.cause = service.LastOutcome();
        outcome.refused.append(step.name);
    }
    return outcome;
}

OrderHeld::Reading ShowHeld(Order& order, OrderLookup& lookup, const QList<Step>& steps,
                            const Outcome& outcome)
{
    const LookupAnswer<OrderPtr> answer = OrderHeld::Read(order, lookup);
    const OrderPtr held = answer.Failed() ? nullptr : answer.Value();
    for (const Step& step : steps) {
        if (!step.release)
            continue;
        Property_* field = FieldOf(order, step.name);
        if (!field)
            continue;
        if (held) {
            if (const Property_* there = FieldOf(*held, step.name))
                field->SetValue(there->Value());
        } else {
            field->SetValue(outcome.kept.contains(step.name) ? step.value : step.before);
        }
    }
    return {held != nullptr, answer.Outcome()};
}

Outcome WithHeld(const Order& order, const QList<Step>& steps, Outcome outcome)
{
    if (outcome.released || outcome.refused.isEmpty() || !outcome.cause.MayHaveArrived())
        return outcome;
    const QString& cut = outcome.refused.first();
    for (const Step& step : steps) {
        if (!step.release || step.name != cut || outcome.kept.contains(cut))
            continue;
        if (const Property_* field = FieldOf(order, step.name); field && field->Text() != step.before)
            outcome.kept.append(step.name); // the cut-off step is the last one sent
    }
    return outcome;
}

FailureMessage::Told Message(const Outcome& outcome, bool mailed, FailureMessage::Step notReleased,
                             const std::optional<CallOutcome>& notReadAgain)
{
    using FailureMessage::Step;
    if (!outcome.released && notReadAgain)
        return FailureMessage::TellNotReadAgain(outcome.cause, notReleased, OrderCaptions::Of(outcome.kept),
                                                *notReadAgain);
    if (!outcome.released)
        return FailureMessage::Tell(outcome.cause, notReleased, OrderCaptions::Of(outcome.kept));
    FailureMessage::Told told;
    if (!outcome.refused.isEmpty())
        told = FailureMessage::Tell(outcome.cause, Step::AfterRelease, OrderCaptions::Of(outcome.refused));
    if (!mailed) {
        const QString mail = TextDictionary::ForDisplay(Globals::TextItems().GetText(
            told.text.isEmpty() ? QStringLiteral("MessageBox_MailFailed")
                                : QStringLiteral("MessageBox_SellerMailNotSent")));
        told.text = told.text.isEmpty() ? mail : told.text + QLatin1Char('\n') + mail;
        told.icon = MessageBoxRequest::Icon::Warning;
    }
    return told;
}

} // namespace ReleaseSequence
