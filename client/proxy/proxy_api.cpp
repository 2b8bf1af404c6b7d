/*
 * Asks the panel for the proxy servers and turns a server's id into its opened configuration.
 * fetchConfig joins the steps: the device key must be registered first, then the panel's answer
 * must hold a sealed object, and openSealedConfig passes its fields to the host. Whether the key
 * has been posted is one flag for the process, so a post by one ProxyApi spares the others theirs.
 */
#include "proxy_api.h"

#include "proxy_text_error.h"
#include "seal_channel_error.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/device_public_key.h"
#include "client/core/json_reader.h"
#include "client/core/ordered_json.h"
#include "engine/channels.h"
#include "engine/method_channel.h"

#include <QVariantMap>

#include <optional>

namespace tarovel {

namespace {

// The UI thread is the only one that reads or writes it.
bool s_deviceKeyRegistered = false;

// Both fields must also have the right JSON type: the number 1 passes as "v", while the text "1"
// and the number 2 do not.
bool isKnownSealedFormat(const QJsonObject &sealed)
{
    const QJsonValue version = sealed.value(QStringLiteral("v"));
    const QJsonValue algorithm = sealed.value(QStringLiteral("alg"));
    return version.isDouble() && version.toDouble() == 1.0 && algorithm.isString()
           && algorithm.toString() == ProxyApi::sealedAlgorithm;
}

} // namespace

ProxyApi::ProxyApi(ApiClient &client, engine::MethodChannel *sealChannel)
    : m_client(client)
    , m_sealChannel(sealChannel)
{
}

bool ProxyApi::isDeviceKeyRegistered()
{
    return s_deviceKeyRegistered;
}

void ProxyApi::resetDeviceKeyRegistration()
{
    s_deviceKeyRegistered = false;
}

engine::MethodChannel *ProxyApi::channel() const
{
    return m_sealChannel ? m_sealChannel : sealChannel();
}

QCoro::Task<QList<ProxyServer>> ProxyApi::fetchServers()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/proxies"));
    co_return readProxyServerList(answer);
}

QCoro::Task<> ProxyApi::ensureDeviceKeyRegistered()
{
    if (s_deviceKeyRegistered)
        co_return;
    // Taken before the waits: the owner may drop this object meanwhile.
    ApiClient &client = m_client;
    // Stays empty without a channel, so that case and a key that could not be had end in the same
    // ApiError.
    std::optional<QString> key;
    if (engine::MethodChannel *seal = channel())
        key = co_await readDevicePublicKey(*seal);
    if (!key)
        throw ApiError(keyUnavailableText);
    OrderedJsonObject body;
    body.add(QStringLiteral("devicePublicKey"), *key);
    co_await client.post(QStringLiteral("/me/device-key"), std::move(body));
    s_deviceKeyRegistered = true;
}

QCoro::Task<QString> ProxyApi::fetchConfig(QString proxyId)
{
    // The client and the channel are both taken before the first wait, because the members may be
    // gone with this object after it.
    ApiClient &client = m_client;
    engine::MethodChannel *const seal = channel();
    co_await ensureDeviceKeyRegistered();
    OrderedJsonObject body;
    body.add(QStringLiteral("proxyId"), proxyId);
    const QJsonValue answer = co_await client.post(QStringLiteral("/proxies/config"), std::move(body));
    const QJsonObject config = requireObject(answer, QStringLiteral("proxy config answer"));
    const QJsonValue sealed = config.value(QStringLiteral("sealed"));
    // An answer that is an object but has no "sealed" object inside, null included, counts as a
    // missing configuration.
    if (!sealed.isObject())
        throw ApiError(configMissingText);
    co_return co_await openSealedConfig(seal, sealed.toObject(), sealedConfigAdditionalData(proxyId));
}

QString sealedConfigAdditionalData(const QString &proxyId)
{
    // GCM opens data only with the same additional data it was sealed with, so a change to this
    // prefix or its separator would make every configuration fail to open.
    return QStringLiteral("tarovel-proxy-v1|") + proxyId;
}

QCoro::Task<QString> openSealedConfig(engine::MethodChannel *sealChannel, QJsonObject sealed,
                                      QString additionalData)
{
    // Checked here, not by the host: a newer format must ask for an update
    // rather than read as a broken key.
    if (!isKnownSealedFormat(sealed))
        throw ProxyTextError(ProxyApi::unknownSealedFormatText);
    if (!sealChannel)
        throw ProxyTextError(ProxyApi::sealedOpenFailedText);

    // A value that is not text goes as the empty text, which is how the host
    // reads it anyway. The panel's own "aad" is never used.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("key"), sealed.value(QStringLiteral("key")).toString());
    arguments.insert(QStringLiteral("iv"), sealed.value(QStringLiteral("iv")).toString());
    arguments.insert(QStringLiteral("data"), sealed.value(QStringLiteral("data")).toString());
    arguments.insert(QStringLiteral("aad"), additionalData);

    const engine::MethodResponse response =
        co_await sealChannel->invokeMethod(engine::channels::seal::kOpen, std::move(arguments));
    // Looked at before the value, because only an error answer has the code and message that
    // SealChannelError carries.
    if (response.isError())
        throw SealChannelError(response.errorCode(), response.errorMessage());
    const QVariant value = response.value();
    // The type is checked besides the text, as toString() would turn a number into text and let it
    // pass for a link.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        throw ProxyTextError(ProxyApi::sealedOpenFailedText);
    co_return value.toString();
}

} // namespace tarovel
