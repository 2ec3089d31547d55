#pragma once

// For the tests of windows only (it needs widgets).

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <ostream>

// A row in a test's message: its row number and that of each folder above it.
inline void PrintTo(const QModelIndex& index, std::ostream* os)
{
    if (!index.isValid()) {
        *os << "no row";
        return;
    }
    QString path;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        path.prepend(QStringLiteral("/%1").arg(at.row()));
    *os << "row " << path.toStdString();
}

namespace vt::test {

// The rows of an item view that show the focus frame, as its painting draws them: the view is
// rendered once with a style that watches the frames it hands to the platform's style, and a
// frame counts only where the platform's style puts a pixel (some draw it only once the
// keyboard has moved the focus in the window). Each framed row once, by its column-0 index.
class DrawnFocusFrames {
  public:
    static QList<QModelIndex> Of(QAbstractItemView* view)
    {
        auto* watcher = new Watcher(view);
        QStyle* before = view->style();
        const bool own = before != QApplication::style();
        view->setStyle(watcher);
        view->viewport()->grab();
        QList<QModelIndex> rows;
        for (const QRect& frame : watcher->frames) {
            // A frame round a whole row, or round one cell of it.
            const QModelIndex at =
                view->indexAt(QPoint(frame.left() + frame.width() / 2, frame.center().y()));
            const QModelIndex row = at.isValid() ? at.siblingAtColumn(0) : QModelIndex();
            if (!rows.contains(row))
                rows << row;
        }
        view->setStyle(own ? before : nullptr);
        delete watcher;
        return rows;
    }

    // The rows as numbers (an invalid index, a frame round no row, is -1).
    static QList<int> RowsOf(QAbstractItemView* view)
    {
        QList<int> out;
        for (const QModelIndex& index : Of(view))
            out << (index.isValid() ? index.row() : -1);
        return out;
    }

  private:
    class Watcher : public QProxyStyle {
      public:
        explicit Watcher(QAbstractItemView* view)
            : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), mView(view)
        {
        }
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override
        {
            if (element == PE_FrameFocusRect && widget == mView && Visible(element, option, widget))
                frames << painter->transform().mapRect(option->rect);
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
        mutable QList<QRect> frames; // in the viewport's coordinates

      private:
        // Whether the platform's style draws anything for it.
        bool Visible(PrimitiveElement element, const QStyleOption* option, const QWidget* widget) const
        {
            const QRect r = option->rect;
            if (r.isEmpty())
                return false;
            QImage image(r.right() + 4, r.bottom() + 4, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            baseStyle()->drawPrimitive(element, option, &p, widget);
            p.end();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 0)
                        return true;
            return false;
        }
        QPointer<QAbstractItemView> mView;
    };
};

} // namespace vt::test
