#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace vt::test {

void PrepareTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh XDG tree per test program; HOME itself may carry the session keyring.
    static QTemporaryDir root(QDir::tempPath() + "/vantorel-test-XXXXXX");
    const QByteArray base = root.path().toUtf8();
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    qputenv("XDG_DESKTOP_DIR", base + "/Desktop");
    QDir().mkpath(root.path() + "/Desktop");
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace vt::test
