#pragma once

#include "subscription.h"

#include <QCoroTask>
#include <QList>

namespace tarovel {

class ApiClient;

// The signed-in user's subscriptions. ApiError passes through unchanged; an
// answer of the wrong shape throws FormatError.
class SubscriptionsService
{
public:
    explicit SubscriptionsService(ApiClient &client);

    QCoro::Task<QList<Subscription>> fetchMySubscriptions();

private:
    ApiClient &m_client;
};

} // namespace tarovel
