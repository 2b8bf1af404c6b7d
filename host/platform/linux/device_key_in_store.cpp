#include "host/platform/device_key_in_store.h"

#include "host/platform/device_key_store.h"
#include "host/platform/device_key_work.h"

#include <QLoggingCategory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <chrono>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcDeviceKey, "tarovel.host.devicekey")

namespace host {

namespace {

constexpr int kDeviceKeyBits = 2048;
constexpr size_t kContentKeySize = 32;
constexpr qsizetype kNonceSize = 12;
constexpr qsizetype kTagSize = 16;

// Encrypted and decrypted by every new key before it is kept.
constexpr char kSelfTestBlock[] = "tarovel-device-key-self-test-v1.";
constexpr size_t kSelfTestSize = sizeof(kSelfTestBlock) - 1;
static_assert(kSelfTestSize == 32);

// Key work takes milliseconds; only a key being made takes longer.
constexpr std::chrono::seconds kShutdownWait{5};

// Key bytes that are overwritten before their memory is given back. Never a
// QByteArray: its implicit sharing would leave unwiped copies behind.
class SecretBytes
{
public:
    explicit SecretBytes(size_t size) : m_bytes(size) {}
    SecretBytes(const char *data, size_t size)
        : m_bytes(reinterpret_cast<const unsigned char *>(data), reinterpret_cast<const unsigned char *>(data) + size)
    {
    }
    ~SecretBytes()
    {
        if (!m_bytes.empty())
            OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    }

    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    unsigned char *data() { return m_bytes.data(); }
    const unsigned char *data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

    // Shrinking keeps the allocation, so the cut-off tail is wiped first.
    void truncate(size_t size)
    {
        if (size >= m_bytes.size())
            return;
        OPENSSL_cleanse(m_bytes.data() + size, m_bytes.size() - size);
        m_bytes.resize(size);
    }

private:
    std::vector<unsigned char> m_bytes;
};

// The device key (PKCS#8 DER) as the workers share it; wiped with its last holder.
using DeviceKeyBytes = std::shared_ptr<const SecretBytes>;

// A buffer someone else still holds is theirs to wipe; wiping it under them
// would break their copy.
void wipeIfSole(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

struct OpenSslFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
    void operator()(PKCS8_PRIV_KEY_INFO *info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};

using PrivateKey = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, OpenSslFree>;
using Pkcs8Info = std::unique_ptr<PKCS8_PRIV_KEY_INFO, OpenSslFree>;

// What the panel wraps with: OAEP with SHA-1 for the hash and for MGF1, and no label.
bool useOaepSha1(EVP_PKEY_CTX *context)
{
    return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) > 0
        && EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha1()) > 0
        && EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha1()) > 0;
}

std::unique_ptr<SecretBytes> oaepDecrypt(EVP_PKEY *key, const unsigned char *input, size_t inputSize)
{
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 || !useOaepSha1(context.get()))
        return nullptr;
    size_t size = 0;
    if (EVP_PKEY_decrypt(context.get(), nullptr, &size, input, inputSize) <= 0)
        return nullptr;
    auto output = std::make_unique<SecretBytes>(size);
    if (EVP_PKEY_decrypt(context.get(), output->data(), &size, input, inputSize) <= 0)
        return nullptr;
    output->truncate(size);
    return output;
}

bool selfTestDeviceKey(EVP_PKEY *key)
{
    const auto *block = reinterpret_cast<const unsigned char *>(kSelfTestBlock);
    const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 || !useOaepSha1(context.get()))
        return false;
    size_t size = 0;
    if (EVP_PKEY_encrypt(context.get(), nullptr, &size, block, kSelfTestSize) <= 0)
        return false;
    std::vector<unsigned char> sealed(size);
    if (EVP_PKEY_encrypt(context.get(), sealed.data(), &size, block, kSelfTestSize) <= 0)
        return false;
    const std::unique_ptr<SecretBytes> opened = oaepDecrypt(key, sealed.data(), size);
    return opened && opened->size() == kSelfTestSize && CRYPTO_memcmp(opened->data(), block, kSelfTestSize) == 0;
}

// A new RSA-2048 key as PKCS#8 DER, only when it passed the self-test.
DeviceKeyBytes createDeviceKey()
{
    const PrivateKey key(EVP_RSA_gen(kDeviceKeyBits));
    if (!key || !selfTestDeviceKey(key.get()))
        return nullptr;
    const Pkcs8Info info(EVP_PKEY2PKCS8(key.get()));
    if (!info)
        return nullptr;
    const int size = i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr);
    if (size <= 0)
        return nullptr;
    auto der = std::make_shared<SecretBytes>(size_t(size));
    unsigned char *out = der->data();
    if (i2d_PKCS8_PRIV_KEY_INFO(info.get(), &out) != size)
        return nullptr;
    return der;
}

PrivateKey loadDeviceKey(const SecretBytes &der)
{
    if (der.size() > size_t(std::numeric_limits<long>::max()))
        return nullptr;
    const unsigned char *in = der.data();
    const Pkcs8Info info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, long(der.size())));
    if (!info)
        return nullptr;
    PrivateKey key(EVP_PKCS82PKEY(info.get()));
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA"))
        return nullptr;
    return key;
}

// Standard base64 of the DER SubjectPublicKeyInfo, padded, on one line.
std::optional<QString> exportDevicePublicKey(const SecretBytes &der)
{
    const PrivateKey key = loadDeviceKey(der);
    if (!key)
        return std::nullopt;
    unsigned char *spki = nullptr;
    const int size = i2d_PUBKEY(key.get(), &spki);
    if (size <= 0)
        return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char *>(spki), size);
    OPENSSL_free(spki);
    return QString::fromLatin1(bytes.toBase64());
}

bool decodeBase64(const QString &text, QByteArray &out)
{
    // Anything outside Latin-1 becomes '?', which the strict decoder refuses.
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = std::move(decoded.decoded);
    return true;
}

std::optional<QByteArray> aesGcmOpen(const SecretBytes &contentKey, const QByteArray &nonce, const QByteArray &data,
                                     const QByteArray &aad)
{
    if (contentKey.size() != kContentKeySize || nonce.size() != kNonceSize || data.size() < kTagSize
        || data.size() > std::numeric_limits<int>::max() || aad.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;

    const int textSize = int(data.size() - kTagSize);
    const auto *input = reinterpret_cast<const unsigned char *>(data.constData());
    // The tag is the last 16 bytes of data; OpenSSL wants it writable.
    QByteArray tag = data.right(kTagSize);
    QByteArray opened(textSize, Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(opened.data());
    const bool ok = [&] {
        if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1
            || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, contentKey.data(),
                                  reinterpret_cast<const unsigned char *>(nonce.constData()))
                != 1)
            return false;
        int aadWritten = 0;
        if (!aad.isEmpty()
            && EVP_DecryptUpdate(context.get(), nullptr, &aadWritten,
                                 reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()))
                != 1)
            return false;
        int written = 0;
        if (textSize > 0 && EVP_DecryptUpdate(context.get(), output, &written, input, textSize) != 1)
            return false;
        if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag.data()) != 1)
            return false;
        int finalWritten = 0;
        return EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) > 0
            && written + finalWritten == textSize;
    }();
    if (!ok) {
        // A tag that does not verify leaves unauthenticated plaintext behind.
        wipeIfSole(opened);
        return std::nullopt;
    }
    return opened;
}

std::optional<QByteArray> openSealedWith(const SecretBytes &deviceKey, const QString &key, const QString &iv,
                                         const QString &data, const QString &aad)
{
    QByteArray wrapped;
    QByteArray nonce;
    QByteArray sealed;
    if (!decodeBase64(key, wrapped) || !decodeBase64(iv, nonce) || !decodeBase64(data, sealed))
        return std::nullopt;
    const PrivateKey device = loadDeviceKey(deviceKey);
    if (!device)
        return std::nullopt;
    const std::unique_ptr<SecretBytes> contentKey =
        oaepDecrypt(device.get(), reinterpret_cast<const unsigned char *>(wrapped.constData()), size_t(wrapped.size()));
    if (!contentKey)
        return std::nullopt;
    return aesGcmOpen(*contentKey, nonce, sealed, aad.toUtf8());
}

// OpenSSL keeps its error queue per thread; a thread that ends leaves none behind.
template<typename Result>
std::function<Result()> clearingErrors(std::function<Result()> task)
{
    return [task = std::move(task)] {
        Result result{};
        try {
            result = task();
        } catch (...) {
        }
        ERR_clear_error();
        return result;
    };
}

} // namespace

// The key's state on the GUI thread. Answers from the store reach it only
// through a weak pointer, so once the key is gone they find no one.
class DeviceKeyInStore::Core : public std::enable_shared_from_this<Core>
{
public:
    explicit Core(DeviceKeyStore &store) : m_store(store) {}

    void publicKey(PublicKeyDone done)
    {
        withDeviceKey(true, [this, done = std::move(done)](const DeviceKeyBytes &key) {
            if (!key) {
                done(std::nullopt);
                return;
            }
            m_work.run<std::optional<QString>>(
                clearingErrors<std::optional<QString>>([key] { return exportDevicePublicKey(*key); }), done);
        });
    }

    void openSealed(QString key, QString iv, QString data, QString aad, OpenDone done)
    {
        withDeviceKey(false, [this, key = std::move(key), iv = std::move(iv), data = std::move(data),
                              aad = std::move(aad), done = std::move(done)](const DeviceKeyBytes &deviceKey) {
            if (!deviceKey) {
                done(std::nullopt);
                return;
            }
            m_work.run<std::optional<QString>>(
                clearingErrors<std::optional<QString>>([deviceKey, key, iv, data, aad]() -> std::optional<QString> {
                    std::optional<QByteArray> opened = openSealedWith(*deviceKey, key, iv, data, aad);
                    if (!opened)
                        return std::nullopt;
                    const QString text = QString::fromUtf8(*opened);
                    wipeIfSole(*opened);
                    return text;
                }),
                done);
        });
    }

private:
    // Called with the device key, or with none when there is no usable one.
    using KeyHandler = std::function<void(const DeviceKeyBytes &key)>;

    struct KeyRequest
    {
        bool create = false;
        KeyHandler handler;
    };

    enum class KeyStep { idle, reading, creating };

    // One read of the store at a time, shared by every call that arrives
    // while it runs; likewise one creation, so concurrent first calls all get
    // the same new key.
    void withDeviceKey(bool create, KeyHandler handler)
    {
        m_keyRequests.push_back({create, std::move(handler)});
        if (m_keyStep == KeyStep::idle)
            readKey();
    }

    void readKey()
    {
        m_keyStep = KeyStep::reading;
        m_store.read([weak = weak_from_this()](DeviceKeyStore::ReadStatus status, QByteArray key) {
            if (const std::shared_ptr<Core> core = weak.lock())
                core->keyRead(status, key);
            wipeIfSole(key);
        });
    }

    void keyRead(DeviceKeyStore::ReadStatus status, const QByteArray &key)
    {
        switch (status) {
        case DeviceKeyStore::ReadStatus::found:
            finishKeyRequests(std::make_shared<SecretBytes>(key.constData(), size_t(key.size())));
            return;
        case DeviceKeyStore::ReadStatus::failed:
            // Never a new key after a failed read: the old one may well exist,
            // and the panel has it.
            finishKeyRequests(nullptr);
            return;
        case DeviceKeyStore::ReadStatus::notFound:
            break;
        }
        // "open" never creates the key.
        std::vector<KeyRequest> creating;
        std::vector<KeyRequest> others;
        for (KeyRequest &request : m_keyRequests)
            (request.create ? creating : others).push_back(std::move(request));
        m_keyRequests = std::move(creating);
        if (m_keyRequests.empty())
            m_keyStep = KeyStep::idle;
        else
            createKey();
        for (const KeyRequest &request : others)
            request.handler(nullptr);
    }

    void createKey()
    {
        m_keyStep = KeyStep::creating;
        m_work.run<DeviceKeyBytes>(clearingErrors<DeviceKeyBytes>(&createDeviceKey),
                                   [this](DeviceKeyBytes key) { keyCreated(key); });
    }

    void keyCreated(const DeviceKeyBytes &key)
    {
        if (!key) {
            qCWarning(lcDeviceKey) << "no working device key could be made";
            finishKeyRequests(nullptr);
            return;
        }
        // Handed out only once stored: a key the next run cannot find would
        // leave the panel sealing for a key that no longer exists.
        QByteArray copy(reinterpret_cast<const char *>(key->data()), qsizetype(key->size()));
        m_store.write(std::move(copy), [weak = weak_from_this(), key](bool stored) {
            const std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            if (!stored)
                qCWarning(lcDeviceKey) << "the new device key could not be stored";
            core->finishKeyRequests(stored ? key : nullptr);
        });
    }

    void finishKeyRequests(const DeviceKeyBytes &key)
    {
        const std::vector<KeyRequest> requests = std::exchange(m_keyRequests, {});
        m_keyStep = KeyStep::idle;
        for (const KeyRequest &request : requests)
            request.handler(key);
    }

    DeviceKeyStore &m_store;
    KeyStep m_keyStep = KeyStep::idle;
    std::vector<KeyRequest> m_keyRequests;
    // Last, so its answers are dropped before the rest of the state goes.
    DeviceKeyWork m_work;
};

DeviceKeyInStore::DeviceKeyInStore(DeviceKeyStore &store) : m_core(std::make_shared<Core>(store)) {}

DeviceKeyInStore::DeviceKeyInStore(std::unique_ptr<DeviceKeyStore> store)
    : m_ownedStore(std::move(store)), m_core(std::make_shared<Core>(*m_ownedStore))
{
}

DeviceKeyInStore::~DeviceKeyInStore()
{
    m_core.reset();
    if (!DeviceKeyWork::waitIdle(kShutdownWait))
        qCWarning(lcDeviceKey) << "key work still running as the device key goes";
}

void DeviceKeyInStore::publicKey(PublicKeyDone done)
{
    m_core->publicKey(std::move(done));
}

void DeviceKeyInStore::openSealed(QString key, QString iv, QString data, QString aad, OpenDone done)
{
    m_core->openSealed(std::move(key), std::move(iv), std::move(data), std::move(aad), std::move(done));
}

} // namespace host
