#include "services/CurlShare.h"

#include <QCryptographicHash>

#include <atomic>

namespace {

// Counts the process-wide resets: a thread's share from before the last reset is not used again.
std::atomic<quint64> gShareResets{0};

struct ThreadShare {
    std::shared_ptr<CurlShare> share;
    QByteArray settings; // a digest of the settings it was made for
    quint64 resets = 0;
};

ThreadShare& ThisThreadShare()
{
    thread_local ThreadShare current;
    return current;
}

} // namespace

CurlShare::CurlShare() : mHandle(curl_share_init())
{
    if (!mHandle)
        return;
    const bool ok = curl_share_setopt(mHandle, CURLSHOPT_LOCKFUNC, &CurlShare::Lock) == CURLSHE_OK &&
                    curl_share_setopt(mHandle, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock) == CURLSHE_OK &&
                    curl_share_setopt(mHandle, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                    curl_share_setopt(mHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                    curl_share_setopt(mHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
                    curl_share_setopt(mHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ok) {
        curl_share_cleanup(mHandle);
        mHandle = nullptr;
    }
}

CurlShare::~CurlShare()
{
    // Every handle that used the share holds it, so none is attached any more: the cleanup
    // closes the idle connections and frees the sessions.
    if (mHandle)
        curl_share_cleanup(mHandle);
}

std::shared_ptr<CurlShare> CurlShare::ForThisThread(const QByteArray& settings)
{
    ThreadShare& current = ThisThreadShare();
    const QByteArray digest = QCryptographicHash::hash(settings, QCryptographicHash::Sha256);
    const quint64 resets = gShareResets.load();
    if (current.share && current.settings == digest && current.resets == resets)
        return current.share;
    auto made = std::shared_ptr<CurlShare>(new CurlShare());
    current.share = made->mHandle ? std::move(made) : nullptr;
    current.settings = digest;
    current.resets = resets;
    return current.share;
}

void CurlShare::Reset()
{
    ++gShareResets;
    ThisThreadShare() = {};
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<CurlShare*>(self)->mLocks[data].lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self)
{
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        static_cast<CurlShare*>(self)->mLocks[data].unlock();
}
