/*
 * Passes the exit code to the installed handler, otherwise to QCoreApplication::exit(), which
 * returns to its caller: code after Quit() still runs.
 */
#include "ui/common/ProgramQuit.h"

#include <QCoreApplication>

namespace {

std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}

} // namespace

namespace ProgramQuit {

void Quit(int exitCode)
{
    if (Handler())
        Handler()(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

void SetHandler(std::function<void(int exitCode)> handler)
{
    Handler() = std::move(handler);
}

} // namespace ProgramQuit
