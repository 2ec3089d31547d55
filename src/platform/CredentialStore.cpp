#include "platform/CredentialStore.h"

#include "platform/CredentialStoreKeychain.h"

// Only this function here: test programs that must not reach the system store link their own in
// its place (tests/support/RealCredentialStoreOutOfReach.cpp).
CredentialStore& CredentialStore::Default()
{
    static CredentialStoreKeychain system;
    return system;
}
