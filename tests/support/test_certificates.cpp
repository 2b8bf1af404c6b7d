/*
 * Makes short-lived P-256 certificate chains in memory with OpenSSL and returns them as Qt
 * certificates and keys. CAs and leaves take the same path: generate a key, bring the issuer over
 * from Qt as PEM, fill in the certificate, add extensions, sign, and go back to Qt as PEM. A
 * failed step throws std::runtime_error, so a caller never receives a half-made pair.
 */
#include "tests/support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

// Validity is counted from the moment of the call: one day back and 30 days ahead, a window of 31
// days.
constexpr long kValidBeforeSeconds = 24L * 60 * 60;
constexpr long kValidAfterSeconds = 30L * 24 * 60 * 60;
constexpr int kSerialBytes = 16;

// One overload per OpenSSL type lets Owned pick the matching free function, so objects are
// released even when a later step throws.
struct Deleter
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};
template<typename T>
using Owned = std::unique_ptr<T, Deleter>;

[[noreturn]] void throwOpenSsl(const char *step)
{
    std::string message = std::string("test certificate: ") + step + " failed";
    // This takes the oldest queued error, usually the root cause. The rest are cleared below so
    // that a later failure does not report a stale reason.
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char reason[256] = {};
        ERR_error_string_n(code, reason, sizeof reason);
        message += ": ";
        message += reason;
    }
    ERR_clear_error();
    throw std::runtime_error(message);
}

void check(int result, const char *step)
{
    // OpenSSL signals failure with zero or a negative number, while success may be more than 1:
    // X509_sign returns the signature's size. Pointer results are passed in as 1 or 0.
    if (result <= 0)
        throwOpenSsl(step);
}

Owned<EVP_PKEY> generateKey()
{
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    if (!key)
        throwOpenSsl("EC key generation");
    return key;
}

QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the bytes, because the buffer belongs to the BIO and is freed with it when the caller
    // returns.
    return QByteArray(data, size);
}

QByteArray certificatePem(X509 *cert)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    check(bio ? 1 : 0, "BIO_new");
    check(PEM_write_bio_X509(bio.get(), cert), "PEM_write_bio_X509");
    return drain(bio.get());
}

QByteArray keyPem(EVP_PKEY *key)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    check(bio ? 1 : 0, "BIO_new");
    // Without a cipher the key is written unencrypted, so QSslKey can read it with no passphrase.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), "PEM_write_bio_PrivateKey");
    return drain(bio.get());
}

Owned<EVP_PKEY> keyFromQt(const QSslKey &key)
{
    const QByteArray pem = key.toPem();
    // The BIO reads pem in place, so pem is declared first and outlives it. A null key gives empty
    // PEM, which makes the read below throw.
    Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    check(bio ? 1 : 0, "BIO_new_mem_buf");
    Owned<EVP_PKEY> pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!pkey)
        throwOpenSsl("reading the issuer key");
    return pkey;
}

Owned<X509> certFromQt(const QSslCertificate &cert)
{
    const QByteArray pem = cert.toPem();
    Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    check(bio ? 1 : 0, "BIO_new_mem_buf");
    Owned<X509> x509(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!x509)
        throwOpenSsl("reading the issuer certificate");
    return x509;
}

void addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const char *value)
{
    Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
    if (!extension)
        throwOpenSsl("building an extension");
    // The certificate stores its own copy, so the local extension is still freed here; -1 appends
    // it after the existing ones.
    check(X509_add_ext(cert, extension.get(), -1), "X509_add_ext");
}

// Builds and signs a certificate for subjectKey. Without an issuer it signs itself.
Owned<X509> buildCertificate(EVP_PKEY *subjectKey, const QString &commonName, X509 *issuer)
{
    Owned<X509> cert(X509_new());
    check(cert ? 1 : 0, "X509_new");
    check(X509_set_version(cert.get(), X509_VERSION_3), "X509_set_version");

    unsigned char serialBytes[kSerialBytes];
    check(RAND_bytes(serialBytes, sizeof serialBytes), "RAND_bytes");
    // With the top bit set, DER would need a leading zero byte. Clearing it keeps the serial
    // within 16 bytes: a first byte of 0x9c becomes 0x1c.
    serialBytes[0] &= 0x7f; // a positive serial
    Owned<BIGNUM> serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    check(serial ? 1 : 0, "BN_bin2bn");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) ? 1 : 0, "BN_to_ASN1_INTEGER");

    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kValidBeforeSeconds) ? 1 : 0, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidAfterSeconds) ? 1 : 0, "notAfter");
    check(X509_set_pubkey(cert.get(), subjectKey), "X509_set_pubkey");

    const QByteArray cn = commonName.toUtf8();
    // Points into the certificate, so it must not be freed, and the entries added below change the
    // subject directly.
    X509_NAME *name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Tarovel Tests"),
                                     -1, -1, 0),
          "subject O");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                                     int(cn.size()), -1, 0),
          "subject CN");
    // Copies the name. For a self-signed certificate the subject must already be complete here, or
    // issuer and subject would differ.
    check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name), "X509_set_issuer_name");
    // The certificate is still unsigned: callers add their extensions first and then call sign.
    return cert;
}

void sign(X509 *cert, EVP_PKEY *key)
{
    check(X509_sign(cert, key, EVP_sha256()), "X509_sign");
}

TestCa makeCa(const QString &commonName, const TestCa *issuer)
{
    Owned<EVP_PKEY> key = generateKey();
    // Both issuer objects stay null for a root, which selects the self-signed branches below.
    Owned<X509> issuerCert = issuer ? certFromQt(issuer->cert) : nullptr;
    Owned<EVP_PKEY> issuerKey = issuer ? keyFromQt(issuer->key) : nullptr;
    Owned<X509> cert = buildCertificate(key.get(), commonName, issuerCert.get());

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The extension builders take key identifiers from these two certificates; a root stands as
    // its own issuer.
    X509V3_set_ctx(&ctx, issuerCert ? issuerCert.get() : cert.get(), cert.get(), nullptr, nullptr, 0);
    // No path length is given, so this CA may issue further CAs, as makeIntermediateCa needs.
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
    // Hashes the subject's public key, which buildCertificate has already set. Certificates issued
    // by this CA need the identifier for their "keyid:always".
    addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    if (issuerCert)
        addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    // Comes last because the signature covers the extensions; anything added afterwards would
    // invalidate it.
    sign(cert.get(), issuerKey ? issuerKey.get() : key.get());

    TestCa ca;
    ca.cert = QSslCertificate(certificatePem(cert.get()), QSsl::Pem);
    ca.key = QSslKey(keyPem(key.get()), QSsl::Ec, QSsl::Pem);
    // Qt reports unreadable PEM as a null object, not an exception, so it has to be checked here.
    if (ca.cert.isNull() || ca.key.isNull())
        throw std::runtime_error("test certificate: Qt could not read the generated CA");
    return ca;
}

} // namespace

TestCa makeTestCa(const QString &commonName)
{
    return makeCa(commonName, nullptr);
}

TestCa makeIntermediateCa(const TestCa &issuer, const QString &commonName)
{
    return makeCa(commonName, &issuer);
}

TestLeaf makeLeaf(const TestCa &ca, const QString &commonName, const QStringList &subjectAltNames)
{
    Owned<EVP_PKEY> key = generateKey();
    Owned<X509> issuerCert = certFromQt(ca.cert);
    Owned<EVP_PKEY> issuerKey = keyFromQt(ca.key);
    Owned<X509> cert = buildCertificate(key.get(), commonName, issuerCert.get());

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuerCert.get(), cert.get(), nullptr, nullptr, 0);
    addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    // Copies the issuer's subject key identifier and fails if the issuer has none, so ca must
    // carry one, as those from makeCa do.
    addExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    if (!subjectAltNames.isEmpty())
        addExtension(cert.get(), &ctx, NID_subject_alt_name, subjectAltNames.join(u',').toUtf8().constData());
    // Signed with the CA's key, not the leaf's own, so the leaf verifies against ca.cert.
    sign(cert.get(), issuerKey.get());

    TestLeaf leaf;
    leaf.cert = QSslCertificate(certificatePem(cert.get()), QSsl::Pem);
    leaf.key = QSslKey(keyPem(key.get()), QSsl::Ec, QSsl::Pem);
    if (leaf.cert.isNull() || leaf.key.isNull())
        throw std::runtime_error("test certificate: Qt could not read the generated leaf");
    return leaf;
}

} // namespace testsupport
