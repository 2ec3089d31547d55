#pragma once

#include <QUrl>

// Opens a page of the service in the user's browser; where none can be opened, the user is
// told so with the address, to open it by hand.
namespace BrowserPage {

// False when no browser took the page (the message has been shown then).
bool Open(const QUrl& page);

} // namespace BrowserPage
