#include "ui/common/PictureCanvas.h"

#include "common/Pictures.h"

#include <QMouseEvent>
#include <QPainter>

PictureCanvas::PictureCanvas(PictureSource picture, QWidget* parent) : QWidget(parent), mPicture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Pictures::DrawStretched(painter, mPicture ? mPicture() : nullptr, QRectF(rect()));
}

void PictureCanvas::mousePressEvent(QMouseEvent* event)
{
    // Not claimed: the press goes on to whatever lies below.
    event->ignore();
    emit Pressed();
}
