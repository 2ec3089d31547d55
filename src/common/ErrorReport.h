#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The report written when an error reaches the top without being handled. The text is
// built by pure functions so that its exact bytes can be checked.
namespace ErrorReport {

struct Error {
    QString className;
    QString message;
    std::optional<QStringList> stack; // none when the error carries no call chain
};

// Describes an exception in flight: the program's own errors with the call chain where
// they were raised, standard exceptions by their type and text, anything else as unknown.
Error Describe(const std::exception_ptr& error);

// "<system name> Build <kernel version>".
QString OperatingSystemText();

// The report lines, each ended by CR LF.
QString ReportText(const Error& error, const QDateTime& now, const QString& operatingSystem,
                   const QString& longVersion, const QDateTime& buildDate);

// The report without its date line: from the error line to the call chain.
QString ReportBody(const Error& error, const QString& operatingSystem, const QString& longVersion,
                   const QDateTime& buildDate);

// windows-1252 bytes; characters that the code page lacks become "?".
QByteArray ToWindows1252(const QString& text);

// The text of the message box that follows the report.
QString MessageText(const QString& className, const QString& reportPath);

inline const QString kReportFileName = QStringLiteral("report.dmp");

// Full path of the report in the user's desktop folder; empty when there is none.
QString ReportPath();

// Replaces the file with the bytes; false when it could not be written.
bool WriteReportFile(const QString& path, const QByteArray& bytes);

// The message line of the report of a crash without an exception, by signal number.
QString CrashMessage(int signal);

// From now on a crash without an exception (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// writes this report too, named after the signal, with the call chain as addresses in
// their modules; then the program ends by that signal. The texts are prepared now.
void InstallCrashReport(const QString& longVersion, const QDateTime& buildDate);
// A crash ends the program without a report again (before a deliberate abort).
void UninstallCrashReport();

} // namespace ErrorReport
