#include "platform/CredentialStore.h"

#include "platform/CredentialStoreKeychain.h"

namespace {
CredentialStore* gInstalled = nullptr;
}

CredentialStore& CredentialStore::Instance()
{
    if (gInstalled)
        return *gInstalled;
    static CredentialStoreKeychain system;
    return system;
}

void CredentialStore::SetInstance(CredentialStore* store)
{
    gInstalled = store;
}
