#pragma once

#include <QObject>

#include <atomic>

// How many service calls are running. A call blocks its caller but lets events run, so a
// menu item chosen meanwhile could start a second call or reset the store under the first:
// the menu bar listens to RunningChanged and keeps such items disabled while any call runs.
class ServiceCalls : public QObject {
    Q_OBJECT

  public:
    static ServiceCalls* Instance();

    // Calls running now.
    static int Running();
    static bool Any() { return Running() > 0; }

    // Counts one call while it lives.
    class Scope {
      public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

  signals:
    // The first call began (true) or the last one ended (false).
    void RunningChanged(bool running);

  private:
    ServiceCalls() = default;
    static std::atomic<int>& Count();
};
