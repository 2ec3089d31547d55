/*
 * Draws the calendar through a QPainter that it holds by reference, so the painter must outlive
 * the surface. The colour and font set last apply to the measuring and drawing calls that follow.
 * The font setters change the held font and pass it to the painter only when the value differs,
 * while the shape calls narrow their 64-bit coordinates to int for Qt.
 */
#include "ui/calendar/PainterCalendarSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPoint>
#include <QPolygon>

PainterCalendarSurface::PainterCalendarSurface(QPainter& painter, const QFont& baseFont)
    : m_painter(painter), m_font(baseFont), m_color(Qt::black)
{
    // Sizes are the layout's, in pixels, as everywhere in the windows.
    m_font.setPixelSize(10);
    m_font.setBold(false);
    m_font.setItalic(false);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    ApplyFont();
}

void PainterCalendarSurface::ApplyFont()
{
    m_painter.setFont(m_font);
}

void PainterCalendarSurface::SetColor(QRgb rgb)
{
    m_color = QColor::fromRgb(rgb);
    m_painter.setPen(m_color);
}

void PainterCalendarSurface::SetTextSize(double points)
{
    // Rounds to whole pixels and keeps at least 1, because QFont refuses a pixel size of 0 or
    // less: 10.4 gives 10, 0.3 gives 1.
    const int pixels = qMax(1, qRound(points));
    if (m_font.pixelSize() == pixels)
        return;
    m_font.setPixelSize(pixels);
    ApplyFont();
}

void PainterCalendarSurface::SetBold(bool bold)
{
    if (m_font.bold() == bold)
        return;
    m_font.setBold(bold);
    ApplyFont();
}

void PainterCalendarSurface::SetItalic(bool italic)
{
    if (m_font.italic() == italic)
        return;
    m_font.setItalic(italic);
    ApplyFont();
}

double PainterCalendarSurface::TextWidth(const QString& text)
{
    // Measured for the painter's own device, so the width fits the resolution the text is drawn
    // at.
    return QFontMetricsF(m_font, m_painter.device()).horizontalAdvance(text);
}

void PainterCalendarSurface::DrawText(const QString& text, double x, double baseline)
{
    m_painter.setPen(m_color);
    m_painter.drawText(QPointF(x, baseline), text);
}

void PainterCalendarSurface::FillRect(qint64 x, qint64 y, qint64 width, qint64 height)
{
    if (width > 0 && height > 0)
        m_painter.fillRect(QRect(int(x), int(y), int(width), int(height)), m_color);
}

void PainterCalendarSurface::DrawRect(qint64 x, qint64 y, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return;
    // Four edges filled, so the frame covers exactly the pixels inside the rectangle.
    FillRect(x, y, width, 1);
    // The last row inside is y + height - 1: with y 5 and height 4 that is row 8.
    FillRect(x, y + height - 1, width, 1);
    FillRect(x, y, 1, height);
    FillRect(x + width - 1, y, 1, height);
}

void PainterCalendarSurface::FillPolygon(const std::array<qint64, 7>& points)
{
    QPolygon polygon;
    // Skips points[0] and reads x and y pairs at 1 and 2, 3 and 4, 5 and 6, which gives three
    // corners.
    for (int i = 1; i + 1 < int(points.size()); i += 2)
        polygon << QPoint(int(points[i]), int(points[i + 1]));
    // Saved and restored so that the brush set here does not stay on the painter for later
    // drawing.
    m_painter.save();
    m_painter.setPen(m_color);
    m_painter.setBrush(m_color);
    m_painter.drawPolygon(polygon);
    m_painter.restore();
}
