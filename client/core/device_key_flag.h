#pragma once

namespace tarovel::ProxyApi {

// Whether the device key has been posted to the panel in this session. Lives
// in memory only: every process and every new sign-in starts without it.
bool deviceKeyRegistered();
void setDeviceKeyRegistered(bool registered);

} // namespace tarovel::ProxyApi
