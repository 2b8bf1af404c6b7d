#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

namespace tarovel {

class ApiClient;

// What the review dialog starts from.
struct ReviewDraft
{
    // A stored rating outside 1 to 5 is kept as it is, and sent back so
    // unless the user picks a star.
    qint64 rating = 5;
    QString comment;
};

// Lays a stored review over the draft: "rating" (a number, fraction dropped)
// first, then "comment" (any value's text form). Throws FormatError for a
// rating that is not a number, leaving the draft as it was.
void readStoredReviewInto(ReviewDraft &draft, const QJsonObject &stored);

// Every item's text form; throws FormatError for an answer that is not a list.
QSet<QString> readReviewedProductIds(const QJsonValue &answer);

// The review endpoints. ApiError passes through unchanged; an answer of the
// wrong shape throws FormatError.
class ReviewsService
{
public:
    explicit ReviewsService(ApiClient &client);

    QCoro::Task<QSet<QString>> fetchReviewedProductIds();
    // None when the panel answers anything but an object.
    QCoro::Task<std::optional<QJsonObject>> fetchMyReview(QString productId);
    // The answer is not read.
    QCoro::Task<> submitReview(QString productId, qint64 rating, QString comment);

    // The products page's look-up: any failure gives an empty set.
    QCoro::Task<QSet<QString>> reviewedProductIdsOrEmpty();
    // The dialog's prefill: any failure keeps what was read before it.
    QCoro::Task<ReviewDraft> loadDraft(QString productId);

private:
    ApiClient &m_client;
};

} // namespace tarovel
