#pragma once

#include "announcement.h"

#include <QCoroTask>

namespace tarovel {

class ApiClient;

// The announcements endpoints. ApiError passes through; an answer of the
// wrong shape throws FormatError.
class AnnouncementsService
{
public:
    explicit AnnouncementsService(ApiClient &api);

    QCoro::Task<AnnouncementFeed> fetchAnnouncements();
    // The server marks every announcement of the user read; returns how many.
    QCoro::Task<int> markAllAnnouncementsRead();

private:
    ApiClient &m_api;
};

} // namespace tarovel
