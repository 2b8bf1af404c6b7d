#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One money movement on the user's account: a gateway or wallet payment, or
// an entry made by hand.
struct Payment
{
    QString productName = defaultProductName();
    qint64 amount = 0;
    // "wallet", "gateway", "manual" or whatever else the panel names.
    QString method = QStringLiteral("gateway");
    // "success", "failed" or whatever else the panel names.
    QString status = QStringLiteral("success");
    // The gateway's tracking code, trimmed; none when blank.
    std::optional<QString> ref;
    std::optional<QDateTime> createdAt;

    static QString defaultProductName() { return QStringLiteral("محصول"); }
};

// Both throw FormatError for data of the wrong shape; one bad item, or one
// that is not an object, fails the whole list.
Payment readPayment(const QJsonObject &obj);
QList<Payment> readPaymentList(const QJsonValue &value);

} // namespace tarovel
