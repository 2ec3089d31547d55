/*
 * Drives the application's handling of an error nobody caught, along two ways:
 * Event_UnhandledException called with a described exception inside an event loop, and
 * App::Terminate reached by an exception that escapes. The Desktop folder in the fixture's home
 * decides the outcome. Where a test creates it, report.dmp must appear there and the exit code is
 * 0; without it the program must still end, with a nonzero code and no dialog.
 */
#include "AppFixture.h"

#include "app/App.h"
#include "common/ErrorReport.h"
#include "common/RuntimeException.h"

#include <QApplication>
#include <QTimer>

namespace {

class NilObjectException : public RuntimeException {
  public:
    using RuntimeException::RuntimeException;
};

ErrorReport::Error Raised()
{
    try {
        throw NilObjectException(QStringLiteral("Größe fehlt"));
    } catch (...) {
        // The description is made inside the handler because std::current_exception() is null
        // outside one.
        return ErrorReport::Describe(std::current_exception());
    }
}

using AppUnhandledError = AppFixture;

TEST_F(AppUnhandledError, WritesTheReportOnTheDesktopTellsTheUserAndQuits)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
    const ErrorReport::Error error = Raised();
    bool handled = true;
    EXPECT_EQ(RunInLoop([&] { handled = App::Event_UnhandledException(error); }), 0);
    EXPECT_FALSE(handled);

    const QString path = QDir::toNativeSeparators(home.path() + "/Desktop/report.dmp");
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = report.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GT(lines.size(), 11);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The text ends in a newline, so split() leaves an empty last element that has no \r and is
    // skipped.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines.at(i).endsWith('\r')) << i;
    EXPECT_TRUE(lines.at(0).startsWith("Date: 20"));
    EXPECT_EQ(lines.at(1), QByteArray("Error NilObjectException occured.\r"));
    // The report holds Latin-1 bytes here. The literal is split because \xDF would otherwise take
    // the following e as another hex digit.
    EXPECT_EQ(lines.at(2), QByteArray("Gr\xF6\xDF"
                                      "e fehlt\r"));
    EXPECT_EQ(lines.at(5), ("Operating System " + ErrorReport::OperatingSystemText() + "\r").toUtf8());
    EXPECT_EQ(lines.at(6), QByteArray("Myapp Version Version 2.3.6\r"));
    EXPECT_EQ(lines.at(7), QByteArray("Build Date 2023-12-11 07:56:29\r"));
    EXPECT_EQ(lines.at(9), QByteArray("Call Stack:\r"));
    // Ten lines (0 to 9) come before the stack and one empty element after it, so 3 entries give
    // 14 lines.
    EXPECT_EQ(lines.size() - 11, error.stack->size()) << "one line per stack entry";

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().text, ErrorReport::MessageText("NilObjectException", path));
}

TEST_F(AppUnhandledError, EndsAlsoWhenTheReportCannotBeWritten)
{
    // No desktop folder in this home.
    const int code = RunInLoop([] { App::Event_UnhandledException(Raised()); });
    EXPECT_NE(code, -2) << "the program did not end";
    EXPECT_NE(code, 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// An error that nothing can catch any more: thrown through a function that promised not to.
[[noreturn]] __attribute__((noinline)) void RaiseEscaping()
{
    throw NilObjectException(QStringLiteral("escaped"));
}
// An exception that reaches noexcept ends in std::terminate, which calls the installed handler.
__attribute__((noinline)) void ThrowPastEveryHandler() noexcept
{
    RaiseEscaping();
}

TEST_F(AppUnhandledError, LastResortStillWritesTheReportAndEnds)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
    const QString path = home.path() + "/Desktop/report.dmp";
    // The statement runs in a child process, so the terminate handler stays out of this one; only
    // the file is shared.
    EXPECT_EXIT(
        {
            std::set_terminate(&App::Terminate);
            ThrowPastEveryHandler();
        },
        ::testing::ExitedWithCode(0), "");
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    EXPECT_TRUE(bytes.contains("Error NilObjectException occured.\r\nescaped\r\n"));
    // The chain is taken where the error was thrown, before anything unwound.
    EXPECT_TRUE(bytes.contains("RaiseEscaping")) << bytes.constData();
}

} // namespace
