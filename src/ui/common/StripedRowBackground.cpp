/*
 * Paints one list cell in two layers: the row's parity and the dark mode setting, read anew at
 * each paint, choose the fill, and the separator goes over it.
 */
#include "ui/common/StripedRowBackground.h"

#include "platform/DarkMode.h"

#include <QPainter>
#include <QPen>

namespace StripedRowBackground {

QColor RowColour(qint64 row, bool dark)
{
    const bool even = row % 2 == 0;
    if (dark)
        return even ? QColor(0x33, 0x33, 0x33) : QColor(0x3F, 0x3F, 0x3F);
    return even ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xF6, 0xF6, 0xF6);
}

QColor SeparatorColour()
{
    return QColor(0xD9, 0xD9, 0xD9);
}

void CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row)
{
    g.fillRect(cell, RowColour(row, DarkMode::IsDarkMode()));
    g.save();
    g.setPen(QPen(SeparatorColour(), 1));
    // QRect::right() is left + width - 1: a cell at 10 that is 20 wide gets its line at 29, inside
    // its own fill.
    const int x = cell.right(); // the cell's last pixel column
    g.drawLine(x, cell.top(), x, cell.bottom());
    g.restore();
}

} // namespace StripedRowBackground
