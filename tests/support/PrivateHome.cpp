#include "support/PrivateHome.h"

#include "platform/FileThreads.h"

PrivateHome::PrivateHome() : mOldHome(qgetenv("HOME")), mOldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("HOME", mDir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (mDir.path() + "/config").toUtf8());
}

PrivateHome::~PrivateHome()
{
    // The preferences are saved on file threads: they end before the folder goes.
    FileThreads::FinishPendingWork(30000);
    qputenv("HOME", mOldHome);
    qputenv("XDG_CONFIG_HOME", mOldConfig);
}
