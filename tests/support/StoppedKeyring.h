#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <sys/types.h>

// The test session's credential store stopped for a while, as when the system asks the user for
// the keyring's password: it takes questions and answers none until resumed. Only the throw-away
// keyring of scripts/test's session may be stopped, never a user's own (Allowed()).
class StoppedKeyring {
  public:
    static bool Allowed()
    {
        return qgetenv("VANTOREL_TEST_KEYRING") == "throw-away" &&
               !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    }

    // The process that answers for the session's credential store, or 0.
    static qint64 Process()
    {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.secrets"});
        if (!ask.waitForFinished(5000) || ask.exitCode() != 0)
            return 0;
        const QRegularExpression number(QStringLiteral("uint32 (\\d+)"));
        const QRegularExpressionMatch m = number.match(QString::fromUtf8(ask.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

    StoppedKeyring() : mPid(Allowed() ? Process() : 0)
    {
        mStopped = mPid > 0 && ::kill(pid_t(mPid), SIGSTOP) == 0;
    }
    ~StoppedKeyring() { Resume(); }
    StoppedKeyring(const StoppedKeyring&) = delete;
    StoppedKeyring& operator=(const StoppedKeyring&) = delete;

    bool Stopped() const { return mStopped; }
    void Resume()
    {
        if (mStopped)
            ::kill(pid_t(mPid), SIGCONT);
        mStopped = false;
    }

  private:
    qint64 mPid;
    bool mStopped = false;
};
