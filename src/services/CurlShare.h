#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

// libcurl's share of open connections, TLS sessions and DNS answers, so that a call after a
// call reuses the connection (and a new connection resumes the TLS session) instead of paying
// a TCP and a TLS handshake again: a call to a distant service costs one round trip, not three.
// What libcurl checks on a connection it reuses is what it checks on a new one (the certificate
// was verified when the connection was made, under the same CA settings).
//
// A share serves the transfers of one thread (libcurl does not support one connection cache
// for transfers running on several threads at once) and one set of connection settings: the
// proxy with its credentials and the CA setting. libcurl tells a connection through another
// proxy apart, but not one through the same proxy with other credentials; so a change of these
// settings starts a new share, and no connection made under the old ones is reused. The lock
// functions keep libcurl's own use of a share safe where a handle is released on another thread.
//
// A share ends (its idle connections closed) once the last handle that uses it has gone or moved
// to a newer share.
class CurlShare {
  public:
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    CURLSH* Handle() const { return mHandle; }

    // The share for a transfer on the calling thread under these connection settings (any
    // text that differs when they differ): the thread's current share while the settings and
    // the reset count stay; otherwise a new one. nullptr when libcurl cannot make one (the
    // transfer then runs on its own connection, as without a share).
    static std::shared_ptr<CurlShare> ForThisThread(const QByteArray& settings);

    // The process-wide reset (every test): the calling thread lets its share go now, every
    // other thread at its next transfer. No connection made before is reused after.
    static void Reset();

  private:
    CurlShare();
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* handle, curl_lock_data data, void* self);

    CURLSH* mHandle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mLocks;
};
