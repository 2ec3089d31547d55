#pragma once

#include "platform/Seam.h"

#include <QString>
#include <optional>

// The operating system's password store. Secrets of the program (the login password,
// proxy passwords) live only here, never in a settings file.
//
// Every operation answers within a few seconds, or once the user has answered the store's own
// prompt (its keyring's password) and the store has taken the answer, within a bound: a store that
// does not answer in time, with no prompt open, counts as unavailable, and the caller simply does
// not remember the secret. The program's end and a window's close box end any wait at once, the
// secret not kept.
class CredentialStore : public Seam<CredentialStore> {
  public:
    virtual ~CredentialStore() = default;

    // The secret stored under the key; the empty text when there is none; no value when
    // the store could not be asked.
    virtual std::optional<QString> Read(const QString& service, const QString& key) = 0;
    // True when the store now holds the secret.
    virtual bool Write(const QString& service, const QString& key, const QString& secret) = 0;
    // True when the store holds no entry for the key afterwards.
    virtual bool Remove(const QString& service, const QString& key) = 0;

    // What stands after the last Write that answered false. Nothing: the password is not kept.
    // PromptOpen: the store's wait was left while the store's own prompt (its keyring's password)
    // was on the screen, and it still is; answering it keeps nothing of that write. MayLandLater:
    // the write is still out and may be carried out when the store answers, and nothing on disk
    // lets a later start remove what it stores: "not kept" cannot be said.
    enum class AfterNotKept { Nothing, PromptOpen, MayLandLater };
    virtual AfterNotKept LastNotKept() const { return AfterNotKept::Nothing; }

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // the system credential store.
    static CredentialStore& Default();
};
