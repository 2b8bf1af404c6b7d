#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tarovel {

class ApiClient;

struct HeartbeatResult
{
    // False once the panel reports the subscription in use as ended.
    bool active = true;
};

// Tells the panel that a service workspace is still open. ApiError passes
// through unchanged; an answer of the wrong shape throws FormatError.
class HeartbeatService
{
public:
    explicit HeartbeatService(ApiClient &client);

    QCoro::Task<HeartbeatResult> sendHeartbeat(std::optional<QString> subscriptionId = std::nullopt);

private:
    ApiClient &m_client;
};

HeartbeatResult readHeartbeatResult(const QJsonValue &answer);

} // namespace tarovel
