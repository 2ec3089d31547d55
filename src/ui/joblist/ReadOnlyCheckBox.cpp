#include "ui/joblist/ReadOnlyCheckBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

void ReadOnlyCheckBox::mousePressEvent(QMouseEvent* event)
{
    // Claimed, so nothing below acts on it either.
    event->accept();
}

void ReadOnlyCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void ReadOnlyCheckBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void ReadOnlyCheckBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void ReadOnlyCheckBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        return;
    }
    QCheckBox::keyReleaseEvent(event);
}
