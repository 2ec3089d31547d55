#include "support/UnaskedWindowCheck.h"

#include "ui/common/UnaskedWindow.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

class Check : public QObject {
  public:
    using QObject::QObject;

    void MovesTo(const QWidget* window)
    {
        mUnasked.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
    }
    void Reset() { mUnasked.clear(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && UnaskedWindow::Covers(widget)) {
                MovesTo(widget);
                if (!UnaskedWindow::OpensAsked(widget))
                    mUnasked.append(widget);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            if (widget && event->spontaneous())
                MovesTo(widget->window());
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            if (widget && Unasked(widget->window())) {
                const QWidget* window = widget->window();
                MovesTo(window); // once per window
                ADD_FAILURE() << "the window \"" << window->windowTitle().toStdString()
                              << "\" opened by itself and took a key typed for another window, "
                                 "before the user moved to it";
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool Unasked(const QWidget* window) const
    {
        for (const QPointer<QWidget>& w : mUnasked)
            if (w && w == window && w->isVisible())
                return true;
        return false;
    }

    QList<QPointer<QWidget>> mUnasked;
};

QPointer<Check>& Instance()
{
    static QPointer<Check> check;
    return check;
}

} // namespace

void InstallUnaskedWindowCheck()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (Instance() || !app)
        return;
    Instance() = new Check(app);
    app->installEventFilter(Instance());
}

void UserMovesTo(const QWidget* window)
{
    if (Instance() && window)
        Instance()->MovesTo(window->window());
}

void ResetUnaskedWindowCheck()
{
    if (Instance())
        Instance()->Reset();
}

} // namespace vt::test
