/*
 * Writes a report from inside the handler of a fatal signal, where allocating memory or calling Qt
 * could hang or fail again. Install therefore does that work beforehand: it builds the texts for
 * each signal, lists the loaded modules, publishes the result through an atomic pointer and then
 * registers Handle. On a crash Handle writes date, body and call chain to a temporary file,
 * renames it over the report, prints one line to stderr and raises the signal again. Modules
 * loaded after Install appear as bare addresses.
 */
#include "platform/CrashSignals.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

#include <QFileInfo>
#include <array>
#include <atomic>
#include <vector>

namespace CrashSignals {

namespace {

// A signal's position here is also its index into bodies, written and notWritten.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = int(std::size(kSignals));
constexpr int kMaxFrames = 64;

// The range from start up to but not including end decides which module an address belongs to;
// printed offsets count from base.
struct Module {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t base = 0;
    QByteArray name;
};

// Everything the handler needs, made before any crash and never changed afterwards (a new
// installation makes a new one; the old one is kept, a handler may still read it).
struct Prepared {
    QByteArray path;
    QByteArray temporaryPath;
    // Seconds added to the UTC time, because converting to local time is not allowed in a handler.
    // It is fixed at Install, so a later clock change for summer time does not show.
    qint64 utcOffset = 0;
    QByteArray lineEnd;
    std::array<QByteArray, kSignalCount> bodies;
    std::array<QByteArray, kSignalCount> written;
    std::array<QByteArray, kSignalCount> notWritten;
    std::vector<Module> modules;
};

std::atomic<const Prepared*> gPrepared{nullptr};
// Never set back, so a process writes at most one report.
std::atomic<bool> gHandling{false};
// Gives Handle room to run when the crash is a stack overflow and the normal stack is used up.
alignas(16) char gAlternateStack[64 * 1024];

int IndexOf(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            return i;
    return -1;
}

// The loaded objects with their address ranges, so that a frame can be named
// "libQt6Core.so.6+0x1a2b3" without asking the dynamic linker inside the handler.
std::vector<Module> LoadedModules()
{
    std::vector<Module> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Module m;
            m.base = info->dlpi_addr;
            // Starts at the maximum so that the first loadable segment sets it. An object without
            // one keeps start above end and is left out below.
            m.start = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                m.start = std::min<uintptr_t>(m.start, info->dlpi_addr + segment.p_vaddr);
                m.end = std::max<uintptr_t>(m.end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
            }
            const QByteArray file = info->dlpi_name ? QByteArray(info->dlpi_name) : QByteArray();
            // The main executable is listed with an empty name, so its file name is taken from the
            // process's own link.
            if (file.isEmpty())
                m.name = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                             .fileName()
                             .toLocal8Bit();
            else
                m.name = QFileInfo(QString::fromLocal8Bit(file)).fileName().toLocal8Bit();
            if (m.start < m.end && !m.name.isEmpty())
                static_cast<std::vector<Module>*>(data)->push_back(m);
            return 0;
        },
        &modules);
    return modules;
}

// ---- writing without the C library's formatting

class Out {
  public:
    explicit Out(int fd) : mFd(fd) {}
    void Chars(const char* text, size_t size)
    {
        while (size > 0 && mOk) {
            // A write may take only part of the text, so the loop goes on with the rest, and an
            // interrupted one is repeated. Any other failure sticks in mOk and silences later
            // output, which lets WriteReport check once at the end.
            const ssize_t n = ::write(mFd, text, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                mOk = false;
                return;
            }
            text += n;
            size -= size_t(n);
        }
    }
    void Chars(const char* text) { Chars(text, std::strlen(text)); }
    void Bytes(const QByteArray& bytes) { Chars(bytes.constData(), size_t(bytes.size())); }
    // Digits are produced lowest first, padded, then reversed: 7 with width 2 becomes "7", "70"
    // and finally "07". The loop runs at least once, so 0 prints as "0".
    void Number(uint64_t value, int base, int width = 1)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % uint64_t(base)];
            value /= uint64_t(base);
        } while (value > 0 && n < int(sizeof digits));
        while (n < width && n < int(sizeof digits))
            digits[n++] = '0';
        char text[32];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        Chars(text, size_t(n));
    }
    bool Ok() const { return mOk; }

  private:
    int mFd;
    bool mOk = true;
};

// "yyyy-MM-dd HH:mm:ss" of seconds since 1970 (days to a civil date, as in the proleptic
// Gregorian calendar).
void WriteDate(Out& out, int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 needs correcting: -1 second gives day 0
    // and rest -1, which becomes day -1 and rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves day 0 to 1 March of year 0, which puts the leap day at the end of a counted year. An
    // era is 400 years, or 146097 days. For 1 January 1970, days is 719468, era 4, dayOfEra
    // 135080, yearOfEra 369 and dayOfYear 306; mp is then 10, giving day 1 and month 1.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the year that began the March before, so they belong to the next
    // calendar year: 369 + 1600 + 1 is 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Number takes unsigned values, so a negative year is written as 0000.
    out.Number(uint64_t(std::max<int64_t>(year, 0)), 10, 4);
    out.Chars("-");
    out.Number(uint64_t(month), 10, 2);
    out.Chars("-");
    out.Number(uint64_t(day), 10, 2);
    out.Chars(" ");
    out.Number(uint64_t(rest / 3600), 10, 2);
    out.Chars(":");
    out.Number(uint64_t(rest / 60 % 60), 10, 2);
    out.Chars(":");
    out.Number(uint64_t(rest % 60), 10, 2);
}

void WriteFrame(Out& out, const Prepared& p, void* frame)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(frame);
    for (const Module& m : p.modules) {
        if (address >= m.start && address < m.end) {
            out.Bytes(m.name);
            out.Chars("+0x");
            out.Number(address - m.base, 16);
            out.Bytes(p.lineEnd);
            return;
        }
    }
    out.Chars("0x");
    out.Number(address, 16);
    out.Bytes(p.lineEnd);
}

uintptr_t FaultAddress(void* context)
{
    if (!context)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    // The instruction pointer saved when the signal struck. Where the architecture is not handled,
    // the 0 returned makes WriteReport keep the whole chain.
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

bool WriteReport(const Prepared& p, int index, void* context)
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // The chain starts where the program failed, not in this handler.
    int first = 0;
    // If no frame equals the fault address, first stays 0 and the handler's own frames are written
    // too.
    if (const uintptr_t fault = FaultAddress(context)) {
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<uintptr_t>(frames[i]) == fault) {
                first = i;
                break;
            }
        }
    }

    ::unlink(p.temporaryPath.constData());
    // O_EXCL accepts only a newly created file, which is why any leftover of the same name is
    // removed just before.
    const int fd =
        ::open(p.temporaryPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    Out out(fd);
    out.Chars("Date: ");
    WriteDate(out, int64_t(std::time(nullptr)) + p.utcOffset);
    out.Bytes(p.lineEnd);
    out.Bytes(p.bodies[size_t(index)]);
    for (int i = first; i < count; ++i)
        WriteFrame(out, p, frames[i]);
    // The data is forced to disk before the rename, so the report's name is not given to a file
    // whose contents could still be lost.
    const bool written = out.Ok() && ::fsync(fd) == 0;
    ::close(fd);
    // The old report is replaced only by a complete one.
    if (!written || ::rename(p.temporaryPath.constData(), p.path.constData()) != 0) {
        ::unlink(p.temporaryPath.constData());
        return false;
    }
    return true;
}

void Handle(int signal, siginfo_t*, void* context)
{
    const Prepared* p = gPrepared.load();
    const int index = IndexOf(signal);
    // A second crash while reporting, from any thread, ends the program at once.
    if (p && index >= 0 && !gHandling.exchange(true)) {
        // With an empty path no file is tried and the "could not be written" line is printed.
        const bool written = !p->path.isEmpty() && WriteReport(*p, index, context);
        Out err(STDERR_FILENO);
        err.Bytes(written ? p->written[size_t(index)] : p->notWritten[size_t(index)]);
    }
    // The handler was reset on entry: the signal now ends the program as it would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "";
    }
}

void Install(const Report& report)
{
    auto* p = new Prepared; // lives for the process: a handler may read it at any time
    p->path = report.path;
    // Beside the report, so the rename stays within one file system and replaces it in one step;
    // the process ID keeps two running programs apart.
    p->temporaryPath = report.path + ".crash-" + QByteArray::number(qint64(::getpid()));
    p->utcOffset = report.utcOffset;
    p->lineEnd = report.lineEnd;
    for (int i = 0; i < kSignalCount; ++i) {
        const QByteArray name = SignalName(kSignals[i]);
        // The callback runs now, once per signal, and not during a crash, so a body holds what was
        // known at Install.
        p->bodies[size_t(i)] = report.body ? report.body(kSignals[i]) : QByteArray();
        p->written[size_t(i)] = "Unhandled error " + name + ": report written to " + report.path + "\n";
        p->notWritten[size_t(i)] =
            "Unhandled error " + name + ": the report could not be written to " + report.path + "\n";
    }
    p->modules = LoadedModules();
    // Published before the handlers are registered, so that Handle finds complete data from the
    // first signal on.
    gPrepared.store(p);

    // The first call of backtrace loads the unwinder, which must not happen in a handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &Handle;
    // SA_SIGINFO delivers the context FaultAddress reads, SA_ONSTACK selects the alternate stack,
    // and SA_RESETHAND restores the default action on entry. The signal stays blocked while Handle
    // runs, so the one it raises takes effect when it returns.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void Uninstall()
{
    // Sets the default action, not the handlers that stood before Install. The prepared data stays
    // in place because a handler may still be reading it.
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
}

} // namespace CrashSignals
