/*
 * Seals a link so that only the holder of the device's private key can open it. The constructor
 * decodes the public key once. Each seal() then draws a fresh content key and nonce, encrypts the
 * link with them, wraps the content key under the public key and packs the parts into a JSON
 * object as base64. A failure at any step travels up as an empty value, so callers test for
 * emptiness and get no error detail.
 */
#include "tests/support/test_sealer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <limits>
#include <vector>

namespace testsupport {

namespace {

// EVP_EncryptInit_ex takes no key length and reads 32 bytes for AES-256, so the content key must
// have exactly this size.
constexpr int kContentKeySize = 32;
constexpr int kTagSize = 16;

// The pointer type picks the overload, so one deleter serves both contexts and every early return
// frees them.
struct CipherFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};

// Empty means that the random source failed. A size of 0 would look the same, which is why seal()
// turns it away first.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), size) != 1)
        return {};
    return bytes;
}

// Ciphertext followed by the 16-byte tag.
QByteArray aesGcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain, const QByteArray &aad)
{
    const std::unique_ptr<EVP_CIPHER_CTX, CipherFree> context(EVP_CIPHER_CTX_new());
    if (!context)
        return {};
    // GCM does not pad: the ciphertext is as long as the plaintext, so a 100-byte link needs 116
    // bytes with its tag.
    QByteArray out(plain.size() + kTagSize, Qt::Uninitialized);
    auto *cipher = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int finalWritten = 0;
    int aadWritten = 0;
    // The order matters. The cipher is set first without key or nonce, because the nonce length
    // must be known before the nonce is read. The additional data goes in before the plaintext,
    // with a null output as it is authenticated but not encrypted. The tag exists only after the
    // final call.
    const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &aadWritten,
                             reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()))
            == 1
        && EVP_EncryptUpdate(context.get(), cipher, &written, reinterpret_cast<const unsigned char *>(plain.constData()),
                             int(plain.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), cipher + written, &finalWritten) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + written + finalWritten) == 1;
    if (!ok)
        return {};
    out.truncate(written + finalWritten + kTagSize);
    return out;
}

} // namespace

void TestSealer::KeyFree::operator()(EVP_PKEY *key) const
{
    EVP_PKEY_free(key);
}

TestSealer::TestSealer(const QString &publicKey)
{
    const QByteArray der = QByteArray::fromBase64(publicKey.toLatin1());
    const auto *in = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_PUBKEY moves the pointer it is given, hence the separate variable. Bytes that do not
    // parse give null, which isValid() reports.
    m_key.reset(d2i_PUBKEY(nullptr, &in, long(der.size())));
    // wrap() sets RSA padding, so a readable key of another type is dropped here and counts as
    // invalid.
    if (m_key && !EVP_PKEY_is_a(m_key.get(), "RSA"))
        m_key.reset();
}

TestSealer::~TestSealer() = default;

bool TestSealer::isValid() const
{
    return bool(m_key);
}

QString TestSealer::additionalData(const QString &proxyId)
{
    return QStringLiteral("tarovel-proxy-v1|") + proxyId;
}

QString TestSealer::wrap(const QByteArray &bytes) const
{
    if (!m_key)
        return {};
    const std::unique_ptr<EVP_PKEY_CTX, CipherFree> context(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha1()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha1()) <= 0)
        return {};
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    size_t size = 0;
    // With a null output this only asks for the buffer size. The input limit comes from OAEP: a
    // 2048-bit key with SHA-1 gives 256 bytes of output and takes at most 256 - 2 * 20 - 2 = 214
    // bytes, so a 32-byte content key fits easily.
    if (EVP_PKEY_encrypt(context.get(), nullptr, &size, in, size_t(bytes.size())) <= 0)
        return {};
    std::vector<unsigned char> out(size);
    if (EVP_PKEY_encrypt(context.get(), out.data(), &size, in, size_t(bytes.size())) <= 0)
        return {};
    // The second call sets size to the bytes really written, so the result is cut by size and not
    // by the vector's length.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(size)).toBase64());
}

QJsonObject TestSealer::seal(const QString &proxyId, const QByteArray &link, int nonceSize) const
{
    // OpenSSL takes int lengths, so the link and its 16-byte tag together must fit in an int.
    if (!m_key || nonceSize <= 0 || link.size() > std::numeric_limits<int>::max() - kTagSize)
        return {};
    const QByteArray contentKey = randomBytes(kContentKeySize);
    const QByteArray nonce = randomBytes(nonceSize);
    const QString aad = additionalData(proxyId);
    // Checked before sealing, since aesGcmSeal() reads a full key and nonce without looking at
    // their sizes.
    if (contentKey.isEmpty() || nonce.isEmpty())
        return {};
    const QByteArray sealed = aesGcmSeal(contentKey, nonce, link, aad.toUtf8());
    const QString wrapped = wrap(contentKey);
    // An empty link is not a failure: its sealed form is still the 16-byte tag.
    if (sealed.isEmpty() || wrapped.isEmpty())
        return {};
    // "aad" carries the same string that was authenticated above, so opening with the text of
    // another proxy id fails the tag check.
    return QJsonObject{
        {QStringLiteral("v"), 1},
        {QStringLiteral("alg"), QStringLiteral("RSA-OAEP-SHA1+A256GCM")},
        {QStringLiteral("key"), wrapped},
        {QStringLiteral("iv"), QString::fromLatin1(nonce.toBase64())},
        {QStringLiteral("data"), QString::fromLatin1(sealed.toBase64())},
        {QStringLiteral("aad"), aad},
    };
}

} // namespace testsupport
