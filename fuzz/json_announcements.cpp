// The announcement feed, with the dates and badge count the shell shows.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/shell/announcement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const AnnouncementFeed feed = readAnnouncementFeed(answer);
        formatPersianNumber(feed.unread);
        for (const Announcement &item : feed.items) {
            if (item.publishedAt)
                formatJalaliDateTime(*item.publishedAt);
        }
    });
}
