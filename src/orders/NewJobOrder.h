#pragma once

#include "model/CustomDateTime.h"

#include <QString>
#include <QtGlobal>

class Order;

// What the job wizard writes into a new job's order, and the one contract of its delivery
// date: the chosen local wall-clock time is stored converted to UTC once (by the offset in
// force at that date), and the release moves that UTC time by the upload's duration, so
// the service receives the chosen time in UTC plus the time the upload took.
namespace NewJobOrder {

struct Input {
    QString name;     // as typed, blanks included
    QString info;     // as typed
    QString quantity; // the count field's text
    bool clipping = false;
    bool masking = false;
    bool alphaMask = false;
    bool colorCorrection = false;
    bool composing = false;
    bool vectorization = false;
};

// Name, info, quantity and the six operations, in this order. The quantity is the whole
// number the count text begins with (the service holds a whole number of images).
void FillIn(Order& order, const Input& input);

// After the service gave the order its number: the order exists there, carries the number
// and the chosen delivery date in UTC.
void Created(Order& order, int number, const CustomDateTime& chosenLocal);

// The stored form of a chosen local delivery date: UTC service text.
QString StoredDelivery(const CustomDateTime& chosenLocal);

// The delivery sent at the release: the stored UTC text moved later by minutes. The
// not-set value for a stored text that is no service date.
CustomDateTime ReleasedDelivery(const QString& storedText, qint64 minutes);

// Whole minutes between two readings of one clock; never negative, so a clock set back
// during the upload moves nothing.
qint64 UploadMinutes(qint64 startMSecs, qint64 endMSecs);

} // namespace NewJobOrder
