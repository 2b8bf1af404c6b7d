#pragma once

#include "wallet.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace tarovel {

class ApiClient;

// The wallet, its top-up and the purchase paid from it. ApiError passes
// through unchanged; an answer of the wrong shape throws FormatError.
class WalletService
{
public:
    explicit WalletService(ApiClient &client);

    static inline const QString kNoPaymentUrlText = QStringLiteral("اتصال به درگاه پرداخت ناموفق بود.");

    QCoro::Task<Wallet> fetchWallet();
    // The gateway's address for paying the amount in; an answer without one
    // throws ApiError(kNoPaymentUrlText) with no status.
    QCoro::Task<QString> topUp(qint64 amount);
    // The purchase answer, unread, for the checkout flow to read.
    QCoro::Task<QJsonObject> checkoutWithWallet(QString productId, int planIndex);

private:
    ApiClient &m_client;
};

} // namespace tarovel
