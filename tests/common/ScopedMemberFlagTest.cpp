#include "common/ScopedMemberFlag.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// The guard puts the flag back while its object lives, and never writes once the object has
// gone. The flag lives outside the object here, so that a write after the object's end shows.
TEST(ScopedMemberFlag, RestoresTheFlagOnlyWhileItsObjectLives)
{
    const struct {
        const char* name;
        bool before;
        bool deleteOwner;
        bool after;
    } cases[] = {
        {"object kept, flag was clear", false, false, false},
        {"object kept, flag was set", true, false, true},
        {"object gone: untouched", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool flag = c.before;
        auto* owner = new QObject;
        {
            ScopedMemberFlag guard(owner, flag);
            EXPECT_TRUE(flag);
            if (c.deleteOwner)
                delete owner;
        }
        EXPECT_EQ(flag, c.after);
        if (!c.deleteOwner)
            delete owner;
    }
}

} // namespace
