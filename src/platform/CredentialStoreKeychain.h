#pragma once

#include "platform/CredentialStore.h"

// The system store through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows). QtKeychain waits for a locked or absent keyring far too long, so every job
// gets its own time-out, run in a local event loop; it runs on while the keyring's prompt is open,
// and once the user has answered it, until the keyring's unlock has taken effect or its bound has
// passed. The program's end (ProgramEnd::Ask) and a close box leave the wait at once. Every way out
// of a write's wait that says "not kept" while the write is still out (the end, a close box, the
// store's own limit) follows the write: what the keyring stores later is removed again, unless a
// later write of the same entry has been asked since. Until that is settled, the entry is named in
// a record on disk (beside the preferences, in the folder named after the service), and a later
// start removes the entry's password before it reads or writes it.
class CredentialStoreKeychain final : public CredentialStore {
  public:
    // How long the store waits, after the user has answered the keyring's prompt, for the
    // keyring's unlock to take effect. The keyring unlocks before it says that the prompt is
    // answered, or a few seconds after on a busy machine; 30 s is more than the 25 s D-Bus gives
    // any call to answer, so a keyring still locked then is not unlocking: the password is not kept.
    static constexpr int kUnlockAfterAnswerMs = 30000;

    explicit CredentialStoreKeychain(int timeoutMs = 4000, int unlockAfterAnswerMs = kUnlockAfterAnswerMs);

    std::optional<QString> Read(const QString& service, const QString& key) override;
    bool Write(const QString& service, const QString& key, const QString& secret) override;
    bool Remove(const QString& service, const QString& key) override;

    AfterNotKept LastNotKept() const override { return mLastNotKept; }

    // After a time-out the store is not asked again in this process: each further
    // question would only cost the user the same wait.
    bool Unavailable() const { return mUnavailable; }

    // How long the program's end waits for what the writes left behind.
    static constexpr int kLateWorkAtEndMs = 2000;
    // Turns the event loop until the writes left are answered and the removals that follow them
    // have ended, at most timeoutMs: true when nothing is left on its way. Where the bound passes
    // first, the record on disk still names the entries.
    static bool FinishLateWork(int timeoutMs);

  private:
    void SettleEarlierRunOf(const QString& service);

    int mTimeoutMs;
    int mUnlockAfterAnswerMs;
    bool mUnavailable = false;
    AfterNotKept mLastNotKept = AfterNotKept::Nothing;
};
