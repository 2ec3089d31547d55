/*
 * Swallows the mouse events and the keys that would toggle a check box, leaving its look enabled,
 * and draws the focus frame round the box itself after the base class has painted.
 */
#include "ui/joblist/ReadOnlyCheckBox.h"

#include "ui/common/FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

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

// A button clicks when Space is released, so the release is held back like the press.
void ReadOnlyCheckBox::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        event->accept();
        return;
    }
    QCheckBox::keyReleaseEvent(event);
}

void ReadOnlyCheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    // Without a caption the style has nothing to frame: the frame goes round the box.
    QStyleOptionButton option;
    initStyleOption(&option);
    QPainter painter(this);
    // Drawn last, to lie over the box. A 13 by 13 indicator at (0, 0) gives a 16 by 16 frame at
    // (-2, -2).
    FocusFrame::Paint(
        painter, *this,
        style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this).adjusted(-2, -2, 1, 1));
}
