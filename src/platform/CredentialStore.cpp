#include "platform/CredentialStore.h"

#include "platform/CredentialStoreKeychain.h"

CredentialStore& CredentialStore::Default()
{
    static CredentialStoreKeychain system;
    return system;
}
