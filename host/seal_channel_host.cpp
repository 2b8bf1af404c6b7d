#include "host/seal_channel_host.h"

#include "engine/channels.h"
#include "engine/gui_thread.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/platform/device_key_store.h"
#include "host/platform/process_job.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcSealChannel, "tarovel.host.seal")

namespace host {

namespace {

namespace seal = engine::channels::seal;

constexpr QLatin1String kSealError{"seal"};
constexpr QLatin1String kArgsError{"args"};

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

// Detached workers cannot be joined; the host waits for them to drain
// instead. Never destroyed, since a worker may still count down while the
// program's statics go.
class WorkerCount
{
public:
    void started()
    {
        const std::lock_guard lock(m_mutex);
        ++m_running;
    }

    void finished()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_idle.notify_all();
    }

    bool waitIdle(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, limit, [this] { return m_running == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
};

WorkerCount &workerCount()
{
    static auto *count = new WorkerCount;
    return *count;
}

// False when no thread could be had; work has then not run.
bool startWorker(std::function<void()> work)
{
    workerCount().started();
    try {
        std::thread([work = std::move(work)]() mutable {
            work();
            // What the work holds (key bytes among it) goes before the count
            // says this worker is done.
            work = nullptr;
            ERR_clear_error();
            workerCount().finished();
        }).detach();
        return true;
    } catch (const std::system_error &) {
        workerCount().finished();
        return false;
    }
}

QString textArgument(const QVariantMap &arguments, const QString &name)
{
    const QVariant value = arguments.value(name);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

// Everything the calls in flight need, on the GUI thread. Work on other
// threads and answers from the store reach it only through a weak pointer,
// so once the host is gone they find no one to deliver to.
class SealChannelHost::Core : public std::enable_shared_from_this<Core>
{
public:
    struct OpenRequest
    {
        QString key;
        QString iv;
        QString data;
        QString aad;
    };

    explicit Core(DeviceKeyStore &store) : m_store(store) {}

    void publicKey(std::unique_ptr<engine::MethodResult> result)
    {
        const quint64 id = park(std::move(result));
        withDeviceKey(true, [this, id](const DeviceKeyBytes &key) {
            if (!key) {
                deliver(id, std::nullopt);
                return;
            }
            runOnWorker(id, [key] { return exportDevicePublicKey(*key); });
        });
    }

    void open(OpenRequest request, std::unique_ptr<engine::MethodResult> result)
    {
        const quint64 id = park(std::move(result));
        withDeviceKey(false, [this, id, request = std::move(request)](const DeviceKeyBytes &key) {
            if (!key) {
                deliver(id, std::nullopt);
                return;
            }
            runOnWorker(id, [key, request]() -> std::optional<QString> {
                std::optional<QByteArray> opened = openSealedWith(*key, request.key, request.iv, request.data,
                                                                  request.aad);
                if (!opened)
                    return std::nullopt;
                const QString text = QString::fromUtf8(*opened);
                wipeIfSole(*opened);
                return text;
            });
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
        const bool started = startWorker([weak = weak_from_this()] {
            DeviceKeyBytes key;
            try {
                key = createDeviceKey();
            } catch (...) {
            }
            engine::postToGuiThread([weak, key] {
                if (const std::shared_ptr<Core> core = weak.lock())
                    core->keyCreated(key);
            });
        });
        if (!started)
            finishKeyRequests(nullptr);
    }

    void keyCreated(const DeviceKeyBytes &key)
    {
        if (!key) {
            qCWarning(lcSealChannel) << "no working device key could be made";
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
                qCWarning(lcSealChannel) << "the new device key could not be stored";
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

    quint64 park(std::unique_ptr<engine::MethodResult> result)
    {
        const quint64 id = ++m_lastId;
        m_pending.emplace(id, std::move(result));
        return id;
    }

    void deliver(quint64 id, const std::optional<QString> &answer)
    {
        const auto found = m_pending.find(id);
        if (found == m_pending.end())
            return;
        const std::unique_ptr<engine::MethodResult> result = std::move(found->second);
        m_pending.erase(found);
        if (answer)
            result->success(*answer);
        else
            result->error(kSealError);
    }

    // The worker only computes and posts; the answer is given here, on the
    // GUI thread, and a call whose worker cannot start is answered at once.
    void runOnWorker(quint64 id, std::function<std::optional<QString>()> task)
    {
        const bool started = startWorker([weak = weak_from_this(), id, task = std::move(task)] {
            std::optional<QString> answer;
            try {
                answer = task();
            } catch (...) {
            }
            engine::postToGuiThread([weak, id, answer = std::move(answer)] {
                if (const std::shared_ptr<Core> core = weak.lock())
                    core->deliver(id, answer);
            });
        });
        if (!started)
            deliver(id, std::nullopt);
    }

    DeviceKeyStore &m_store;
    std::unordered_map<quint64, std::unique_ptr<engine::MethodResult>> m_pending;
    quint64 m_lastId = 0;
    KeyStep m_keyStep = KeyStep::idle;
    std::vector<KeyRequest> m_keyRequests;
};

SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger)
    : SealChannelHost(messenger, DeviceKeyStore::createPlatformStore(), nullptr)
{
}

SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger, DeviceKeyStore &keyStore)
    : SealChannelHost(messenger, nullptr, &keyStore)
{
}

SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger, std::unique_ptr<DeviceKeyStore> ownedStore,
                                 DeviceKeyStore *keyStore)
    : m_ownedStore(std::move(ownedStore)),
      m_core(std::make_shared<Core>(keyStore ? *keyStore : *m_ownedStore)),
      m_channel(std::make_unique<engine::MethodChannel>(messenger, engine::channels::kSeal))
{
    m_channel->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
            handleSealCall(call, std::move(result));
        });
}

SealChannelHost::~SealChannelHost()
{
    // The handler goes first, so no call arrives half-way through.
    m_channel.reset();
    m_core.reset();
    if (!workerCount().waitIdle(kShutdownWait))
        qCWarning(lcSealChannel) << "key work still running as the seal channel goes";
}

void SealChannelHost::handleSealCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result)
{
    const QString &method = call.method;
    if (method == seal::kPublicKey) {
        m_core->publicKey(std::move(result));
    } else if (method == seal::kOpen) {
        if (call.arguments.typeId() != QMetaType::QVariantMap) {
            result->error(kArgsError);
            return;
        }
        const QVariantMap arguments = call.arguments.toMap();
        m_core->open({textArgument(arguments, QStringLiteral("key")), textArgument(arguments, QStringLiteral("iv")),
                      textArgument(arguments, QStringLiteral("data")), textArgument(arguments, QStringLiteral("aad"))},
                     std::move(result));
    } else if (method == seal::kAdopt) {
        const bool isPid = call.arguments.typeId() == QMetaType::Int;
        result->success(isPid && adoptProcess(call.arguments.toInt()));
    } else {
        result->notImplemented();
    }
}

std::optional<QByteArray> SealChannelHost::openSealed(const QByteArray &privateKey, const QString &key,
                                                      const QString &iv, const QString &data, const QString &aad)
{
    const SecretBytes deviceKey(privateKey.constData(), size_t(privateKey.size()));
    const std::optional<QByteArray> opened = openSealedWith(deviceKey, key, iv, data, aad);
    ERR_clear_error();
    return opened;
}

bool SealChannelHost::adoptProcess(qint32 pid)
{
    return adoptIntoProcessJob(pid);
}

} // namespace host
