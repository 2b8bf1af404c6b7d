/*
 * Turns the panel's JSON into Payment values, with readPaymentList applying readPayment to each
 * item of the "payments" list.
 */
#include "payment.h"

#include "store_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

Payment readPayment(const QJsonObject &obj)
{
    Payment payment;
    // The field's own initial value is passed as the fallback, so these defaults are written in
    // the struct alone.
    payment.productName = readTextForm(obj, QStringLiteral("productName"), payment.productName);
    payment.amount = readInt(obj, QStringLiteral("amount"), 0);
    payment.method = readTextForm(obj, QStringLiteral("method"), payment.method);
    payment.status = readTextForm(obj, QStringLiteral("status"), payment.status);
    payment.ref = readTrimmedText(obj, QStringLiteral("ref"));
    payment.createdAt = readAnyDateTime(obj, QStringLiteral("createdAt"));
    return payment;
}

QList<Payment> readPaymentList(const QJsonValue &value)
{
    return readListOf(value, QStringLiteral("payments"), readPayment);
}

} // namespace tarovel
