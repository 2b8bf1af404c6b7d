/*
 * Makes one request per call and reduces the answer to whether the subscription is still active;
 * repeating it is up to the caller.
 */
#include "heartbeat_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

namespace tarovel {

HeartbeatService::HeartbeatService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<HeartbeatResult> HeartbeatService::sendHeartbeat(std::optional<QString> subscriptionId)
{
    QueryParams query;
    // An empty id is treated like none and leaves the parameter out.
    if (subscriptionId && !subscriptionId->isEmpty())
        query.append({QStringLiteral("subscriptionId"), *subscriptionId});
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/me/heartbeat"), std::move(query));
    co_return readHeartbeatResult(answer);
}

HeartbeatResult readHeartbeatResult(const QJsonValue &answer)
{
    const QJsonObject obj = requireObject(answer, QStringLiteral("heartbeat answer"));
    HeartbeatResult result;
    // No subscription in the answer means nothing ended.
    if (const auto subscription = readOptionalObject(obj, QStringLiteral("subscription"))) {
        // The fallback here is false, unlike the result's starting value, which stands when the
        // whole object is absent.
        result.active = readBool(*subscription, QStringLiteral("isActive"), false);
        // Read for its type check; the number is not kept.
        readOptionalInt(*subscription, QStringLiteral("daysRemaining"));
    }
    return result;
}

} // namespace tarovel
