#pragma once

#include "platform/Seam.h"

#include <QUrl>

// Opens web pages in the user's default browser. Tests install a fake so that nothing
// really starts a browser.
class BrowserOpener : public Seam<BrowserOpener> {
  public:
    virtual ~BrowserOpener() = default;

    // Hands the address to the default browser; false when nothing could take it.
    virtual bool Open(const QUrl& url) = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // the desktop's own browser.
    static BrowserOpener& Default();
};
