#include "platform/TerminationSignals.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals {

namespace {

constexpr std::array<int, 3> kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

std::atomic<int> gWriteEnd{-1};
int gReadEnd = -1;
QPointer<QSocketNotifier> gNotifier;
std::function<void(int)> gOnSignal;

void Handler(int signal)
{
    // Only what a signal handler may do: one write(2), errno as it was.
    const int saved = errno;
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
    }
    errno = saved;
}

void Read()
{
    unsigned char numbers[16];
    const ssize_t n = ::read(gReadEnd, numbers, sizeof numbers);
    for (ssize_t i = 0; i < n; ++i) {
        // A copy: the call may install anew.
        const std::function<void(int)> onSignal = gOnSignal;
        if (onSignal)
            onSignal(numbers[i]);
    }
}

} // namespace

void Install(QObject* owner, std::function<void(int signal)> onSignal)
{
    gOnSignal = std::move(onSignal);
    if (gReadEnd < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        gReadEnd = fds[0];
        gWriteEnd = fds[1];
    }
    if (!gNotifier || gNotifier->parent() != owner) {
        delete gNotifier;
        gNotifier = new QSocketNotifier(gReadEnd, QSocketNotifier::Read, owner);
        QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [] { Read(); });
    }
    struct sigaction action {};
    action.sa_handler = &Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
}

void Uninstall()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    delete gNotifier;
    gOnSignal = nullptr;
}

} // namespace TerminationSignals
