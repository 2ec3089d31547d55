#include "settings/Preferences.h"
#include "support/PrivateHome.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// This program runs beside the keyring tests, outside their lock: a test that keeps a password
// without a fake store fails instead of reaching the session's keyring (or a developer's own).
TEST(SystemStoreOutOfReach, APasswordKeptWithoutAFakeStoreFailsTheTest)
{
    PrivateHome home;
    EXPECT_NONFATAL_FAILURE(
        {
            Preferences p;
            p.SetUserName("anna");
            EXPECT_FALSE(p.SetUserPassword("secret")) << "no store answers here";
        },
        "reached the system credential store outside the keyring's lock");
    EXPECT_NONFATAL_FAILURE((void)Preferences().UserPassword(),
                            "reached the system credential store outside the keyring's lock");
}
