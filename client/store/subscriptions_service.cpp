/*
 * Fetches the signed-in user's subscriptions with a single GET and leaves all checking of the
 * answer to readSubscriptionList.
 */
#include "subscriptions_service.h"

#include "client/core/api_client.h"

namespace tarovel {

SubscriptionsService::SubscriptionsService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<Subscription>> SubscriptionsService::fetchMySubscriptions()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/subscriptions/me"));
    co_return readSubscriptionList(answer);
}

} // namespace tarovel
