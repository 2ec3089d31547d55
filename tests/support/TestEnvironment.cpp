#include "support/TestEnvironment.h"

#include "support/TestNamesInLog.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace vt::test {

void PrepareTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh home per test process, so parallel test programs never share a preferences
    // file, a desktop or a temporary folder, and nothing touches the user's own files.
    // The credential store is reached over the session bus, which stays as it is.
    static QTemporaryDir root(QDir::tempPath() + "/vantorel-test-XXXXXX");
    const QByteArray base = root.path().toUtf8();
    qputenv("HOME", base);
    qputenv("XDG_CONFIG_HOME", base + "/.config");
    qputenv("XDG_DATA_HOME", base + "/.local/share");
    qputenv("XDG_CACHE_HOME", base + "/.cache");
    QDir().mkpath(root.path() + "/Desktop");
    // Tests that look for what a run left in the temporary folder must not see another
    // test process's files.
    QDir().mkpath(root.path() + "/tmp");
    qputenv("TMPDIR", base + "/tmp");
    PrintTestNamesWhenAsked();
}

} // namespace vt::test
