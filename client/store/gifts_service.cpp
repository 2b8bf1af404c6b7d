/*
 * Each call makes one request on a single path: the overview is a GET, while buying, cancelling
 * and claiming are POSTs told apart by the body's action field. Where an answer is used,
 * requireObject vets it before a reader turns it into the result. Nothing is remembered between
 * calls except the client reference, so the client must outlive the service and its running tasks.
 */
#include "gifts_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"
#include "client/core/ordered_json.h"

namespace tarovel {

namespace {

const QString kPath = QStringLiteral("/gifts");
const QString kAction = QStringLiteral("action");
const QString kGiftId = QStringLiteral("giftId");

} // namespace

GiftsService::GiftsService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<GiftsOverview> GiftsService::fetchGifts()
{
    const QJsonValue answer = co_await m_client.get(kPath);
    co_return readGiftsOverview(requireObject(answer, QStringLiteral("gifts")));
}

// Strings come by value so that the coroutine frame owns them while the post is awaited;
// references could outlive a caller's temporaries.
QCoro::Task<GiftPurchase> GiftsService::buyGift(QString planId, QString phone, QString fromName, QString message,
                                                QString method, qint64 price)
{
    const OrderedJsonObject body{{kAction, QStringLiteral("buy")},
                                 {QStringLiteral("planId"), planId},
                                 {QStringLiteral("phone"), phone},
                                 {QStringLiteral("fromName"), fromName},
                                 {QStringLiteral("message"), message},
                                 {QStringLiteral("method"), method},
                                 {QStringLiteral("price"), price}};
    const QJsonValue answer = co_await m_client.post(kPath, body);
    co_return readGiftPurchase(requireObject(answer, QStringLiteral("gift purchase")));
}

QCoro::Task<> GiftsService::cancelGift(QString giftId)
{
    const OrderedJsonObject body{{kAction, QStringLiteral("cancel")}, {kGiftId, giftId}};
    // Completion without an exception is the only sign of success.
    co_await m_client.post(kPath, body);
}

QCoro::Task<QString> GiftsService::claimGift(QString giftId, bool extend)
{
    // With extend false, the body carries action "claim" and mode "new".
    const OrderedJsonObject body{{kAction, QStringLiteral("claim")},
                                 {kGiftId, giftId},
                                 {QStringLiteral("mode"), extend ? QStringLiteral("extend") : QStringLiteral("new")}};
    const QJsonValue answer = co_await m_client.post(kPath, body);
    co_return readClaimState(requireObject(answer, QStringLiteral("gift claim")));
}

} // namespace tarovel
