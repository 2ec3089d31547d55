#pragma once

#include <QUrl>

// Opens web pages in the user's default browser. Tests install a fake so that nothing
// really starts a browser.
class BrowserOpener {
  public:
    virtual ~BrowserOpener() = default;

    // Hands the address to the default browser; false when nothing could take it.
    virtual bool Open(const QUrl& url) = 0;

    // The installed opener; without one, the desktop's own.
    static BrowserOpener& Instance();
    // Installs an opener (not owned); nullptr restores the desktop's own.
    static void SetInstance(BrowserOpener* opener);
};
