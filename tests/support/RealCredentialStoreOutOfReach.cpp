#include "platform/CredentialStore.h"

#include <gtest/gtest.h>

// Linked into every test program outside the keyring's lock in place of the system store
// (tests/CMakeLists.txt): such a program runs beside the keyring tests, which lock and stop the
// session's keyring, and run by hand it would reach the developer's own keyring. A test there
// installs a FakeCredentialStore; one that reaches for the system store fails, and the store
// answers as one that cannot be asked.
namespace {

class OutOfReach final : public CredentialStore {
  public:
    std::optional<QString> Read(const QString& service, const QString& key) override
    {
        Reached("read", service, key);
        return std::nullopt;
    }
    bool Write(const QString& service, const QString& key, const QString&) override
    {
        Reached("write", service, key);
        return false;
    }
    bool Remove(const QString& service, const QString& key) override
    {
        Reached("remove", service, key);
        return false;
    }

  private:
    static void Reached(const char* what, const QString& service, const QString& key)
    {
        ADD_FAILURE() << "a " << what << " of " << service.toStdString() << " " << key.toStdString()
                      << " reached the system credential store outside the keyring's lock"
                      << " (install a FakeCredentialStore)";
    }
};

} // namespace

CredentialStore& CredentialStore::Default()
{
    static OutOfReach store;
    return store;
}
