#pragma once

#include <QRgb>
#include <QString>
#include <QtGlobal>
#include <array>

// What the month calendar draws with: one colour for text, fills and outlines; text placed
// at x and its baseline. The widget paints through QPainter; tests record the calls.
class CalendarSurface {
  public:
    virtual ~CalendarSurface() = default;

    virtual void SetColor(QRgb rgb) = 0;
    virtual void SetTextSize(double points) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual void SetItalic(bool italic) = 0;
    virtual double TextWidth(const QString& text) = 0;
    virtual void DrawText(const QString& text, double x, double baseline) = 0;
    virtual void FillRect(qint64 x, qint64 y, qint64 width, qint64 height) = 0;
    // A one-pixel frame inside (x, y, width, height); height 1 is a horizontal rule.
    virtual void DrawRect(qint64 x, qint64 y, qint64 width, qint64 height) = 0;
    // Points (x, y) read in pairs from element 1; element 0 is not used.
    virtual void FillPolygon(const std::array<qint64, 7>& points) = 0;
};
