#pragma once

#include <curl/curl.h>

#include <memory>

class UpdateTransfer;

// The one libcurl multi handle of the update engine and the repeating 20 ms timer that
// drives it, both made with the first transfer and kept until the process ends. The timer
// runs only while a transfer is pending. When libcurl cannot make the multi handle, each
// transfer ends at the next tick as failed, and the next start tries again.
//
// Each tick drives the handle once without waiting, then calls the finished handlers of the
// transfers that ended, each exactly once and outside libcurl, so a handler may open a modal
// message box (whose event loop goes on ticking) or start another transfer. The driver holds
// its own reference to every transfer until its finished call, so a transfer outlives a
// window that started it and was closed.
class UpdateTransferDriver {
  public:
    static constexpr int kTickMs = 20;

    // Adds the transfer (its options set). A transfer the multi handle refuses ends at the
    // next tick through its finished handler, with a failure code.
    static void Run(std::shared_ptr<UpdateTransfer> transfer);
    // One tick; the timer calls it.
    static void Tick();

    // Whether the multi handle and the timer exist yet.
    static bool Started();
    // Whether the timer is running.
    static bool Ticking();
    // Transfers added and not yet ended.
    static int Pending();
    // Transfers added whose finished handler has not returned yet: an end during a wait is
    // reported once the wait has ended.
    static int Unreported();
    // Drops every transfer without reporting it and the multi handle, as a fresh process has
    // none, and makes multi handles with libcurl again (tests).
    static void Reset();
    // How the multi handle is made (tests: a maker that fails as libcurl does without memory).
    using MultiMaker = CURLM* (*)();
    static void SetMultiMaker(MultiMaker maker);
};
