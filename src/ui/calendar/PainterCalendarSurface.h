#pragma once

#include "orders/CalendarSurface.h"

#include <QColor>
#include <QFont>

class QPainter;

// The calendar's drawing surface on a QPainter: text at x and its baseline in the widget's
// font face, exact one-pixel frames, no antialiasing of shapes.
class PainterCalendarSurface : public CalendarSurface {
  public:
    PainterCalendarSurface(QPainter& painter, const QFont& baseFont);

    void SetColor(QRgb rgb) override;
    void SetTextSize(double points) override;
    void SetBold(bool bold) override;
    void SetItalic(bool italic) override;
    double TextWidth(const QString& text) override;
    void DrawText(const QString& text, double x, double baseline) override;
    void FillRect(qint64 x, qint64 y, qint64 width, qint64 height) override;
    void DrawRect(qint64 x, qint64 y, qint64 width, qint64 height) override;
    void FillPolygon(const std::array<qint64, 7>& points) override;

  private:
    void ApplyFont();

    QPainter& m_painter;
    QFont m_font;
    QColor m_color;
};
