#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace engine {
class MethodChannel;
}

namespace tarovel {

// The host's seal channel for the whole client, set once by the entry point.
// Without one, the key is absent.
void setSealChannel(engine::MethodChannel *channel);
engine::MethodChannel *sealChannel();

// The device's public key from the host's seal channel. Every failure (no
// handler, host error, not implemented, no text, empty text) gives an absent
// key; it never throws and caches nothing, so each call asks the host again.
QCoro::Task<std::optional<QString>> readDevicePublicKey(engine::MethodChannel &sealChannel);
QCoro::Task<std::optional<QString>> readDevicePublicKey();

} // namespace tarovel
