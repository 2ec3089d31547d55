#pragma once

#include <QString>
#include <QtGlobal>

// What the transfer window writes into its lines and bars, from the run's counters.
namespace TransferDisplayText {

// "Upload 2 of 5": the direction word, the items started so far and all items; from is the
// language's " of " with its spaces.
QString TotalsLine(const QString& direction, qint64 started, qint64 total, const QString& from);

// "512 KB of 2.0 MB - 100 KB/s": the bytes of the current item moved so far, its size and
// the speed in bytes per second (cut to whole bytes).
QString BytesLine(qint64 moved, qint64 size, double speed, const QString& from);

// The bar of the whole run: any byte moved shows at least 1; 0 to 100.
int TotalPercent(qint64 moved, qint64 total);

// The bar of the current item: the whole percents reached; 0 to 100. An item of unknown or
// zero size shows 0.
int CurrentPercent(qint64 moved, qint64 size);

} // namespace TransferDisplayText
