/*
 * Turns order JSON into PurchaseOrder values, with the list reader applying the single-order
 * reader to its items. A field's starting value in the struct doubles as its fallback.
 */
#include "purchase_order.h"

#include "store_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

PurchaseOrder readPurchaseOrder(const QJsonObject &obj)
{
    PurchaseOrder order;
    order.id = readTextForm(obj, QStringLiteral("id"));
    const std::optional<QJsonObject> product = readOptionalObject(obj, QStringLiteral("product"));
    // With no product object the default product name stays; with one, that same default is the
    // fallback for its name.
    if (product)
        order.productName = readTextForm(*product, QStringLiteral("name"), order.productName);
    order.amount = readInt(obj, QStringLiteral("amount"), 0);
    order.status = readTextForm(obj, QStringLiteral("status"), order.status);
    order.createdAt = readAnyDateTime(obj, QStringLiteral("createdAt"));
    order.delivery = readOptionalTextForm(obj, QStringLiteral("delivery"));
    return order;
}

QList<PurchaseOrder> readPurchaseOrderList(const QJsonValue &value)
{
    return readListOf(value, QStringLiteral("orders"), readPurchaseOrder);
}

} // namespace tarovel
