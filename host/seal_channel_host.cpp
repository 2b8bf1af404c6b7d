/*
 * Takes calls from the seal channel, picks the work by method name, and either answers at once or
 * hands the call to the device key. A call for the key has its result parked under a number first;
 * the callback the key gets carries just that number and a weak pointer. When the key answers, the
 * number leads back to the parked result, which is taken out and settled.
 */
#include "host/seal_channel_host.h"

#include "engine/channels.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/platform/device_key.h"
#include "host/platform/process_job.h"

#include <QVariantMap>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace host {

namespace {

namespace seal = engine::channels::seal;

constexpr QLatin1String kSealError{"seal"};
constexpr QLatin1String kArgsError{"args"};

QString textArgument(const QVariantMap &arguments, const QString &name)
{
    // A missing entry and one of another type both come out as an empty string, so the key is
    // still asked and no argument error is raised here.
    const QVariant value = arguments.value(name);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

// The replies of the calls the device key is working on. The key's answers
// reach them only through a weak pointer, so a key that outlives the host
// answers no one.
class SealChannelHost::Replies : public std::enable_shared_from_this<Replies>
{
public:
    using Answer = std::function<void(std::optional<QString> answer)>;

    Answer park(std::unique_ptr<engine::MethodResult> result)
    {
        const quint64 id = ++m_lastId;
        m_pending.emplace(id, std::move(result));
        return [weak = weak_from_this(), id](std::optional<QString> answer) {
            if (const std::shared_ptr<Replies> replies = weak.lock())
                replies->deliver(id, answer);
        };
    }

private:
    void deliver(quint64 id, const std::optional<QString> &answer)
    {
        const auto found = m_pending.find(id);
        if (found == m_pending.end())
            return;
        // Taken out of the map before it is answered: a second answer for the same id finds
        // nothing, and a call parked during the reply cannot disturb this entry.
        const std::unique_ptr<engine::MethodResult> result = std::move(found->second);
        m_pending.erase(found);
        // An empty string still counts as success; only nullopt becomes the error.
        if (answer)
            result->success(*answer);
        else
            result->error(kSealError);
    }

    // No lock guards the map or the counter, so parking and delivering must stay on one thread.
    std::unordered_map<quint64, std::unique_ptr<engine::MethodResult>> m_pending;
    quint64 m_lastId = 0;
};

SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger)
    : SealChannelHost(messenger, DeviceKey::createPlatformKey(), nullptr)
{
}

SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger, DeviceKey &deviceKey)
    : SealChannelHost(messenger, nullptr, &deviceKey)
{
}

// One of ownedKey and deviceKey must be set, since with both null the reference would bind through
// a null pointer. m_ownedKey has to stay declared before m_deviceKey, which reads it.
SealChannelHost::SealChannelHost(engine::BinaryMessenger &messenger, std::unique_ptr<DeviceKey> ownedKey,
                                 DeviceKey *deviceKey)
    : m_ownedKey(std::move(ownedKey)),
      m_deviceKey(deviceKey ? *deviceKey : *m_ownedKey),
      m_replies(std::make_shared<Replies>()),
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
    // Gone before the key, so an answer given while the key shuts down finds its weak pointer
    // expired and is dropped.
    m_replies.reset();
    m_ownedKey.reset();
}

void SealChannelHost::handleSealCall(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result)
{
    const QString &method = call.method;
    if (method == seal::kPublicKey) {
        m_deviceKey.publicKey(m_replies->park(std::move(result)));
    } else if (method == seal::kOpen) {
        if (call.arguments.typeId() != QMetaType::QVariantMap) {
            result->error(kArgsError);
            return;
        }
        const QVariantMap arguments = call.arguments.toMap();
        m_deviceKey.openSealed(textArgument(arguments, QStringLiteral("key")),
                               textArgument(arguments, QStringLiteral("iv")),
                               textArgument(arguments, QStringLiteral("data")),
                               textArgument(arguments, QStringLiteral("aad")),
                               m_replies->park(std::move(result)));
    } else if (method == seal::kAdopt) {
        // Only a 32-bit int counts as a pid: 4321 sent as a 64-bit number or as text is answered
        // with false, not with an error.
        const bool isPid = call.arguments.typeId() == QMetaType::Int;
        result->success(isPid && adoptProcess(call.arguments.toInt()));
    } else {
        result->notImplemented();
    }
}

bool SealChannelHost::adoptProcess(qint32 pid)
{
    return adoptIntoProcessJob(pid);
}

} // namespace host
