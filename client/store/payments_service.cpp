/*
 * Asks the API client for /payments and turns the answer into payments; errors from either step
 * reach the awaiting caller.
 */
#include "payments_service.h"

#include "client/core/api_client.h"

namespace tarovel {

PaymentsService::PaymentsService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<Payment>> PaymentsService::fetchPayments()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/payments"));
    co_return readPaymentList(answer);
}

} // namespace tarovel
