#include "orders/ReleaseSequence.h"

#include "orders/OrderUpdates.h"
#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

namespace ReleaseSequence {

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
        // Newest first; an empty value has no form the service takes, and a value the
        // release did not change needs nothing.
        for (auto it = taken.crbegin(); it != taken.crend(); ++it)
            if (!(*it)->before.isEmpty() && (*it)->before != (*it)->value)
                service.UpdateOrder(orderID, (*it)->name, (*it)->before);
        return outcome;
    }
    outcome.released = true;
    for (const Step& step : steps)
        if (!step.release && !service.UpdateOrder(orderID, step.name, step.value))
            outcome.refused.append(step.name);
    return outcome;
}

QString Message(const Outcome& outcome, bool mailed)
{
    const TextDictionary& texts = Globals::TextItems();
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
