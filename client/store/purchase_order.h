#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One of the user's orders.
struct PurchaseOrder
{
    QString id;
    QString productName = defaultProductName();
    qint64 amount = 0;
    // "paid", "refunded", "failed" and "canceled" settle an order; any other
    // value (such as "pending") means it is still open.
    QString status = QStringLiteral("pending");
    std::optional<QDateTime> createdAt;
    std::optional<QString> delivery;   // "queued", "preorder" and "gift" mean something

    static QString defaultProductName() { return QStringLiteral("محصول"); }
};

// Both throw FormatError for data of the wrong shape; one bad item fails the
// whole list.
PurchaseOrder readPurchaseOrder(const QJsonObject &obj);
QList<PurchaseOrder> readPurchaseOrderList(const QJsonValue &value);

} // namespace tarovel
