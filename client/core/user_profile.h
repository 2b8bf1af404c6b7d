#pragma once

#include "clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tarovel {

struct UserProfile
{
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> contactType;
    std::optional<QString> contactId;
    QDateTime createdAt;   // with the zone it was written in
    bool profileComplete = false;
    qint64 purchaseCount = 0;
    qint64 totalSpent = 0;

    // The present, non-empty names joined by one space; "" when there are none.
    QString displayName() const;
    // What the screens call the user: the display name, or "کاربر تارول" without one.
    QString shownName() const;
};

UserProfile readUserProfile(const QJsonObject &answer, const Clock &now = systemNow);

} // namespace tarovel
