#pragma once

#include "host/platform/device_key.h"

#include <memory>

namespace host {

class DeviceKeyStore;

// The device key where the system has no key storage of its own: made with
// OpenSSL and kept, as PKCS#8, only in the secure store. The store is asked
// on the GUI thread (its jobs need the event loop); the key bytes are used on
// the key's own threads only.
class DeviceKeyInStore final : public DeviceKey
{
public:
    // The store must outlive this key; tests pass one of their own.
    explicit DeviceKeyInStore(DeviceKeyStore &store);
    explicit DeviceKeyInStore(std::unique_ptr<DeviceKeyStore> store);
    ~DeviceKeyInStore() override;

    void publicKey(PublicKeyDone done) override;
    void openSealed(QString key, QString iv, QString data, QString aad, OpenDone done) override;

private:
    class Core;

    std::unique_ptr<DeviceKeyStore> m_ownedStore;
    // After the store, so it goes first.
    std::shared_ptr<Core> m_core;
};

} // namespace host
