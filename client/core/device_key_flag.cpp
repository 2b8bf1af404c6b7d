/*
 * Holds one process-wide flag, atomic so that threads can read and set it without a data race.
 */
#include "device_key_flag.h"

#include <atomic>

namespace tarovel::ProxyApi {

namespace {
std::atomic<bool> s_deviceKeyRegistered = false;
}

bool deviceKeyRegistered()
{
    return s_deviceKeyRegistered.load();
}

void setDeviceKeyRegistered(bool registered)
{
    s_deviceKeyRegistered.store(registered);
}

} // namespace tarovel::ProxyApi
