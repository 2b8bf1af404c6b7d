#pragma once

#include "clock.h"
#include "user_profile.h"

#include <QCoroTask>
#include <QString>

namespace tarovel {

class ApiClient;

// The signed-in user's profile. ApiError passes through unchanged; an answer
// of the wrong shape throws FormatError.
class ProfileApi
{
public:
    // now stands in for a missing or unreadable "createdAt".
    explicit ProfileApi(ApiClient &client, Clock now = systemNow);

    QCoro::Task<UserProfile> fetchProfile();
    QCoro::Task<> updateProfile(QString firstName, QString lastName, QString contactType, QString contactId);

private:
    ApiClient &m_client;
    Clock m_now;
};

} // namespace tarovel
