// Linux back end of host/platform/device_key.h: the key made with OpenSSL and
// kept in the Secret Service.

#include "host/platform/device_key.h"

#include "host/platform/device_key_in_store.h"
#include "host/platform/device_key_store.h"
#include "host/seal_channel_host.h"

namespace host {

std::unique_ptr<DeviceKey> DeviceKey::createPlatformKey()
{
    return std::make_unique<DeviceKeyInStore>(DeviceKeyStore::createPlatformStore());
}

// Defined with the back end that has such a store.
SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger, DeviceKeyStore &keyStore)
    : SealChannelHost(messenger, std::make_unique<DeviceKeyInStore>(keyStore), nullptr)
{
}

} // namespace host
