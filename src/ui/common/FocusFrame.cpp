/*
 * Draws the style's focus rectangle, either on request or through an event filter that adds it to
 * a widget's own painting. The filter acts on paint events only while the widget has the focus and
 * lets the others through.
 */
#include "ui/common/FocusFrame.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace {

class Over final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || mPainting || event->type() != QEvent::Paint || !widget->hasFocus())
            return false;
        // The widget paints itself first; the frame goes on top.
        mPainting = true;
        // Called directly, event() passes by the event filters, so this call does not come back
        // here. The cast is needed because event() is protected in QWidget but public in QObject.
        static_cast<QObject*>(widget)->event(event);
        mPainting = false;
        QPainter painter(widget);
        FocusFrame::Paint(painter, *widget, widget->rect().adjusted(3, 3, -3, -3));
        // The widget has already painted; returning false would make it paint again over the
        // frame.
        return true;
    }

  private:
    bool mPainting = false;
};

} // namespace

namespace FocusFrame {

void Paint(QPainter& painter, const QWidget& widget, const QRect& rect)
{
    if (!widget.hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = rect;
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

void Install(QWidget* widget)
{
    // The widget is the filter's parent, so the filter is deleted with it.
    if (widget)
        widget->installEventFilter(new Over(widget));
}

} // namespace FocusFrame
