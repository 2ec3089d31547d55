#pragma once

#include <QString>

// The proxy of a transfer. Each part goes to libcurl as its own option, so a credential
// never ends up inside a URL, a log line or an error text.
struct CurlProxy {
    QString host;
    int port = 0;
    bool useCredentials = false;
    QString userName;
    QString password;
};
