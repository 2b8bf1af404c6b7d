// Linux side of the Win32 layer's run under Wine, built and run by
// scripts/check-windows.
//
//   seal_fixtures write FILE   seals texts with the Linux test sealer for a
//                              key made here and writes, per case, what the
//                              Windows side needs to open it with BCrypt
//   seal_fixtures read FILE    reads a public key the Windows side exported
//                              and seals for it: the two formats agree
//
// Wine's CNG cannot decrypt with RSA, so the content key reaches the Windows
// side unwrapped, by this program's own private key.

#include "tests/support/test_sealer.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Free
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Free>;

QString publicKeyText(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return QString::fromLatin1(bytes.toBase64());
}

// The content key the sealer wrapped, taken out again with the private key.
QByteArray unwrap(EVP_PKEY *key, const QString &wrapped)
{
    const QByteArray in = QByteArray::fromBase64(wrapped.toLatin1());
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha1()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha1()) <= 0)
        return {};
    std::vector<unsigned char> out(512);
    size_t size = out.size();
    if (EVP_PKEY_decrypt(context.get(), out.data(), &size, reinterpret_cast<const unsigned char *>(in.constData()),
                         size_t(in.size()))
        <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(size));
}

// One line per field: "case.field=value", values in base64 but for the
// additional data, which goes as its UTF-8 bytes.
bool writeCase(QFile &file, EVP_PKEY *key, const testsupport::TestSealer &sealer, const char *name,
               const QString &proxyId, const QByteArray &link, int nonceSize)
{
    const QJsonObject sealed = sealer.seal(proxyId, link, nonceSize);
    const QByteArray contentKey = unwrap(key, sealed.value(QStringLiteral("key")).toString());
    if (sealed.isEmpty() || contentKey.size() != 32)
        return false;
    const QByteArray prefix = QByteArray(name) + '.';
    file.write(prefix + "key=" + contentKey.toBase64() + '\n');
    file.write(prefix + "iv=" + sealed.value(QStringLiteral("iv")).toString().toLatin1() + '\n');
    file.write(prefix + "data=" + sealed.value(QStringLiteral("data")).toString().toLatin1() + '\n');
    file.write(prefix + "aad=" + sealed.value(QStringLiteral("aad")).toString().toUtf8() + '\n');
    file.write(prefix + "plain=" + link.toBase64() + '\n');
    return true;
}

int writeFixtures(const QString &path)
{
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
    const QString publicKey = key ? publicKeyText(key.get()) : QString();
    const testsupport::TestSealer sealer(publicKey);
    QFile file(path);
    if (!sealer.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "seal_fixtures: no key or no file\n");
        return 1;
    }
    file.write("public_key=" + publicKey.toLatin1() + '\n');
    const QString proxyId = QStringLiteral("سرور-۷");
    const QByteArray link = QStringLiteral("vless://0f3c@de.tarovel.example:443?security=tls#آلمان").toUtf8();
    const bool ok = writeCase(file, key.get(), sealer, "link", proxyId, link, testsupport::TestSealer::kNonceSize)
        && writeCase(file, key.get(), sealer, "empty", QStringLiteral("p-1"), QByteArray(),
                     testsupport::TestSealer::kNonceSize)
        && writeCase(file, key.get(), sealer, "long_nonce", proxyId, link, 16);
    if (!ok || !file.flush()) {
        std::fprintf(stderr, "seal_fixtures: sealing failed\n");
        return 1;
    }
    return 0;
}

int readExportedKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "seal_fixtures: %s is missing\n", qPrintable(path));
        return 1;
    }
    const QString publicKey = QString::fromLatin1(file.readAll().trimmed());
    const testsupport::TestSealer sealer(publicKey);
    if (!sealer.isValid() || sealer.seal(QStringLiteral("p-1"), QByteArrayLiteral("link")).isEmpty()) {
        std::fprintf(stderr, "seal_fixtures: the Windows side's public key does not seal\n");
        return 1;
    }
    std::printf("seal_fixtures: the key exported under Wine seals on Linux\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc == 3 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "write")
        return writeFixtures(QString::fromLocal8Bit(argv[2]));
    if (mode == "read")
        return readExportedKey(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: seal_fixtures write|read FILE\n");
    return 2;
}
