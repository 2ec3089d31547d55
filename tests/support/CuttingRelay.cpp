/*
 * Relays TCP connections between loopback ports and breaks them on request. Start() opens the
 * listener and a thread running Accept(), which gives each client its own thread in Relay() and
 * the byte limit that applies to it. The threads learn of general cuts and of the end through
 * shared atomics, read between polls; the limit set by CutAfter() is guarded by the mutex.
 */
#include "support/CuttingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 20;

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// send() may take only part of the data, so the loop goes on from where it stopped; MSG_NOSIGNAL
// turns a closed peer into an error instead of a SIGPIPE.
bool SendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

CuttingRelay::CuttingRelay(int targetPort) : mTargetPort(targetPort) {}

CuttingRelay::~CuttingRelay()
{
    mStop = true;
    // The accepting thread is joined first because it adds to mRelays, which is walked next.
    if (mAcceptThread.joinable())
        mAcceptThread.join();
    for (std::thread& t : mRelays)
        t.join();
    if (mListen >= 0)
        ::close(mListen);
}

bool CuttingRelay::Start()
{
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname() then reads back.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 16) != 0 ||
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    mPort = ntohs(address.sin_port);
    mAcceptThread = std::thread([this] { Accept(); });
    return true;
}

void CuttingRelay::CutAfter(qint64 bytes, int times)
{
    std::lock_guard lock(mMutex);
    mCutAfter = bytes;
    mCutTimes = times;
}

void CuttingRelay::Accept()
{
    while (!mStop) {
        pollfd p{mListen, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        qint64 cut = -1;
        {
            std::lock_guard lock(mMutex);
            // After CutAfter(1000, 2) two connections get 1000 and the third keeps -1, no cut; a
            // negative count never runs down.
            if (mCutTimes != 0) {
                cut = mCutAfter;
                if (mCutTimes > 0)
                    --mCutTimes;
            }
        }
        ++mConnections;
        mRelays.emplace_back([this, client, cut] { Relay(client, cut); });
    }
}

void CuttingRelay::Relay(int client, qint64 cutAfter)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = LoopbackAddress(mTargetPort);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    qint64 fromClient = 0;
    char buffer[64 * 1024];
    bool open = true;
    bool cut = false;
    // A raise of the counter after this point cuts this connection; later ones start from the new
    // value.
    const int generation = mCutGeneration;
    while (open && !mStop) {
        if (mCutGeneration != generation) {
            ++mCuts;
            cut = true;
            break;
        }
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, kPollMs) <= 0)
            continue;
        for (int i = 0; i < 2 && open; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            if (i == 0) {
                fromClient += n;
                // The block that crosses the limit isn't passed on: with a limit of 1000 and two
                // blocks of 600 bytes, the server gets only the first.
                if (cutAfter >= 0 && fromClient > cutAfter) {
                    ++mCuts;
                    cut = true;
                    open = false;
                    break;
                }
            }
            open = SendAll(i == 0 ? server : client, buffer, n);
        }
    }
    // A linger time of zero makes close() reset the connection and drop what is unsent.
    if (cut) {
        // Both sides end at once, without a word to either.
        linger hard{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::setsockopt(server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(client);
    ::close(server);
}
