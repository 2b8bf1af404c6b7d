/*
 * Sends the wallet requests through an ApiClient held by reference, which must outlive the
 * service, and checks the shape of each answer before handing it on. Each method suspends at its
 * request and reads the answer only after it resumes.
 */
#include "wallet_service.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/json_reader.h"

namespace tarovel {

WalletService::WalletService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<Wallet> WalletService::fetchWallet()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/wallet"));
    co_return readWallet(requireObject(answer, QStringLiteral("wallet")));
}

QCoro::Task<QString> WalletService::topUp(qint64 amount)
{
    const OrderedJsonObject body{{QStringLiteral("amount"), amount}};
    const QJsonValue answer = co_await m_client.post(QStringLiteral("/wallet/topup"), body);
    const QString url =
        readTextForm(requireObject(answer, QStringLiteral("top-up answer")), QStringLiteral("paymentUrl"));
    // Also covers an address that is present but reads as empty, so a caller that gets a result
    // has text to open.
    if (url.isEmpty())
        throw ApiError(kNoPaymentUrlText);
    co_return url;
}

// The product id is taken by value, so the coroutine's frame owns it and a caller's temporary may
// end while the request is pending.
QCoro::Task<QJsonObject> WalletService::checkoutWithWallet(QString productId, int planIndex)
{
    const OrderedJsonObject body{{QStringLiteral("productId"), productId},
                                 {QStringLiteral("planIndex"), planIndex},
                                 {QStringLiteral("method"), QStringLiteral("wallet")}};
    const QJsonValue answer = co_await m_client.post(QStringLiteral("/purchases/checkout"), body);
    co_return requireObject(answer, QStringLiteral("checkout answer"));
}

} // namespace tarovel
