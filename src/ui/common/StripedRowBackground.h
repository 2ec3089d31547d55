#pragma once

#include <QColor>
#include <QRect>
#include <QtGlobal>

class QPainter;

// The cell background of the striped lists (the order list and the server file tree): one
// routine for both, so they look alike.
namespace StripedRowBackground {

// White and light grey rows, or two dark greys in dark mode; row 0 is an even row.
QColor RowColour(qint64 row, bool dark);
// The separator line at each cell's right edge, in light and dark mode alike.
QColor SeparatorColour();

// Fills the cell with its row's stripe (dark mode as the desktop shows it now) and draws the
// separator in the cell's last pixel column. The list draws its selection over it.
void CellBackgroundPaint(QPainter& g, const QRect& cell, qint64 row);

} // namespace StripedRowBackground
