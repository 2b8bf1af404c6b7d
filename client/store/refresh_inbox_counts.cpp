/*
 * Fetches the inbox once and stores its gift and invitation counts as one value. Both numbers are
 * read before setValue runs, so a bad answer cannot leave one count new and the other old. The
 * overload without arguments uses the shared client and counts.
 */
#include "client/store/refresh_inbox_counts.h"

#include "client/core/api_client.h"
#include "client/core/inbox_counts.h"
#include "client/core/json_reader.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <limits>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcInbox, "tarovel.store.inbox")

int readCount(const QJsonObject &answer, const QString &key)
{
    const qint64 count = readInt(answer, key, 0);
    // Clamped before the cast: 3000000000 becomes 2147483647 rather than a wrapped negative
    // number.
    constexpr qint64 kLow = std::numeric_limits<int>::min();
    constexpr qint64 kHigh = std::numeric_limits<int>::max();
    return int(qBound(kLow, count, kHigh));
}

} // namespace

// counts is used after the await, so it must outlive the request.
QCoro::Task<> refreshInboxCounts(ApiClient &api, InboxCounts &counts)
{
    try {
        const QJsonValue answer = co_await api.get(QStringLiteral("/inbox"));
        const QJsonObject inbox = requireObject(answer, QStringLiteral("inbox"));
        const InboxCountsValue value{readCount(inbox, QStringLiteral("gifts")),
                                     readCount(inbox, QStringLiteral("invites"))};
        // Unchanged counts notify nobody, so listening pages do not reload.
        counts.setValue(value);
    } catch (...) {
        // The badges keep what they showed; the next refresh tries again.
        qCDebug(lcInbox) << "inbox counts not refreshed";
    }
}

QCoro::Task<> refreshInboxCounts()
{
    co_await refreshInboxCounts(ApiClient::instance(), inboxCounts());
}

} // namespace tarovel
