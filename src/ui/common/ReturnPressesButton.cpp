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

// On the application: gives each push button the key filter as it is polished before it is
// first shown. Sees no input.
class ButtonWatch : public QObject {
  public:
    explicit ButtonWatch(QObject* parent) : QObject(parent), mKeys(new ButtonKeys(this)) {}

    void Watch(QObject* object)
    {
        if (qobject_cast<QPushButton*>(object)) {
            // Installing again moves the filter to the front; it is still there once.
            object->removeEventFilter(mKeys);
            object->installEventFilter(mKeys);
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
