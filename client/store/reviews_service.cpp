/*
 * Talks to the review endpoints and turns their JSON answers into plain values. The fetch
 * coroutines let their errors through, while reviewedProductIdsOrEmpty and loadDraft are built on
 * them and catch everything, falling back to an empty set or to the draft as far as it was filled.
 * The ApiClient is held by reference, so it must outlive the service.
 */
#include "reviews_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

#include <QJsonArray>
#include <QLoggingCategory>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcReviews, "tarovel.store.reviews")

} // namespace

void readStoredReviewInto(ReviewDraft &draft, const QJsonObject &stored)
{
    // Assigned only when the key gives a value, so a review without a rating leaves the draft's
    // starting 5 in place.
    if (const std::optional<qint64> rating = readOptionalInt(stored, QStringLiteral("rating")))
        draft.rating = *rating;
    draft.comment = readTextForm(stored, QStringLiteral("comment"));
}

QSet<QString> readReviewedProductIds(const QJsonValue &answer)
{
    QSet<QString> ids;
    for (const QJsonValue &item : requireArray(answer, QStringLiteral("reviewed products")))
        ids.insert(jsonTextForm(item));
    return ids;
}

ReviewsService::ReviewsService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<QSet<QString>> ReviewsService::fetchReviewedProductIds()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/reviews/mine/all"));
    co_return readReviewedProductIds(answer);
}

QCoro::Task<std::optional<QJsonObject>> ReviewsService::fetchMyReview(QString productId)
{
    QueryParams query{{QStringLiteral("productId"), productId}};
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/reviews/mine"), std::move(query));
    if (!answer.isObject())
        co_return std::nullopt;
    co_return answer.toObject();
}

// The strings are taken by value so that the coroutine owns them while the request is pending;
// references could dangle once the caller's expression has ended.
QCoro::Task<> ReviewsService::submitReview(QString productId, qint64 rating, QString comment)
{
    const OrderedJsonObject body{{QStringLiteral("productId"), productId},
                                 {QStringLiteral("rating"), rating},
                                 {QStringLiteral("comment"), comment}};
    co_await m_client.post(QStringLiteral("/reviews"), body);
}

QCoro::Task<QSet<QString>> ReviewsService::reviewedProductIdsOrEmpty()
{
    try {
        // The await has to stay inside the try: handing back the inner task unawaited would let
        // its exception reach the caller instead of this catch.
        co_return co_await fetchReviewedProductIds();
    } catch (...) {
        // Without the list every owned product offers a review; the panel
        // refuses a second one.
        qCDebug(lcReviews) << "reviewed products not read";
    }
    co_return QSet<QString>();
}

QCoro::Task<ReviewDraft> ReviewsService::loadDraft(QString productId)
{
    // Declared before the try, so the defaults and anything already read survive a failure.
    ReviewDraft draft;
    try {
        if (const std::optional<QJsonObject> stored = co_await fetchMyReview(productId))
            readStoredReviewInto(draft, *stored);
    } catch (...) {
        qCDebug(lcReviews) << "stored review not read";
    }
    co_return ReviewDraft(draft);
}

} // namespace tarovel
