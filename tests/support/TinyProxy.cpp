/*
 * Writes a tinyproxy configuration into a private temporary folder, runs the proxy on it as a
 * child process and polls the port until something listens. Both ways to start set the port first,
 * because the shared launch step reads it. The log lives in that same folder, so it can be read
 * only while the object exists.
 */
#include "support/TinyProxy.h"

#include "support/LoopbackPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace vt::test {

namespace {
const QString kTinyproxy = QStringLiteral("/usr/bin/tinyproxy");
}

bool TinyProxy::Installed()
{
    return QFileInfo(kTinyproxy).isExecutable();
}

bool TinyProxy::Start(const QString& user, const QString& password)
{
    mPort = FreeLoopbackPort();
    return mPort != 0 && Run(QStringLiteral("127.0.0.1"), user, password);
}

bool TinyProxy::StartAt(const QString& address, int port)
{
    mPort = port;
    return Run(address, {}, {});
}

bool TinyProxy::Run(const QString& address, const QString& user, const QString& password)
{
    QFile config(mDir.filePath("tinyproxy.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // The address and the log path go in with one call, so a "%1" inside either stays as text.
    QString text = QStringLiteral("Port %1\nListen %2\nTimeout 30\nLogFile \"%3\"\n"
                                  "LogLevel Connect\nMaxClients 20\nAllow 127.0.0.0/8\n"
                                  "DisableViaHeader Yes\n")
                       .arg(mPort)
                       .arg(address, mDir.filePath("tinyproxy.log"));
    if (!user.isEmpty())
        text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
    config.write(text.toUtf8());
    // Flushes the text to disk before tinyproxy reads it.
    config.close();
    // With -d tinyproxy stays in the foreground, so the destructor's signals reach the proxy
    // itself.
    mProcess.start(kTinyproxy, {"-d", "-c", config.fileName()});
    if (!mProcess.waitForStarted(3000))
        return false;
    for (const QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(20))
        if (LoopbackListening(mPort, address))
            return true;
    return false;
}

TinyProxy::~TinyProxy()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    if (!mProcess.waitForFinished(3000))
        mProcess.kill();
    mProcess.waitForFinished(1000);
}

QString TinyProxy::Log() const
{
    QFile f(mDir.filePath("tinyproxy.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace vt::test
