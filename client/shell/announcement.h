#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

struct Announcement
{
    QString id;
    QString title;
    QString body;
    // The page knows "critical" and "warning" (exactly so); anything else is information.
    QString kind = QStringLiteral("info");
    std::optional<QDateTime> publishedAt;
    bool unread = false;
};

struct AnnouncementFeed
{
    // The shell's badge count.
    int unread = 0;
    QList<Announcement> items;
};

// Throws FormatError when the answer has the wrong shape.
AnnouncementFeed readAnnouncementFeed(const QJsonValue &answer);

} // namespace tarovel
