#include "subscription.h"

#include "store_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

namespace {

const QString kWaiting = QStringLiteral("waiting");

// The first of the three keys that is present wins, so a present 0 is a
// free renewal rather than a reason to look further.
qint64 readRenewPrice(const QJsonObject &obj, const QJsonObject &product)
{
    if (const auto own = readOptionalInt(obj, QStringLiteral("renewPrice")))
        return *own;
    if (const auto listPrice = readOptionalInt(product, QStringLiteral("listPrice")))
        return *listPrice;
    return readInt(product, QStringLiteral("price"), 0);
}

} // namespace

bool Subscription::isWaiting() const
{
    return !isActive && status == kWaiting;
}

bool Subscription::isWaitingPreorder() const
{
    return isWaiting() && preorder;
}

QString serviceTitle(const Subscription &subscription)
{
    return nonBlank(subscription.title).value_or(subscription.product.name);
}

Subscription readSubscription(const QJsonObject &obj)
{
    Subscription subscription;
    subscription.id = readRequiredText(obj, QStringLiteral("id"));
    const QJsonObject product = requireObject(obj.value(QStringLiteral("product")), QStringLiteral("product"));
    subscription.product = readProduct(product);
    subscription.expiresAt = readAnyDateTime(obj, QStringLiteral("expiresAt"));
    subscription.status = readTextForm(obj, QStringLiteral("status"));
    subscription.isActive = readBool(obj, QStringLiteral("isActive"));
    subscription.daysRemaining = readInt(obj, QStringLiteral("daysRemaining"), 0);
    subscription.preorder = readBool(obj, QStringLiteral("preorder"));
    subscription.renewPrice = readRenewPrice(obj, product);

    // A workspace that is not an object, or not a valid one, only means the
    // service does not open in the app.
    const QJsonValue workspace = obj.value(QStringLiteral("workspace"));
    if (workspace.isObject())
        subscription.workspace = readWorkspace(workspace.toObject());

    subscription.planName = readTrimmedText(obj, QStringLiteral("planName"));
    subscription.planId = readOptionalText(obj, QStringLiteral("planId"));
    subscription.title = readOptionalText(obj, QStringLiteral("title"));
    subscription.orgName = readOptionalText(obj, QStringLiteral("orgName"));
    subscription.canRenew = !isJsonFalse(obj.value(QStringLiteral("canRenew")));
    return subscription;
}

QList<Subscription> readSubscriptionList(const QJsonValue &value)
{
    return readListOf(value, QStringLiteral("subscriptions"), readSubscription);
}

} // namespace tarovel
