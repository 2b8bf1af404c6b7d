#pragma once

#include "product.h"
#include "workspace_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One of the signed-in user's subscriptions.
struct Subscription
{
    QString id;
    Product product;
    std::optional<QDateTime> expiresAt;
    // "waiting" and "paused" mean something; any other value is shown only
    // through isActive.
    QString status;
    bool isActive = false;
    qint64 daysRemaining = 0;
    bool preorder = false;
    qint64 renewPrice = 0;
    std::optional<Workspace> workspace;
    std::optional<QString> planName;   // trimmed, never blank
    std::optional<QString> planId;
    std::optional<QString> title;
    std::optional<QString> orgName;
    bool canRenew = true;

    // Paid and waiting for an account, or a preorder waiting for delivery.
    bool isWaiting() const;
    bool isWaitingPreorder() const;
};

// The subscription's own title when it is not blank, else its product's name.
QString serviceTitle(const Subscription &subscription);

// Both throw FormatError for data of the wrong shape; one bad item fails the
// whole list.
Subscription readSubscription(const QJsonObject &obj);
QList<Subscription> readSubscriptionList(const QJsonValue &value);

} // namespace tarovel
