// The host's opening of a sealed configuration (DeviceKeyInStore::openSealed):
// key, iv and data as the panel's "sealed" object carries them, and the
// additional data, for a device key made once per run. The client's own part
// (openSealedConfig in client/proxy/proxy_api.cpp) is a coroutine that only
// checks "v" and "alg" before it hands the texts over the seal channel.
//
// The first byte picks what the rest is, one field a line:
//   r  key, iv, data, aad as texts: what arrives when nothing is forged;
//   w  content key bytes, iv, data, aad: the content key is wrapped for the
//      device here, so the fuzzer reaches AES-GCM with any sizes;
//   s  proxy id, nonce size, then the link to the end: sealed here as the
//      panel seals, which must open to the link exactly when the nonce has
//      12 bytes, and never otherwise.

#include "host/platform/device_key_in_store.h"
#include "host/platform/device_key_work.h"

#include "tests/support/memory_key_store.h"
#include "tests/support/test_sealer.h"

#include <QCoreApplication>
#include <QList>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>

namespace {

struct Device
{
    testsupport::MemoryKeyStore store;
    host::DeviceKeyInStore key{store};
    std::optional<testsupport::TestSealer> sealer;
};

// Never destroyed: key work may still be winding down as the fuzzer exits.
Device *g_device = nullptr;

// Every answer of the key comes later, on the event loop.
void waitUntil(const bool &answered)
{
    while (!answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The threads of this process; a thread leaves /proc only once its
// thread-local data (OpenSSL's error state among it) is freed.
qsizetype threadCount()
{
    std::error_code error;
    return std::distance(std::filesystem::directory_iterator("/proc/self/task", error),
                         std::filesystem::directory_iterator());
}

std::optional<QString> open(const QString &key, const QString &iv, const QString &data, const QString &aad)
{
    const qsizetype threadsBefore = threadCount();
    bool answered = false;
    std::optional<QString> opened;
    g_device->key.openSealed(key, iv, data, aad, [&](std::optional<QString> result) {
        opened = std::move(result);
        answered = true;
    });
    waitUntil(answered);
    // The key's thread is gone, with all it allocated, before the input ends:
    // libFuzzer's leak check would take what a thread still exiting holds
    // for a leak. The thread is detached, so its end is watched for.
    host::DeviceKeyWork::waitIdle(std::chrono::seconds(10));
    for (int i = 0; i < 10000 && threadCount() > threadsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return opened;
}

QString line(const QList<QByteArray> &lines, qsizetype i)
{
    return i < lines.size() ? QString::fromUtf8(lines.at(i)) : QString();
}

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "sealed configuration: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    g_device = new Device;
    bool answered = false;
    std::optional<QString> publicKey;
    g_device->key.publicKey([&](std::optional<QString> key) {
        publicKey = std::move(key);
        answered = true;
    });
    waitUntil(answered);
    if (!publicKey)
        finding("no device key could be made");
    g_device->sealer.emplace(*publicKey);
    if (!g_device->sealer->isValid())
        finding("the device's public key does not read");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return -1;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const testsupport::TestSealer &sealer = *g_device->sealer;
    switch (data[0] % 3) {
    case 0: { // 'r'
        const QList<QByteArray> lines = rest.split('\n');
        open(line(lines, 0), line(lines, 1), line(lines, 2), line(lines, 3));
        break;
    }
    case 2: { // 'w'
        const QList<QByteArray> lines = rest.split('\n');
        const QString wrapped = sealer.wrap(lines.value(0));
        if (wrapped.isEmpty())
            return -1;
        open(wrapped, line(lines, 1), line(lines, 2), line(lines, 3));
        break;
    }
    default: { // 's'
        const qsizetype idEnd = rest.indexOf('\n');
        const qsizetype sizeEnd = idEnd < 0 ? -1 : rest.indexOf('\n', idEnd + 1);
        if (sizeEnd < 0)
            return -1;
        const QString proxyId = QString::fromUtf8(rest.left(idEnd));
        bool ok = false;
        const int nonceSize = rest.mid(idEnd + 1, sizeEnd - idEnd - 1).toInt(&ok);
        if (!ok || nonceSize < 1 || nonceSize > 64)
            return -1;
        const QByteArray link = rest.mid(sizeEnd + 1);
        const QJsonObject sealed = sealer.seal(proxyId, link, nonceSize);
        if (sealed.isEmpty())
            finding("the panel's side could not seal");
        const std::optional<QString> opened =
            open(sealed.value(QStringLiteral("key")).toString(), sealed.value(QStringLiteral("iv")).toString(),
                 sealed.value(QStringLiteral("data")).toString(), testsupport::TestSealer::additionalData(proxyId));
        if (nonceSize == testsupport::TestSealer::kNonceSize) {
            if (!opened || *opened != QString::fromUtf8(link))
                finding("a sealed link did not open to itself");
        } else if (opened) {
            finding("a nonce that is not 12 bytes opened");
        }
        break;
    }
    }
    return 0;
}
