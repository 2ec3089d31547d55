/*
 * Keeps one process-wide spell that Tick starts and advances and End closes. No timer runs: the
 * pointer changes only inside a Tick that comes after the delay, so a wait has to keep calling
 * Tick.
 */
#include "platform/BusyPointer.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace {

struct Spell {
    bool running = false;
    bool shown = false;
    qint64 since = 0;
    std::function<qint64()> clock;
};

Spell& SpellState()
{
    static Spell spell;
    return spell;
}

qint64 Now()
{
    const Spell& s = SpellState();
    if (s.clock)
        return s.clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

// Only a GUI application has a pointer to change (the core's tests run without one).
bool HasPointer()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void BusyPointer::Tick()
{
    Spell& s = SpellState();
    if (!s.running) {
        s.running = true;
        s.since = Now();
        return;
    }
    // For a spell begun at 1000 ms, a Tick at 1299 returns and one at 1300 shows the pointer. Qt
    // stacks override cursors, so shown limits the spell to one push, which End's single restore
    // undoes.
    if (s.shown || Now() - s.since < kDelayMs || !HasPointer())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    s.shown = true;
}

void BusyPointer::End()
{
    Spell& s = SpellState();
    if (s.shown && HasPointer())
        QGuiApplication::restoreOverrideCursor();
    s.shown = false;
    s.running = false;
}

bool BusyPointer::Busy()
{
    return SpellState().running;
}

bool BusyPointer::Shown()
{
    return SpellState().shown;
}

void BusyPointer::SetClock(std::function<qint64()> clock)
{
    SpellState().clock = std::move(clock);
}
