#pragma once

#include <QByteArray>
#include <functional>

// Last words of a program that crashes without an exception (a null pointer, an abort):
// SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL write a report prepared in advance and then
// end the program by the same signal. A signal handler may not allocate, lock or use the
// usual formatting, so everything but the date and the call chain is made at
// installation; the handler only formats digits and calls write(2).
namespace CrashSignals {

struct Report {
    // Where the report goes (file-system bytes); empty: only the line on stderr.
    QByteArray path;
    // Added to the UTC time of the crash for the "Date: " line (seconds east of UTC).
    qint64 utcOffset = 0;
    // Ends every line the handler writes itself.
    QByteArray lineEnd = "\r\n";
    // Per signal, asked once at installation: the report after its date line, up to and
    // including the call-chain heading. One line per frame follows it.
    std::function<QByteArray(int signal)> body;
};

// Short name of a signal ("SIGSEGV"); "" for another one.
const char* SignalName(int signal);

// Prepares the texts and installs the handlers, on an alternate stack so that a stack
// overflow is reported too. A second call replaces the prepared texts.
void Install(const Report& report);
// Puts the default handling back: a crash after this ends the program without a report.
void Uninstall();

} // namespace CrashSignals
