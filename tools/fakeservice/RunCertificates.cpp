/*
 * Builds a throwaway certificate chain with OpenSSL: a self-signed CA and a server certificate
 * signed with the CA's key. Generate must succeed before the accessors are of use. It makes the CA
 * first, because the server certificate takes its issuer name, key identifier and signature from
 * it. The object owns both keys and both certificates and frees them in its destructor, so callers
 * must not free what they get.
 */
#include "fakeservice/RunCertificates.h"

#include <arpa/inet.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

EVP_PKEY* NewKey()
{
    return EVP_EC_gen("P-256");
}

// Builds an extension from OpenSSL's configuration text. The issuer is needed for extensions that
// refer to it, such as the authority key identifier. X509_add_ext stores a copy, so ext is freed
// here either way.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the number is positive as it stands, so its encoding needs no extra
    // zero byte in front.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Starting an hour back lets a client whose clock is a little behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vantorel local service"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return cert;
}

} // namespace

RunCertificates::RunCertificates() = default;

RunCertificates::~RunCertificates()
{
    // These functions accept null, so this also works after a Generate that stopped halfway.
    X509_free(mServerCert);
    EVP_PKEY_free(mServerKey);
    X509_free(mCaCert);
    EVP_PKEY_free(mCaKey);
}

bool RunCertificates::Generate(const QStringList& serverNames)
{
    mCaKey = NewKey();
    mServerKey = NewKey();
    if (!mCaKey || !mServerKey)
        return false;

    mCaCert = NewCertificate(mCaKey, "Vantorel local service CA");
    // Issuer and subject are the same here, which makes this the self-signed root.
    X509_set_issuer_name(mCaCert, X509_get_subject_name(mCaCert));
    bool ok = AddExtension(mCaCert, mCaCert, NID_basic_constraints, "critical,CA:TRUE") &&
              AddExtension(mCaCert, mCaCert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
              AddExtension(mCaCert, mCaCert, NID_subject_key_identifier, "hash");
    // The signature covers names and extensions, so it has to come after all of them.
    ok = ok && X509_sign(mCaCert, mCaKey, EVP_sha256()) > 0;
    if (!ok)
        return false;

    QStringList alt;
    for (const QString& n : serverNames) {
        unsigned char buf[16];
        const QByteArray a = n.toLatin1();
        const bool ip =
            inet_pton(AF_INET, a.constData(), buf) == 1 || inet_pton(AF_INET6, a.constData(), buf) == 1;
        alt << (ip ? "IP:" : "DNS:") + n;
    }
    const QByteArray altText = alt.join(',').toLatin1();
    const QByteArray cn = serverNames.value(0, "localhost").toLatin1();

    mServerCert = NewCertificate(mServerKey, cn.constData());
    X509_set_issuer_name(mServerCert, X509_get_subject_name(mCaCert));
    // The authority key identifier is copied from the CA's subject key identifier, so the CA must
    // already carry one.
    ok = AddExtension(mServerCert, mCaCert, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(mServerCert, mCaCert, NID_key_usage, "critical,digitalSignature") &&
         AddExtension(mServerCert, mCaCert, NID_ext_key_usage, "serverAuth") &&
         AddExtension(mServerCert, mCaCert, NID_subject_key_identifier, "hash") &&
         AddExtension(mServerCert, mCaCert, NID_authority_key_identifier, "keyid:always") &&
         AddExtension(mServerCert, mCaCert, NID_subject_alt_name, altText.constData());
    return ok && X509_sign(mServerCert, mCaKey, EVP_sha256()) > 0;
}

QByteArray RunCertificates::CaPem() const
{
    if (!mCaCert)
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, mCaCert);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray pem(data, static_cast<int>(len));
    BIO_free(bio);
    return pem;
}
