#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

#include <openssl/types.h>

namespace testsupport {

// Seals proxy links for a device the way the panel does: a random 32-byte
// content key and 12-byte nonce, AES-256-GCM over the link with the
// additional data "tarovel-proxy-v1|" + proxy id, the content key wrapped
// with RSA-OAEP (SHA-1, MGF1 SHA-1, empty label) under the device's public
// key. Written from the panel's side only, so it checks the host rather than
// agreeing with it.
class TestSealer
{
public:
    static constexpr int kNonceSize = 12;

    // publicKey is the device key as "publicKey" gives it: standard base64 of
    // its DER SubjectPublicKeyInfo. A key that does not read leaves the sealer
    // invalid, and every seal empty.
    explicit TestSealer(const QString &publicKey);
    ~TestSealer();

    TestSealer(const TestSealer &) = delete;
    TestSealer &operator=(const TestSealer &) = delete;

    bool isValid() const;

    static QString additionalData(const QString &proxyId);

    // The "sealed" object: "v" 1, "alg", "key", "iv", "data" and "aad".
    // nonceSize other than 12 seals with that nonce length, which GCM itself
    // allows and the host must refuse. Empty on failure.
    QJsonObject seal(const QString &proxyId, const QByteArray &link, int nonceSize = kNonceSize) const;

    // Any bytes wrapped as a content key would be, in base64; empty on failure.
    QString wrap(const QByteArray &bytes) const;

private:
    struct KeyFree
    {
        void operator()(EVP_PKEY *key) const;
    };

    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};

} // namespace testsupport
