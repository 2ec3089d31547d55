#include "ui/update/UpdateQuit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace UpdateQuit {

namespace {

std::function<void()>& InstalledQuit()
{
    static std::function<void()> quit;
    return quit;
}

} // namespace

void Request()
{
    if (InstalledQuit()) {
        InstalledQuit()();
        return;
    }
    // Queued: the caller's own handler finishes first; the application's closing runs then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SetForTests(std::function<void()> quit)
{
    InstalledQuit() = std::move(quit);
}

} // namespace UpdateQuit
