#pragma once

#include "gift.h"

#include <QCoroTask>
#include <QString>

namespace tarovel {

class ApiClient;

// The gifts overview and the three gift actions, all on "/gifts". ApiError
// passes through unchanged; an answer of the wrong shape throws FormatError.
class GiftsService
{
public:
    static inline const QString walletMethod = QStringLiteral("wallet");
    static inline const QString gatewayMethod = QStringLiteral("gateway");

    explicit GiftsService(ApiClient &client);

    QCoro::Task<GiftsOverview> fetchGifts();
    // method: walletMethod or gatewayMethod.
    QCoro::Task<GiftPurchase> buyGift(QString planId, QString phone, QString fromName, QString message,
                                      QString method, qint64 price);
    // The answer is not read.
    QCoro::Task<> cancelGift(QString giftId);
    // extend: days added to a subscription already held, else a new one.
    // Returns the gift's state ("active" when the panel names none).
    QCoro::Task<QString> claimGift(QString giftId, bool extend);

private:
    ApiClient &m_client;
};

} // namespace tarovel
