#include "platform/BusyPointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Only a GUI application has a pointer to change (the core's tests run without one).
bool HasPointer()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

BusyPointer::BusyPointer()
{
    mSince.start();
}

BusyPointer::~BusyPointer()
{
    if (mShown && HasPointer())
        QGuiApplication::restoreOverrideCursor();
}

void BusyPointer::Tick()
{
    if (mShown || mSince.elapsed() < kDelayMs || !HasPointer())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    mShown = true;
}
