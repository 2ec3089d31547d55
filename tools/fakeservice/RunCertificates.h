#pragma once

#include <QByteArray>
#include <QStringList>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A CA and a server certificate signed by it, made fresh for one run of the local service.
class RunCertificates {
  public:
    RunCertificates();
    ~RunCertificates();
    RunCertificates(const RunCertificates&) = delete;
    RunCertificates& operator=(const RunCertificates&) = delete;

    // Server names go into the certificate's subjectAltName: IP addresses as IP entries,
    // everything else as DNS entries.
    bool Generate(const QStringList& serverNames);

    QByteArray CaPem() const;
    X509* ServerCertificate() const { return mServerCert; }
    EVP_PKEY* ServerKey() const { return mServerKey; }

  private:
    EVP_PKEY* mCaKey = nullptr;
    X509* mCaCert = nullptr;
    EVP_PKEY* mServerKey = nullptr;
    X509* mServerCert = nullptr;
};
