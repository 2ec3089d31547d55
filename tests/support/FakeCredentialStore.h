#pragma once

#include "platform/CredentialStore.h"

#include <QHash>
#include <QPair>

// An in-memory credential store. Installs itself for its lifetime.
// With available = false it behaves like a store that never answers.
class FakeCredentialStore final : public CredentialStore {
  public:
    FakeCredentialStore() { SetInstance(this); }
    ~FakeCredentialStore() override { SetInstance(nullptr); }

    std::optional<QString> Read(const QString& service, const QString& key) override
    {
        ++reads;
        if (!available)
            return std::nullopt;
        return entries.value({service, key});
    }
    bool Write(const QString& service, const QString& key, const QString& secret) override
    {
        ++writes;
        if (!available)
            return false;
        entries.insert({service, key}, secret);
        return true;
    }
    bool Remove(const QString& service, const QString& key) override
    {
        ++removes;
        if (!available)
            return false;
        entries.remove({service, key});
        return true;
    }

    // The secret under a key of any service (tests rarely care which).
    bool Has(const QString& key) const
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it.key().second == key)
                return true;
        return false;
    }
    QString Value(const QString& key) const
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it.key().second == key)
                return it.value();
        return {};
    }

    bool available = true;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    QHash<QPair<QString, QString>, QString> entries;
};
