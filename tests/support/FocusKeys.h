#pragma once

#include <QImage>
#include <QTest>
#include <QWidget>

namespace vt::test {

// The control that has the focus in that widget's window (also while another window is the
// active one: the keys below go where they would go once it is).
inline QWidget* FocusIn(const QWidget* widget)
{
    return widget->window()->focusWidget();
}

// Presses a key on the control that has the focus in the window.
inline void PressIn(const QWidget* window, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        if (QWidget* focus = FocusIn(window))
            QTest::keyClick(focus, key);
}

// Presses Tab, as a user does, until the focus is on target (at most limit presses); true
// when it got there. The focus must already be in target's window.
inline bool TabTo(const QWidget* target, int limit = 40)
{
    for (int i = 0; i < limit && FocusIn(target) != target; ++i)
        PressIn(target, Qt::Key_Tab);
    return FocusIn(target) == target;
}

// Whether the control looks different while it has the focus than once Tab has moved the
// focus on: what a user sees of where the focus is. Its window must be the active one.
inline bool ShowsTheFocus(QWidget* control)
{
    if (!TabTo(control) || !control->hasFocus())
        return false;
    const QImage focused = control->grab().toImage();
    PressIn(control, Qt::Key_Tab);
    if (control->hasFocus())
        return false;
    return control->grab().toImage() != focused;
}

} // namespace vt::test
