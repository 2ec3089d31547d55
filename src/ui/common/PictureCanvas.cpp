/*
 * Paints a picture that is asked for at each paint: straight onto the widget while enabled,
 * otherwise by way of a pixmap that the style greys.
 */
#include "ui/common/PictureCanvas.h"

#include "common/Pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

PictureCanvas::PictureCanvas(PictureSource picture, QWidget* parent) : QWidget(parent), mPicture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QIcon* picture = mPicture ? mPicture() : nullptr;
    if (isEnabled()) {
        Pictures::DrawStretched(painter, picture, QRectF(rect()));
        return;
    }
    // Disabled, the picture is drawn as the style draws a disabled icon.
    const qreal scale = devicePixelRatioF();
    // Sized in device pixels: at a scale of 1.5, a 100 x 40 widget gets 150 x 60. The ratio set
    // next lets the painting below keep widget coordinates.
    QPixmap drawn(size() * scale);
    drawn.setDevicePixelRatio(scale);
    drawn.fill(Qt::transparent);
    {
        // The block ends this painter before the style reads the pixmap.
        QPainter onPixmap(&drawn);
        Pictures::DrawStretched(onPixmap, picture, QRectF(rect()));
    }
    QStyleOption option;
    option.initFrom(this);
    painter.drawPixmap(0, 0, style()->generatedIconPixmap(QIcon::Disabled, drawn, &option));
}

void PictureCanvas::mousePressEvent(QMouseEvent* event)
{
    // Not claimed: the press goes on to whatever lies below.
    event->ignore();
    emit Pressed();
}
