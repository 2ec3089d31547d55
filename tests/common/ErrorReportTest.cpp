/*
 * Checks how an error turns into a report: an exception is described by class name, message and
 * call stack, the parts are joined into text with Windows line ends, encoded to one byte per
 * character and written to a file. The text tests pass in fixed dates so that whole strings can be
 * compared. The crash tests run the crash in a child process, because the signal kills it, and the
 * parent then reads the file the child left behind. They share a private home folder, in which the
 * Desktop folder is made before the report path is checked.
 */
#include "common/ErrorReport.h"
#include "common/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

#include "support/FileSizeLimit.h"
#include "support/PrivateHome.h"

namespace {

// Sits in an unnamed namespace, so the expected class name "NilObjectException" also shows that
// Describe leaves that qualifier out.
class NilObjectException : public RuntimeException {
  public:
    using RuntimeException::RuntimeException;
};

// Builds a local time without milliseconds. The report prints the same digits back, whatever time
// zone the test runs in.
QDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(ErrorReportText, ExactBytes)
{
    ErrorReport::Error error{
        QStringLiteral("NilObjectException"), QStringLiteral("Größe – “x”"),
        QStringList{QStringLiteral("Order::Load()"), QStringLiteral("FormJobList::Open()")}};
    const QString text = ErrorReport::ReportText(
        error, At(2024, 3, 5, 9, 7, 2), QStringLiteral("Debian GNU/Linux 12 (bookworm) Build 6.1.0-18-amd64"),
        QStringLiteral("Version 2.3.6"), At(2023, 12, 11, 7, 56, 29));
    // Each special character must become one byte: ö is F6, ß is DF, the dash 96 and the curly
    // quotes 93 and 94. The literal is split after \xDF because a hex escape swallows every hex
    // digit that follows, so the "e" would otherwise become part of it.
    const QByteArray expected = "Date: 2024-03-05 09:07:02\r\n"
                                "Error NilObjectException occured.\r\n"
                                "Gr\xF6\xDF"
                                "e \x96 \x93x\x94\r\n"
                                "\r\n"
                                "System Information:\r\n"
                                "Operating System Debian GNU/Linux 12 (bookworm) Build 6.1.0-18-amd64\r\n"
                                "Myapp Version Version 2.3.6\r\n"
                                "Build Date 2023-12-11 07:56:29\r\n"
                                "\r\n"
                                "Call Stack:\r\n"
                                "Order::Load()\r\n"
                                "FormJobList::Open()\r\n";
    EXPECT_EQ(ErrorReport::ToWindows1252(text), expected);
}

TEST(ErrorReportText, NoMessageAndNoStack)
{
    // Here std::nullopt means that no stack is known, while the empty list further down is a known
    // stack without frames. Both must end in a bare "Call Stack:" heading.
    const ErrorReport::Error bare{QStringLiteral("OutOfBoundsException"), QString(), std::nullopt};
    const QString text =
        ErrorReport::ReportText(bare, At(2024, 1, 1, 0, 0, 0), QStringLiteral("X"),
                                QStringLiteral("Version 2.3.6"), At(2023, 12, 11, 7, 56, 29));
    // A missing message keeps its line. Of the three line ends, the first closes the error line,
    // the second the empty message and the third is the blank line before the system part.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Date: 2024-01-01 00:00:00\r\nError OutOfBoundsException occured.\r\n\r\n\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Build Date 2023-12-11 07:56:29\r\n\r\nCall Stack:\r\n")));

    const ErrorReport::Error emptyStack{QStringLiteral("E"), QStringLiteral("m"), QStringList{}};
    EXPECT_TRUE(
        ErrorReport::ReportText(emptyStack, At(2024, 1, 1, 0, 0, 0), QString(), QString(), QDateTime())
            .endsWith(QStringLiteral("\r\nCall Stack:\r\n")));
}

TEST(ErrorReportText, MessageOfSeveralLinesKeepsWindowsLineEnds)
{
    // Mixes LF, CRLF and a lone CR. Each must come out as one CRLF, and the pair that is already
    // right must not be doubled.
    const ErrorReport::Error error{QStringLiteral("E"), QStringLiteral("one\ntwo\r\nthree\rfour"),
                                   std::nullopt};
    const QString text =
        ErrorReport::ReportText(error, At(2024, 1, 1, 0, 0, 0), QStringLiteral("X"),
                                QStringLiteral("Version 2.3.6"), At(2023, 12, 11, 7, 56, 29));
    EXPECT_TRUE(text.contains(QStringLiteral("occured.\r\none\r\ntwo\r\nthree\r\nfour\r\n\r\nSystem")));
    // If LF, CR and CRLF all occur equally often, no LF or CR stands outside a pair.
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    EXPECT_EQ(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));
}

TEST(ErrorReportText, CharactersOutsideTheCodePage)
{
    // The euro sign has the byte 80 in this code page, while U+0081 and 日 have none and become
    // '?'. The emoji takes two UTF-16 units but must give a single '?', so a surrogate pair has to
    // be handled as one character.
    EXPECT_EQ(ErrorReport::ToWindows1252(QStringLiteral("€ \u0081 日 ") +
                                         QString::fromUcs4(U"\U0001F600", 1) + u'!'),
              QByteArray("\x80 ? ? ?!"));
}

TEST(ErrorReportText, OperatingSystemNamesTheKernel)
{
    const QString os = ErrorReport::OperatingSystemText();
    EXPECT_TRUE(os.contains(QStringLiteral(" Build ")));
    EXPECT_TRUE(os.endsWith(QSysInfo::kernelVersion()));
    // A leading " Build " would mean that the system name in front of it came out empty.
    EXPECT_FALSE(os.startsWith(QStringLiteral(" Build ")));
}

TEST(ErrorReportText, MessageBoxLines)
{
    EXPECT_EQ(ErrorReport::MessageText(QStringLiteral("NilObjectException"),
                                       QStringLiteral("/home/u/Desktop/report.dmp")),
              QStringLiteral("An Error occured.\n\nDetails: NilObjectException\nLogfile written to \n"
                             "/home/u/Desktop/report.dmp\n\nApplication will be closed."));
}

// Must not be inlined: the test expects this function as the first frame of the call chain, by
// name.
__attribute__((noinline)) void RaiseNil()
{
    throw NilObjectException(QStringLiteral("no customer"));
}

TEST(ErrorReportDescribe, OwnErrorsStandardErrorsAndOthers)
{
    try {
        RaiseNil();
    } catch (...) {
        const auto e = ErrorReport::Describe(std::current_exception());
        EXPECT_EQ(e.className, QStringLiteral("NilObjectException"));
        EXPECT_EQ(e.message, QStringLiteral("no customer"));
        ASSERT_TRUE(e.stack.has_value());
        ASSERT_FALSE(e.stack->isEmpty());
        // The chain starts where the error was raised, by name, and goes on through the callers.
        EXPECT_TRUE(e.stack->first().contains(QStringLiteral("RaiseNil")))
            << e.stack->join('\n').toStdString();
        EXPECT_TRUE(e.stack->join('\n').contains(QStringLiteral("OwnErrorsStandardErrorsAndOthers")));
    }
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        const auto e = ErrorReport::Describe(std::current_exception());
        EXPECT_EQ(e.className, QStringLiteral("std::out_of_range"));
        EXPECT_EQ(e.message, QStringLiteral("index 7"));
        // A standard exception does not record where it was thrown, so the stack is absent rather
        // than an empty list.
        EXPECT_FALSE(e.stack.has_value());
    }
    try {
        // A thrown int has no what() text, so the type name is all that can be reported.
        throw 42;
    } catch (...) {
        const auto e = ErrorReport::Describe(std::current_exception());
        EXPECT_EQ(e.className, QStringLiteral("int"));
        EXPECT_TRUE(e.message.isEmpty());
    }
}

TEST(ErrorReportFile, ReplacesAnEarlierReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ErrorReport::kReportFileName);
    ASSERT_TRUE(ErrorReport::WriteReportFile(path, QByteArray("first report, rather long\r\n")));
    // The second text is shorter than the first. A write that did not cut the file would leave the
    // end of the first report behind it.
    ASSERT_TRUE(ErrorReport::WriteReportFile(path, QByteArray("second\r\n")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second\r\n"));
    // Missing folders are not created on the way; the write reports failure instead.
    EXPECT_FALSE(ErrorReport::WriteReportFile(dir.filePath(QStringLiteral("missing/report.dmp")), "x"));
}

TEST(ErrorReportFile, AFailedWriteLeavesTheEarlierReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.dmp"));
    ASSERT_TRUE(ErrorReport::WriteReportFile(path, QByteArray("first\r\n")));
    {
        // The 4096 bytes below go far beyond the limit of 64, so the write has to fail. The inner
        // block confines the limit to this one write.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(ErrorReport::WriteReportFile(path, QByteArray(4096, 'x')));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\r\n"));
    // Hidden names are listed as well, so a temporary file left over from the failed write would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.dmp"});
}

// ---- crashes without an exception

// A real SIGSEGV also in the sanitizer build: its null check would end the process first.
__attribute__((noinline, no_sanitize("null"))) void WriteThroughNull()
{
    // The store goes to a volatile int, so that it is not dropped as having no effect.
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// On x86 the trap is an illegal instruction, which raises SIGILL.
__attribute__((noinline)) void ExecuteTrap()
{
    __builtin_trap();
}

// Gives each test its own home folder and the path at which the report must appear there.
class CrashReport : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
        path = home.path() + QStringLiteral("/Desktop/report.dmp");
        // Stops the test early if the report would go elsewhere, since the tests delete and read
        // the file at this path. Both sides are cleaned so that doubled slashes do not count as a
        // difference.
        ASSERT_EQ(QDir::cleanPath(ErrorReport::ReportPath()), QDir::cleanPath(path));
    }
    // Returns empty bytes when the file cannot be opened, so callers check for emptiness before
    // they look at lines.
    QByteArray Report() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PrivateHome home;
    QString path;
};

TEST_F(CrashReport, EachCrashSignalWritesTheReportAndEndsTheProgramByThatSignal)
{
    // The first three cases crash by a bad write, abort and a trap; SIGBUS and SIGFPE are simply
    // raised. Lambdas without captures convert to the plain function pointer.
    const struct {
        int signal;
        const char* name;
        void (*crash)();
    } cases[] = {
        {SIGSEGV, "SIGSEGV", &WriteThroughNull},
        {SIGABRT, "SIGABRT", [] { std::abort(); }},
        {SIGILL, "SIGILL", &ExecuteTrap},
        {SIGBUS, "SIGBUS", [] { std::raise(SIGBUS); }},
        {SIGFPE, "SIGFPE", [] { std::raise(SIGFPE); }},
    };
    const QDateTime build(QDate(2023, 12, 11), QTime(7, 56, 29));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the report of the previous case, so that the file read below can only come
        // from this crash.
        QFile::remove(path);
        // Whole seconds: the report's clock is the system's coarse one, which may lag the precise
        // clock by a tick.
        QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // For example, 12:00:05.730 became 12:00:04.730 above and becomes 12:00:04.000 here.
        before = before.addMSecs(-before.time().msec());
        // The block runs in a child process, so neither the handlers nor the crash reach the test
        // itself. KilledBySignal demands that the child still dies by the original signal after
        // writing the report; a normal exit would fail. The last argument is matched against the
        // child's error output.
        EXPECT_EXIT(
            {
                ErrorReport::InstallCrashReport(QStringLiteral("Version 2.3.6"), build);
                c.crash();
            },
            ::testing::KilledBySignal(c.signal),
            QString("Unhandled error %1: report written to ").arg(QString::fromLatin1(c.name)).toStdString());
        const QByteArray bytes = Report();
        ASSERT_FALSE(bytes.isEmpty());
        // Splitting at LF leaves the CR at the end of each line, which is why the expected lines
        // below carry one.
        const QList<QByteArray> lines = bytes.split('\n');
        ASSERT_GT(lines.size(), 10);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // The date is the moment of the crash, in local time like the ordinary report.
        ASSERT_TRUE(lines.at(0).startsWith("Date: "));
        // mid(6) skips "Date: " and chopped(1) drops the CR.
        const QDateTime at =
            QDateTime::fromString(QString::fromLatin1(lines.at(0).mid(6).chopped(1)), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(at.isValid()) << lines.at(0).constData();
        EXPECT_GE(at, before);
        EXPECT_LE(at, QDateTime::currentDateTime().addSecs(1));
        EXPECT_EQ(lines.at(1), "Error " + QByteArray(c.name) + " occured.\r");
        // Lines are found by position: 2 is the message, 3 is blank, 4 is the system heading, 5 to
        // 7 are its entries, 8 is blank and 9 is the stack heading. A crash message of more than
        // one line would shift all that follows.
        EXPECT_EQ(lines.at(2), ErrorReport::ToWindows1252(ErrorReport::CrashMessage(c.signal)) + "\r");
        EXPECT_EQ(lines.at(5), ("Operating System " + ErrorReport::OperatingSystemText() + "\r").toUtf8());
        EXPECT_EQ(lines.at(6), QByteArray("Myapp Version Version 2.3.6\r"));
        EXPECT_EQ(lines.at(7), QByteArray("Build Date 2023-12-11 07:56:29\r"));
        EXPECT_EQ(lines.at(9), QByteArray("Call Stack:\r"));
        EXPECT_GT(lines.size(), 11) << "the call chain has frames";
        // Frames of this program are named by the module they are in.
        EXPECT_TRUE(bytes.contains("test_common+0x")) << bytes.constData();
        EXPECT_FALSE(
            QFileInfo::exists(path + ".crash-" + QString::number(QCoreApplication::applicationPid())));
    }
}

TEST_F(CrashReport, WithoutTheHandlersACrashWritesNothing)
{
    QFile::remove(path);
    // Handlers are installed and removed in the same child. The abort must still kill it by
    // SIGABRT, so removal has to restore the normal effect of the signal.
    EXPECT_EXIT(
        {
            ErrorReport::InstallCrashReport(QStringLiteral("Version 2.3.6"), QDateTime::currentDateTime());
            ErrorReport::UninstallCrashReport();
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
