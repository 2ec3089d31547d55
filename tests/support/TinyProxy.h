#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vt::test {

// A real tinyproxy on a loopback port, started and stopped by the test, with or without Basic
// authentication. Tests skip when it is not installed (Installed()).
class TinyProxy {
  public:
    static bool Installed();

    TinyProxy() = default;
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    // Starts it and waits until it accepts connections.
    bool Start(const QString& user = {}, const QString& password = {});
    // Starts it on a given loopback address (any of 127.0.0.0/8) and port, without authentication.
    bool StartAt(const QString& address, int port);
    int Port() const { return mPort; }
    // Its log: one "CONNECT host:port" line per tunnel.
    QString Log() const;

  private:
    bool Run(const QString& address, const QString& user, const QString& password);

    QTemporaryDir mDir;
    QProcess mProcess;
    int mPort = 0;
};

} // namespace vt::test
