#pragma once

#include "platform/CredentialStore.h"

// The system store through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows). QtKeychain waits for a locked or absent keyring far too long, so every job
// gets its own time-out, run in a local event loop; it runs on while the keyring's prompt is open,
// and once the user has answered it, until the keyring's unlock has taken effect.
class CredentialStoreKeychain final : public CredentialStore {
  public:
    explicit CredentialStoreKeychain(int timeoutMs = 4000);

    std::optional<QString> Read(const QString& service, const QString& key) override;
    bool Write(const QString& service, const QString& key, const QString& secret) override;
    bool Remove(const QString& service, const QString& key) override;

    // After a time-out the store is not asked again in this process: each further
    // question would only cost the user the same wait.
    bool Unavailable() const { return mUnavailable; }

  private:
    int mTimeoutMs;
    bool mUnavailable = false;
};
