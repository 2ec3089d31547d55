#include "orders/ReleaseSequence.h"

#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/Order.h"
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
        outcome.notReached = service.NotReachedText();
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
    for (const Step& step : steps)
        if (!step.release && !service.UpdateOrder(orderID, step.name, step.value))
            outcome.refused.append(step.name);
    return outcome;
}

void ShowHeld(Order& order, OrderLookup& lookup, const QList<Step>& steps, const Outcome& outcome)
{
    const QString id = order.OrderID()->Text();
    OrderPtr held = lookup.GetOrderByID(id);
    // An empty reply is no copy of this order.
    if (held && held->OrderID()->Text().compare(id, Qt::CaseInsensitive) != 0)
        held.reset();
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
}

QString Message(const Outcome& outcome, bool mailed)
{
    const TextDictionary& texts = Globals::TextItems();
    // Nothing is known of what the service holds: no refusal to speak of.
    if (!outcome.released && !outcome.notReached.isEmpty())
        return TextDictionary::ForDisplay(outcome.notReached);
    if (!outcome.released && !outcome.kept.isEmpty())
        return TextDictionary::ForDisplay(
            texts.GetText(QStringLiteral("MessageBox_ReleaseNotPutBack"))
                .replace(QLatin1String("{fields}"), outcome.kept.join(QStringLiteral(", "))));
    if (!outcome.released)
        return TextDictionary::ForDisplay(texts.GetText(QStringLiteral("MessageBox_UpdateFailed")));
    QStringList parts;
    if (!outcome.refused.isEmpty())
        parts << texts.GetText(QStringLiteral("MessageBox_ReleasePartlyTaken"))
                     .replace(QLatin1String("{fields}"), outcome.refused.join(QStringLiteral(", ")));
    if (!mailed)
        parts << texts.GetText(parts.isEmpty() ? QStringLiteral("MessageBox_MailFailed")
                                               : QStringLiteral("MessageBox_SellerMailNotSent"));
    return TextDictionary::ForDisplay(parts.join(QStringLiteral("\r\n")));
}

} // namespace ReleaseSequence
