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

// The control as it looks with the focus (reached with Tab) and once Tab has moved the focus
// on; empty pictures when the focus did not come or go so. Its window must be the active one.
struct FocusLooks {
    QImage focused, unfocused;
};
inline FocusLooks LooksWithAndWithoutFocus(QWidget* control)
{
    FocusLooks looks;
    if (!TabTo(control) || !control->hasFocus())
        return looks;
    const QImage focused = control->grab().toImage();
    PressIn(control, Qt::Key_Tab);
    if (control->hasFocus())
        return looks;
    looks.focused = focused;
    looks.unfocused = control->grab().toImage();
    return looks;
}

// Whether the control looks different while it has the focus: what a user sees of where the
// focus is.
inline bool ShowsTheFocus(QWidget* control)
{
    const FocusLooks looks = LooksWithAndWithoutFocus(control);
    return !looks.focused.isNull() && looks.focused != looks.unfocused;
}

} // namespace vt::test
