/*
 * Parses the announcements answer into an AnnouncementFeed, keeping the items in the order
 * received. The feed's unread count is read from the answer's own field rather than counted from
 * the items' unread flags, so the two can differ.
 */
#include "announcement.h"

#include "client/core/json_reader.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace tarovel {

namespace {

// Saturates instead of narrowing blindly: 3000000000 becomes 2147483647.
int clampToInt(qint64 n)
{
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Announcement readAnnouncement(const QJsonObject &obj)
{
    Announcement a;
    a.id = readTextForm(obj, QStringLiteral("id"));
    a.title = readTextForm(obj, QStringLiteral("title"));
    a.body = readTextForm(obj, QStringLiteral("body"));
    a.kind = readTextForm(obj, QStringLiteral("kind"), QStringLiteral("info"));
    // A date that does not parse only loses the card's date line.
    const QJsonValue published = obj.value(QLatin1String("publishedAt"));
    // An absent date skips the parser altogether and leaves publishedAt unset, the same state the
    // card sees when it has no date to show.
    if (!isAbsent(published))
        a.publishedAt = parseIsoDateTime(jsonTextForm(published));
    a.unread = isJsonTrue(obj.value(QLatin1String("unread")));
    return a;
}

} // namespace

AnnouncementFeed readAnnouncementFeed(const QJsonValue &answer)
{
    const QJsonObject root = requireObject(answer, QStringLiteral("announcements"));
    AnnouncementFeed feed;
    feed.unread = clampToInt(readInt(root, QStringLiteral("unread"), 0));
    for (const QJsonObject &item : readObjectList(root, QStringLiteral("items")))
        feed.items.append(readAnnouncement(item));
    return feed;
}

} // namespace tarovel
