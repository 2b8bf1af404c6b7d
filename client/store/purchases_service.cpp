/*
 * Sends the requests for listing orders, buying a plan and renewing a subscription. Each method
 * awaits one ApiClient call and then checks the answer; the two purchase posts check only that it
 * is an object.
 */
#include "purchases_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

namespace tarovel {

PurchasesService::PurchasesService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<PurchaseOrder>> PurchasesService::fetchMyOrders(std::optional<QString> id)
{
    QueryParams query;
    // An absent id adds no parameter at all, which is how all orders are asked for.
    if (id)
        query.append({QStringLiteral("id"), *id});
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/purchases/me"), std::move(query));
    co_return readPurchaseOrderList(answer);
}

// Taken by value so the coroutine holds its own productId while the request is awaited.
QCoro::Task<QJsonObject> PurchasesService::checkout(QString productId, int planIndex)
{
    const OrderedJsonObject body{{QStringLiteral("productId"), productId}, {QStringLiteral("planIndex"), planIndex}};
    const QJsonValue answer = co_await m_client.post(QStringLiteral("/purchases/checkout"), body);
    co_return requireObject(answer, QStringLiteral("checkout answer"));
}

QCoro::Task<QJsonObject> PurchasesService::renew(QString subscriptionId, QString method)
{
    const OrderedJsonObject body{{QStringLiteral("subscriptionId"), subscriptionId},
                                 {QStringLiteral("method"), method}};
    const QJsonValue answer = co_await m_client.post(QStringLiteral("/purchases/renew"), body);
    co_return requireObject(answer, QStringLiteral("checkout answer"));
}

} // namespace tarovel
