#pragma once

#include <QtGlobal>

#include <memory>

namespace engine {
class BinaryMessenger;
class MethodChannel;
class MethodResult;
struct MethodCall;
} // namespace engine

namespace host {

class DeviceKey;
class DeviceKeyStore;

// The host's end of "tarovel/seal": the device's public key, opening sealed
// proxy configurations with the device key, and adopting proxy-core
// processes. The device key does its work off the GUI thread; every answer is
// given on the GUI thread, and only while this object lives.
class SealChannelHost
{
public:
    // With the platform's device key. The messenger must outlive this object.
    explicit SealChannelHost(engine::BinaryMessenger &messenger);
    // Both must outlive this object.
    SealChannelHost(engine::BinaryMessenger &messenger, DeviceKey &deviceKey);
    // A key kept in this secure store, on systems whose device key lives in
    // one (defined with that back end). Both must outlive this object.
    SealChannelHost(engine::BinaryMessenger &messenger, DeviceKeyStore &keyStore);
    // Calls still in flight are answered by the channel layer. A key of our
    // own waits a little for its running work as it goes.
    ~SealChannelHost();

    SealChannelHost(const SealChannelHost &) = delete;
    SealChannelHost &operator=(const SealChannelHost &) = delete;

    void handleSealCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

    // True only when pid is a running child of this process, which then ends
    // with the host.
    static bool adoptProcess(qint32 pid);

private:
    class Replies;

    SealChannelHost(engine::BinaryMessenger &messenger, std::unique_ptr<DeviceKey> ownedKey, DeviceKey *deviceKey);

    std::unique_ptr<DeviceKey> m_ownedKey;
    DeviceKey &m_deviceKey;
    std::shared_ptr<Replies> m_replies;
    std::unique_ptr<engine::MethodChannel> m_channel;
};

} // namespace host
