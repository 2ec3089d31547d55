#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QTimer>

// The test session's keyring made to ask the user at the next write, as a user's keyring
// does: locked (it asks for its password), or without a default collection (a new user's
// keyring: it asks for the password of the one it creates), or locked with an unlock that
// takes effect only after its prompt has said so (the keyring's answer to a write that comes
// straight after the prompt still finds it locked), at once or, as a busy keyring's, only
// unlockAfterMs after that refusal. Put back as it was at the end.
// Only the throw-away keyring of scripts/test's session (StoppedKeyring::Allowed()).
class KeyringThatAsks {
  public:
    enum class Why { Locked, NoDefaultCollection, UnlockedOnlyAfterThePrompt };

    // The password of the session's keyring (scripts/test-session unlocks it with this).
    static QString Password() { return QStringLiteral("test"); }

    explicit KeyringThatAsks(Why why, int unlockAfterMs = 0);
    ~KeyringThatAsks();
    KeyringThatAsks(const KeyringThatAsks&) = delete;
    KeyringThatAsks& operator=(const KeyringThatAsks&) = delete;

    // The keyring now asks at the next write.
    bool Asks() const { return mAsks; }
    // UnlockedOnlyAfterThePrompt: the write after the answered prompt has been refused as locked,
    // and the unlock (if any) is on its way.
    bool Refused() const;

    // Unlocks the session's default collection with its password at once, as the desktop's login
    // does (no prompt): ends a wait for an unlock that would otherwise never come.
    static bool UnlockNow();
    // Locks the session's default collection again (no prompt), as another program can.
    static bool LockNow();
    // Whether the session's default collection shows itself unlocked.
    static bool Unlocked();

  private:
    struct LateUnlock;

    Why mWhy;
    LateUnlock* mLate = nullptr;
    // Carries out the late unlock on this thread, once started; stops with this object.
    QTimer mUnlock;
    QDBusObjectPath mDefault;
    bool mAsks = false;
};
