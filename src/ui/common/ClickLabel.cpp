/*
 * Pairs a press with one Released signal; a release with no press before it is accepted but
 * reports nothing.
 */
#include "ui/common/ClickLabel.h"

#include <QMouseEvent>

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    mPressed = true;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!mPressed)
        return;
    mPressed = false;
    emit Released();
}
