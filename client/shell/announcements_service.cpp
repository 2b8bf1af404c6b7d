#include "announcements_service.h"

#include "client/core/api_client.h"
#include "client/core/json_reader.h"

#include <algorithm>
#include <limits>

namespace tarovel {

AnnouncementsService::AnnouncementsService(ApiClient &api)
    : m_api(api)
{
}

// Neither step touches the service after its request: a page may close while
// it is under way and take its service with it.

QCoro::Task<AnnouncementFeed> AnnouncementsService::fetchAnnouncements()
{
    const QJsonValue answer = co_await m_api.get(QStringLiteral("/announcements"));
    co_return readAnnouncementFeed(answer);
}

QCoro::Task<int> AnnouncementsService::markAllAnnouncementsRead()
{
    const QJsonValue answer = co_await m_api.post(QStringLiteral("/announcements/read"));
    const QJsonObject root = requireObject(answer, QStringLiteral("announcements/read"));
    const qint64 marked = readInt(root, QStringLiteral("marked"), 0);
    co_return int(std::clamp<qint64>(marked, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace tarovel
