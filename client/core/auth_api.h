#pragma once

#include "login_result.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace tarovel {

class ApiClient;

// The sign-in requests of the panel API. ApiError passes through unchanged;
// an answer of the wrong shape throws FormatError.
class AuthApi
{
public:
    using DeviceKeySource = std::function<QCoro::Task<std::optional<QString>>()>;

    // deviceKey defaults to asking the host for the device's public key.
    explicit AuthApi(ApiClient &client, DeviceKeySource deviceKey = {});

    // The code's lifetime in seconds.
    QCoro::Task<int> requestCode(QString phone);
    QCoro::Task<LoginResult> verifyCode(QString phone, QString code);
    QCoro::Task<LoginResult> passwordLogin(QString phone, QString password);
    QCoro::Task<LoginSession> freeDevice(QString pendingToken, QString deviceId);
    QCoro::Task<> logout();

private:
    QCoro::Task<LoginResult> signIn(QString path, QString phone, QString secretKey, QString secret);

    ApiClient &m_client;
    DeviceKeySource m_deviceKey;
};

// The "ttl" of a request-code answer: 120 seconds when the panel leaves it out.
int readRequestCodeTtl(const QJsonValue &answer);

} // namespace tarovel
