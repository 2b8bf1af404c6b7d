#pragma once

#include "wallet.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace tarovel {

class ApiClient;

// The wallet and the purchase paid from it. ApiError passes through
// unchanged; an answer of the wrong shape throws FormatError.
class WalletService
{
public:
    explicit WalletService(ApiClient &client);

    QCoro::Task<Wallet> fetchWallet();
    // The purchase answer, unread, for the checkout flow to read.
    QCoro::Task<QJsonObject> checkoutWithWallet(QString productId, int planIndex);

private:
    ApiClient &m_client;
};

} // namespace tarovel
