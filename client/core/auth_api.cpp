#include "auth_api.h"

#include "api_client.h"
#include "device_public_key.h"
#include "json_reader.h"
#include "ordered_json.h"

#include <algorithm>
#include <limits>

namespace tarovel {

namespace {

constexpr int kDefaultCodeTtl = 120;
const QString kUnknownDeviceLabel = QStringLiteral("دستگاه ناشناس");

// The device key goes out only when the host gave one; an empty key is no key.
void addDeviceKey(OrderedJsonObject &body, const std::optional<QString> &key)
{
    if (key && !key->isEmpty())
        body.add(QStringLiteral("devicePublicKey"), *key);
}

} // namespace

LoginResult readLoginResult(const QJsonObject &answer)
{
    // Only the JSON value true asks for a slot; the text "true" is read as a
    // success, which then fails for want of a token.
    if (!isJsonTrue(answer.value(QStringLiteral("needDeviceSlot"))))
        return LoginSuccess{readLoginSession(answer)};

    DeviceSlotRequired slot;
    slot.pendingToken = readTextForm(answer, QStringLiteral("pendingToken"));
    const QList<QJsonObject> devices = readObjectList(answer, QStringLiteral("devices"));
    slot.devices.reserve(devices.size());
    for (const QJsonObject &item : devices)
        slot.devices.append(readActiveDevice(item));
    return slot;
}

LoginSession readLoginSession(const QJsonObject &answer)
{
    LoginSession session;
    session.accessToken = readRequiredText(answer, QStringLiteral("accessToken"));

    // The user is checked for shape only; the profile is fetched on its own.
    const QJsonObject user = requireObject(answer.value(QStringLiteral("user")), QStringLiteral("user"));
    readOptionalText(user, QStringLiteral("username"));
    readOptionalText(user, QStringLiteral("phone"));
    readOptionalText(user, QStringLiteral("role"));
    return session;
}

ActiveDevice readActiveDevice(const QJsonObject &item)
{
    ActiveDevice device;
    device.id = readTextForm(item, QStringLiteral("id"));
    device.label = readTextForm(item, QStringLiteral("label"), kUnknownDeviceLabel);
    const QJsonValue lastSeen = item.value(QStringLiteral("lastSeen"));
    if (!isAbsent(lastSeen)) {
        if (const auto parsed = parseIsoDateTime(jsonTextForm(lastSeen)))
            device.lastSeen = parsed->toLocalTime();
    }
    return device;
}

int readRequestCodeTtl(const QJsonValue &answer)
{
    const QJsonObject obj = requireObject(answer, QStringLiteral("request-code answer"));
    const qint64 ttl = readInt(obj, QStringLiteral("ttl"), kDefaultCodeTtl);
    return int(std::clamp<qint64>(ttl, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

AuthApi::AuthApi(ApiClient &client, DeviceKeySource deviceKey)
    : m_client(client)
    , m_deviceKey(deviceKey ? std::move(deviceKey) : DeviceKeySource([] { return readDevicePublicKey(); }))
{
}

QCoro::Task<int> AuthApi::requestCode(QString phone)
{
    // Bodies are built with add(): g++ 12 cannot keep a braced list alive across a co_await.
    OrderedJsonObject body;
    body.add(QStringLiteral("phone"), phone);
    const QJsonValue answer = co_await m_client.post(QStringLiteral("/auth/request-code"), std::move(body));
    co_return readRequestCodeTtl(answer);
}

QCoro::Task<LoginResult> AuthApi::verifyCode(QString phone, QString code)
{
    return signIn(QStringLiteral("/auth/verify-code"), std::move(phone), QStringLiteral("code"), std::move(code));
}

QCoro::Task<LoginResult> AuthApi::passwordLogin(QString phone, QString password)
{
    return signIn(QStringLiteral("/auth/password-login"), std::move(phone), QStringLiteral("password"),
                  std::move(password));
}

QCoro::Task<LoginResult> AuthApi::signIn(QString path, QString phone, QString secretKey, QString secret)
{
    // Taken before the wait: the owner may drop this object while the host reads the key.
    ApiClient &client = m_client;
    const std::optional<QString> key = co_await m_deviceKey();
    OrderedJsonObject body;
    body.add(QStringLiteral("phone"), phone).add(secretKey, secret);
    addDeviceKey(body, key);
    const QJsonValue answer = co_await client.post(path, std::move(body));
    co_return readLoginResult(requireObject(answer, QStringLiteral("sign-in answer")));
}

QCoro::Task<LoginSession> AuthApi::freeDevice(QString pendingToken, QString deviceId)
{
    ApiClient &client = m_client;
    const std::optional<QString> key = co_await m_deviceKey();
    OrderedJsonObject body;
    body.add(QStringLiteral("deviceId"), deviceId);
    addDeviceKey(body, key);
    // The pending token stands in for the session token on this one request.
    const QJsonValue answer = co_await client.post(QStringLiteral("/auth/free-device"), std::move(body),
                                                   pendingToken);
    co_return readLoginSession(requireObject(answer, QStringLiteral("free-device answer")));
}

QCoro::Task<> AuthApi::logout()
{
    co_await m_client.post(QStringLiteral("/auth/logout"));
}

} // namespace tarovel
