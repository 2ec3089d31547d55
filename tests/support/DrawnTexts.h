#pragma once

// For the tests of windows only (it needs widgets).

#include <QAbstractItemView>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <climits>

namespace vt::test {

// The texts a widget draws and where: its painting is recorded instead of rasterised, so a
// test reads what the user reads, as the style has shortened and placed it.
struct DrawnText {
    QString text;
    QRectF rect; // the text's own box (advance by ascent and descent), in the widget's coordinates
};

class DrawnTexts {
  public:
    static QList<DrawnText> Of(QWidget* widget)
    {
        Device device(widget->size(), widget->logicalDpiX(), widget->logicalDpiY());
        widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        return device.engine.texts;
    }

  private:
    class Engine : public QPaintEngine {
      public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Only the texts are kept; every other drawing ends here.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            texts << DrawnText{item.text(), painter()->transform().mapRect(box)};
        }
        Type type() const override { return QPaintEngine::User; }

        QList<DrawnText> texts;
    };

    class Device : public QPaintDevice {
      public:
        Device(QSize size, int dpiX, int dpiY) : mSize(size), mDpiX(dpiX), mDpiY(dpiY) {}
        QPaintEngine* paintEngine() const override { return &engine; }
        mutable Engine engine;

      protected:
        int metric(PaintDeviceMetric m) const override
        {
            switch (m) {
            case PdmWidth:
                return mSize.width();
            case PdmHeight:
                return mSize.height();
            case PdmWidthMM:
                return mSize.width() * 254 / (10 * mDpiX);
            case PdmHeightMM:
                return mSize.height() * 254 / (10 * mDpiY);
            case PdmDpiX:
            case PdmPhysicalDpiX:
                return mDpiX;
            case PdmDpiY:
            case PdmPhysicalDpiY:
                return mDpiY;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
            }
        }

      private:
        QSize mSize;
        int mDpiX;
        int mDpiY;
    };
};

// The cells of the view's columns whose text is drawn neither whole nor visibly shortened: a
// text must stand inside its cell, and be the cell's text or its start ended by an ellipsis.
// One line per finding, naming row, column and what was drawn.
inline QStringList CutCells(QAbstractItemView* view, const QList<int>& columns)
{
    const QList<DrawnText> drawn = DrawnTexts::Of(view->viewport());
    QStringList out;
    const QChar ellipsis(0x2026);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        for (int column : columns) {
            const QModelIndex index = view->model()->index(row, column);
            const QRect cell = view->visualRect(index);
            const QString whole = index.data().toString();
            QString shown;
            QRectF box;
            for (const DrawnText& t : drawn) {
                if (!cell.contains(t.rect.center().toPoint()))
                    continue;
                shown += t.text;
                box = box.isNull() ? t.rect : box.united(t.rect);
            }
            const QString where = QStringLiteral("row %1, column %2, \"%3\"").arg(row).arg(column).arg(whole);
            if (shown.isEmpty()) {
                out << where + QStringLiteral(": nothing drawn");
                continue;
            }
            const bool whole_ = shown == whole;
            const bool elided = shown.endsWith(ellipsis) && whole.startsWith(shown.chopped(1));
            if (!whole_ && !elided)
                out << where + QStringLiteral(": drawn as \"%1\"").arg(shown);
            // Half a pixel for the rounding of the text's advance.
            if (box.left() < cell.left() - 0.5 || box.right() > cell.right() + 1.5)
                out << where + QStringLiteral(": \"%1\" runs from %2 to %3 past the cell %4 to %5")
                                   .arg(shown)
                                   .arg(box.left())
                                   .arg(box.right())
                                   .arg(cell.left())
                                   .arg(cell.right() + 1);
        }
    }
    return out;
}

} // namespace vt::test
