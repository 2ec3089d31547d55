/*
 * Turns an unhandled error into the report's text and bytes. Describe() reduces an exception to an
 * Error, ReportBody() lays out the lines, and ReportText() puts the date in front of them. For
 * crashes by signal, InstallCrashReport() gives CrashSignals a path, a UTC offset and a body
 * builder that uses the same ReportBody(), so both kinds of report look alike from the error line
 * on.
 */
#include "common/ErrorReport.h"

#include "common/RuntimeException.h"
#include "platform/AtomicFile.h"
#include "platform/CrashSignals.h"
#include "platform/Windows1252.h"

#include <cxxabi.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ErrorReport {

namespace {

const QString kDateForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Gives the readable type name, for example "std::runtime_error" for "St13runtime_error", or the
// raw name when demangling fails. __cxa_demangle allocates its result with malloc, hence the free
// deleter.
QString TypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? QString::fromUtf8(plain.get()) : QString::fromUtf8(type.name());
}

} // namespace

// Rethrows the error to find its type. The handler for RuntimeException stands first so that the
// class name, message and call chain it carries are used. The pointer must not be null, since
// rethrowing a null exception_ptr is undefined.
Error Describe(const std::exception_ptr& error)
{
    Error described;
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeException& e) {
        described.className = e.ClassName();
        described.message = e.Message();
        described.stack = e.Stack();
    } catch (const std::exception& e) {
        // typeid on the caught reference yields the type really thrown: a std::out_of_range is
        // reported as that, not as std::exception.
        described.className = TypeName(typeid(e));
        described.message = QString::fromUtf8(e.what());
    } catch (...) {
        // Works only inside a handler, where an exception is current. A thrown int is named "int";
        // the message stays empty.
        const std::type_info* type = abi::__cxa_current_exception_type();
        described.className = type ? TypeName(*type) : QStringLiteral("UnknownException");
    }
    return described;
}

QString OperatingSystemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" Build ") + QSysInfo::kernelVersion();
}

QString ReportText(const Error& error, const QDateTime& now, const QString& operatingSystem,
                   const QString& longVersion, const QDateTime& buildDate)
{
    return QStringLiteral("Date: ") + now.toString(kDateForm) + QStringLiteral("\r\n") +
           ReportBody(error, operatingSystem, longVersion, buildDate);
}

QString ReportBody(const Error& error, const QString& operatingSystem, const QString& longVersion,
                   const QDateTime& buildDate)
{
    // A message of several lines keeps the report's own line end on each of them.
    QString message = error.message;
    // All line ends become LF before any becomes CR LF, so an existing CR is not doubled:
    // "a\r\nb\rc" turns into "a\nb\nc" and then into "a\r\nb\r\nc".
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    message.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QStringList lines;
    lines << QStringLiteral("Error ") + error.className + QStringLiteral(" occured.") << message << QString()
          << QStringLiteral("System Information:") << QStringLiteral("Operating System ") + operatingSystem
          << QStringLiteral("Myapp Version ") + longVersion
          << QStringLiteral("Build Date ") + buildDate.toString(kDateForm) << QString()
          << QStringLiteral("Call Stack:");
    // No call chain and an empty one give the same text: nothing follows the "Call Stack:" line.
    if (error.stack)
        lines << *error.stack;
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QByteArray ToWindows1252(const QString& text)
{
    return Windows1252::FromUnicode(text);
}

QString MessageText(const QString& className, const QString& reportPath)
{
    return QStringList{
        QStringLiteral("An Error occured."),          QString(),  QStringLiteral("Details: ") + className,
        QStringLiteral("Logfile written to "),        reportPath, QString(),
        QStringLiteral("Application will be closed.")}
        .join(QLatin1Char('\n'));
}

QString ReportPath()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without this test an empty folder would give a path relative to the working directory.
    if (desktop.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir(desktop).filePath(kReportFileName));
}

bool WriteReportFile(const QString& path, const QByteArray& bytes)
{
    return AtomicFile::Write(path, bytes);
}

QString CrashMessage(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("Segmentation fault: the program read or wrote memory it does not own.");
    case SIGABRT:
        return QStringLiteral("Aborted: the program stopped itself after a failed check.");
    case SIGBUS:
        return QStringLiteral("Bus error: the program used memory that cannot be reached.");
    case SIGFPE:
        return QStringLiteral("Arithmetic error: a division by zero or an overflow.");
    case SIGILL:
        return QStringLiteral("Illegal instruction.");
    default:
        return QString();
    }
}

void InstallCrashReport(const QString& longVersion, const QDateTime& buildDate)
{
    const QString operatingSystem = OperatingSystemText();
    CrashSignals::Report report;
    report.path = QFile::encodeName(ReportPath());
    // Seconds east of UTC, as they are at installation.
    report.utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    // Captures the parameters and the local text by reference, so it may be called only until
    // InstallCrashReport() returns. CrashSignals::Install() must therefore build the bodies before
    // it returns and must not keep this function for the moment of the crash.
    report.body = [&](int signal) {
        Error error;
        error.className = QString::fromLatin1(CrashSignals::SignalName(signal));
        error.message = CrashMessage(signal);
        error.stack = QStringList();
        return ToWindows1252(ReportBody(error, operatingSystem, longVersion, buildDate));
    };
    CrashSignals::Install(report);
}

void UninstallCrashReport()
{
    CrashSignals::Uninstall();
}

} // namespace ErrorReport
