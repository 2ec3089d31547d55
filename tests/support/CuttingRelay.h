#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on a loopback port in front of another loopback port, for tests that need a
// connection that breaks: it passes the bytes both ways (TLS stays end to end) and can drop
// connections after a number of bytes from the client, closing both sides at once.
class CuttingRelay {
  public:
    explicit CuttingRelay(int targetPort);
    ~CuttingRelay();
    CuttingRelay(const CuttingRelay&) = delete;
    CuttingRelay& operator=(const CuttingRelay&) = delete;

    bool Start();
    int Port() const { return mPort; }
    // The next `times` connections (-1: all) are cut once the client has sent `bytes`.
    void CutAfter(qint64 bytes, int times);
    // Every connection relayed now ends at once, as when the service goes away (a client that
    // keeps its connections open for the next call meets the cut there).
    void CutOpenConnections() { ++mCutGeneration; }
    int Connections() const { return mConnections; }
    int Cuts() const { return mCuts; }

  private:
    void Accept();
    void Relay(int client, qint64 cutAfter);

    int mTargetPort;
    int mPort = 0;
    int mListen = -1;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::atomic<int> mCuts{0};
    std::atomic<int> mCutGeneration{0};
    std::mutex mMutex;
    qint64 mCutAfter = -1;
    int mCutTimes = 0;
    std::thread mAcceptThread;
    std::vector<std::thread> mRelays;
};
