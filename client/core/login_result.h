#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace tarovel {

struct LoginSession
{
    QString accessToken;
};

// One of the account's signed-in devices, offered when the device slots are full.
struct ActiveDevice
{
    QString id;
    QString label;
    std::optional<QDateTime> lastSeen;   // local time
};

struct LoginSuccess
{
    LoginSession session;
};

// Every device slot is taken: the user frees one with the pending token.
struct DeviceSlotRequired
{
    QString pendingToken;
    QList<ActiveDevice> devices;
};

using LoginResult = std::variant<LoginSuccess, DeviceSlotRequired>;

// These throw FormatError for an answer of the wrong shape.
LoginResult readLoginResult(const QJsonObject &answer);
LoginSession readLoginSession(const QJsonObject &answer);
ActiveDevice readActiveDevice(const QJsonObject &item);

} // namespace tarovel
