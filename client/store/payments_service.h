#pragma once

#include "payment.h"

#include <QCoroTask>
#include <QList>

namespace tarovel {

class ApiClient;

// The payments recorded on the user's account. ApiError passes through
// unchanged; an answer of the wrong shape throws FormatError.
class PaymentsService
{
public:
    explicit PaymentsService(ApiClient &client);

    // In the panel's order.
    QCoro::Task<QList<Payment>> fetchPayments();

private:
    ApiClient &m_client;
};

} // namespace tarovel
