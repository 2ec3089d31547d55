/*
 * Writes the job wizard's input into an order and carries its delivery date from local wall-clock
 * time to stored UTC text and on to the time sent at the release. FillIn works on the order before
 * it is made, Created once it has a number, and ReleasedDelivery reads back the text that
 * StoredDelivery wrote.
 */
#include "orders/NewJobOrder.h"

#include "orders/Order.h"
#include "settings/LeadingInteger.h"

#include <QDateTime>
#include <QTimeZone>

namespace NewJobOrder {

void FillIn(Order& order, const Input& input)
{
    order.Name()->SetValue(input.name);
    order.Info()->SetValue(input.info);
    order.Quantity()->SetValue(SettingsText::LeadingInteger(input.quantity));
    order.Clipping(input.clipping);
    order.Masking(input.masking);
    order.AlphaMask(input.alphaMask);
    order.ColorCorrection(input.colorCorrection);
    order.Composing(input.composing);
    order.Vectorization(input.vectorization);
}

void Created(Order& order, int number, const CustomDateTime& chosenLocal)
{
    order.IsPersistend(true);
    order.Number()->SetValue(qint64(number));
    order.StrRequestedDeliver()->SetValue(StoredDelivery(chosenLocal));
}

QString StoredDelivery(const CustomDateTime& chosenLocal)
{
    return chosenLocal.RemoveGTMOffset().ToDBDateTimeString();
}

CustomDateTime ReleasedDelivery(const QString& storedText, qint64 minutes)
{
    const CustomDateTime stored(storedText);
    // A text that gives no date leaves here, before any minutes are added to it.
    if (!stored.IsSet())
        return stored;
    // Moved on the UTC time line itself: no local clock change can shift it.
    const QDateTime moved = QDateTime(stored.Date(), stored.Time(), QTimeZone::utc()).addSecs(minutes * 60);
    return CustomDateTime(moved.date(), moved.time());
}

qint64 UploadMinutes(qint64 startMSecs, qint64 endMSecs)
{
    // The division drops a started minute: 119999 ms gives 1, 59999 ms gives 0.
    return endMSecs > startMSecs ? (endMSecs - startMSecs) / 60000 : 0;
}

} // namespace NewJobOrder
