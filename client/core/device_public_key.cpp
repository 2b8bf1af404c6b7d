/*
 * Asks the host for the device's public key over a method channel and turns each failure into an
 * absent value. The overload without arguments looks up the global channel on every call and
 * delegates to the one that takes a channel.
 */
#include "client/core/device_public_key.h"

#include "engine/channels.h"
#include "engine/method_channel.h"

namespace tarovel {

namespace {
// Borrowed: nothing here deletes it.
engine::MethodChannel *g_sealChannel = nullptr;
} // namespace

void setSealChannel(engine::MethodChannel *channel)
{
    g_sealChannel = channel;
}

engine::MethodChannel *sealChannel()
{
    return g_sealChannel;
}

QCoro::Task<std::optional<QString>> readDevicePublicKey(engine::MethodChannel &sealChannel)
{
    // The key is never logged: failures say nothing, the caller goes on without it.
    try {
        const engine::MethodResponse response =
            co_await sealChannel.invokeMethod(engine::channels::seal::kPublicKey);
        if (!response.isSuccess())
            co_return std::nullopt;
        const QVariant value = response.value();
        // Checked before toString, which would turn a number such as 5 into the text "5" and pass
        // it on as a key.
        if (value.typeId() != QMetaType::QString)
            co_return std::nullopt;
        QString key = value.toString();
        if (key.isEmpty())
            co_return std::nullopt;
        co_return key;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> readDevicePublicKey()
{
    engine::MethodChannel *channel = sealChannel();
    if (!channel)
        co_return std::nullopt;
    co_return co_await readDevicePublicKey(*channel);
}

} // namespace tarovel
