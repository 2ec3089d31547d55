#pragma once

#include <QString>

// The proxy of a transfer. Each part goes to libcurl as its own option, so a credential
// never ends up inside a URL, a log line or an error text.
struct CurlProxy {
    QString host;
    qint64 port = 0; // as stored; a transfer with a port outside 1-65535 fails
    bool useCredentials = false;
    QString userName;
    QString password;
};
