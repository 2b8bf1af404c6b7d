#pragma once

#include "purchase_order.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

class ApiClient;

// The user's orders and the gateway purchase and renewal. ApiError passes
// through unchanged; an answer of the wrong shape throws FormatError. The
// purchase answers are returned unread, for the checkout flow to read.
class PurchasesService
{
public:
    static inline const QString walletMethod = QStringLiteral("wallet");
    static inline const QString gatewayMethod = QStringLiteral("gateway");

    explicit PurchasesService(ApiClient &client);

    // All orders, or with an id only what the panel lists for it.
    QCoro::Task<QList<PurchaseOrder>> fetchMyOrders(std::optional<QString> id = std::nullopt);
    QCoro::Task<QJsonObject> checkout(QString productId, int planIndex);
    // method: walletMethod or gatewayMethod.
    QCoro::Task<QJsonObject> renew(QString subscriptionId, QString method);

private:
    ApiClient &m_client;
};

} // namespace tarovel
