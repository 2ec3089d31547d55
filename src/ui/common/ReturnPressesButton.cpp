#include "ui/common/ReturnPressesButton.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// On one push button: Return and Enter without a modifier (the keypad's Enter included) press it.
class ButtonKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!returnKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return QObject::eventFilter(watched, event);
        // A held key presses once, as Space does.
        if (!key->isAutoRepeat())
            button->click();
        event->accept();
        return true;
    }
};

// On one push button: while it holds the keyboard it is drawn as the style draws it once the
// keyboard has moved the focus in the window, also when the focus came by a click (where the
// style shows none): the button that a typed blank or Return would press is seen.
class ButtonFocusMark : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (mPainting || event->type() != QEvent::Paint || !button || !button->hasFocus())
            return QObject::eventFilter(watched, event);
        QWidget* window = button->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange))
            return QObject::eventFilter(watched, event);
        // The style reads the window's state as the button paints; it is put back at once, so
        // nothing else (a list's framed row) sees it.
        mPainting = true;
        window->setAttribute(Qt::WA_KeyboardFocusChange, true);
        QCoreApplication::sendEvent(button, event);
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        mPainting = false;
        return true;
    }

  private:
    bool mPainting = false;
};

// On the application: gives each push button the key filter and the focus mark as it is
// polished before it is first shown. Sees no input.
class ButtonWatch : public QObject {
  public:
    explicit ButtonWatch(QObject* parent)
        : QObject(parent), mKeys(new ButtonKeys(this)), mMark(new ButtonFocusMark(this))
    {
    }

    void Watch(QObject* object)
    {
        if (qobject_cast<QPushButton*>(object)) {
            // Installing again moves the filter to the front; it is still there once.
            for (QObject* filter : {static_cast<QObject*>(mMark), static_cast<QObject*>(mKeys)}) {
                object->removeEventFilter(filter);
                object->installEventFilter(filter);
            }
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish)
            Watch(watched);
        return QObject::eventFilter(watched, event);
    }

  private:
    ButtonKeys* mKeys;
    ButtonFocusMark* mMark;
};

} // namespace

namespace ReturnPressesButton {

void Install()
{
    static QPointer<ButtonWatch> watch;
    QCoreApplication* app = QCoreApplication::instance();
    if (watch || !app)
        return;
    watch = new ButtonWatch(app);
    app->installEventFilter(watch);
    // Buttons shown before now.
    for (QWidget* widget : QApplication::allWidgets())
        watch->Watch(widget);
}

} // namespace ReturnPressesButton
