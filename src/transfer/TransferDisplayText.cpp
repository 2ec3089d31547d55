#include "transfer/TransferDisplayText.h"

#include "transfer/TransferModule.h"

#include <cmath>

namespace TransferDisplayText {

namespace {

// A quotient as a bar value: what is not a number, or below 0, is 0; above 100 is 100
// (an upload counts its form framing and every retried attempt into the moved bytes).
int BarValue(double percent)
{
    if (!(percent > 0.0))
        return 0;
    return percent >= 100.0 ? 100 : int(percent);
}

} // namespace

QString TotalsLine(const QString& direction, qint64 started, qint64 total, const QString& from)
{
    return direction + QLatin1Char(' ') + QString::number(started) + from + QString::number(total);
}

QString BytesLine(qint64 moved, qint64 size, double speed, const QString& from)
{
    // Cut toward zero; a speed libcurl cannot tell, or an absurd one, shows as 0.
    const qint64 perSecond = std::isfinite(speed) && std::fabs(speed) < 9.0e18 ? qint64(speed) : 0;
    return TransferModule::FormatBytes(moved) + from + TransferModule::FormatBytes(size) +
           QStringLiteral(" - ") + TransferModule::FormatBytes(perSecond) + QStringLiteral("/s");
}

int TotalPercent(qint64 moved, qint64 total)
{
    if (total <= 0)
        return 0;
    return BarValue(std::ceil(double(moved) / double(total) * 100.0));
}

int CurrentPercent(qint64 moved, qint64 size)
{
    if (size <= 0)
        return 0;
    return BarValue(double(moved) / double(size) * 100.0);
}

} // namespace TransferDisplayText
