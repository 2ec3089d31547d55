#pragma once

#include <QString>

#include <httplib.h>

#include <future>
#include <string>

// A GET of a page of the local service on a thread of its own, as another program makes it; its
// reply once it has ended (none when the connection failed). waitSeconds guards the answer
// against a hang.
inline std::future<httplib::Result> GetOnItsOwnThread(int port, const QString& page, int waitSeconds)
{
    const std::string path = "/" + page.toStdString();
    return std::async(std::launch::async, [port, path, waitSeconds] {
        httplib::SSLClient client("127.0.0.1", port);
        client.enable_server_certificate_verification(false);
        client.set_read_timeout(waitSeconds, 0);
        return client.Get(path.c_str());
    });
}

// The reply's HTTP status; -1 when none came.
inline long StatusOf(const httplib::Result& reply)
{
    return reply ? long(reply->status) : -1L;
}
