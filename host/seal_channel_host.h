#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace engine {
class BinaryMessenger;
class MethodChannel;
class MethodResult;
struct MethodCall;
} // namespace engine

namespace host {

class DeviceKeyStore;

// The host's end of "tarovel/seal": the device's public key, opening sealed
// proxy configurations with the device key, and adopting proxy-core
// processes. The key work of each "publicKey" and "open" call runs on a
// short-lived thread of its own; every answer is given on the GUI thread, and
// only while this object lives.
class SealChannelHost
{
public:
    // With the platform's secure store. The messenger must outlive this object.
    explicit SealChannelHost(engine::BinaryMessenger &messenger);
    // Both must outlive this object.
    SealChannelHost(engine::BinaryMessenger &messenger, DeviceKeyStore &keyStore);
    // Calls still in flight are answered by the channel layer. Waits a little
    // for running key work, so none is left inside OpenSSL while the program
    // tears itself down.
    ~SealChannelHost();

    SealChannelHost(const SealChannelHost &) = delete;
    SealChannelHost &operator=(const SealChannelHost &) = delete;

    void handleSealCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

    // Opens a sealed configuration: key, iv and data in standard base64 (the
    // wrapped content key, the 12-byte nonce, the ciphertext followed by its
    // 16-byte tag), aad as the additional data. privateKey is the device key
    // as PKCS#8 DER. None on any failure. Safe on any thread.
    static std::optional<QByteArray> openSealed(const QByteArray &privateKey, const QString &key, const QString &iv,
                                                const QString &data, const QString &aad);

    // True only when pid is a running child of this process, which then ends
    // with the host.
    static bool adoptProcess(qint32 pid);

private:
    class Core;

    SealChannelHost(engine::BinaryMessenger &messenger, std::unique_ptr<DeviceKeyStore> ownedStore,
                    DeviceKeyStore *keyStore);

    std::unique_ptr<DeviceKeyStore> m_ownedStore;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<engine::MethodChannel> m_channel;
};

} // namespace host
