#include "support/PrivateHome.h"

PrivateHome::PrivateHome() : mOldHome(qgetenv("HOME")), mOldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("HOME", mDir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (mDir.path() + "/config").toUtf8());
}

PrivateHome::~PrivateHome()
{
    qputenv("HOME", mOldHome);
    qputenv("XDG_CONFIG_HOME", mOldConfig);
}
