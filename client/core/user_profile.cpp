/*
 * Turns a profile answer into a UserProfile and builds the name shown for it. Names and contact
 * fields stay optional, createdAt is filled even without a date in the answer, and absent stats
 * leave both totals at zero.
 */
#include "user_profile.h"

#include "json_reader.h"

#include <QStringList>

namespace tarovel {

QString UserProfile::displayName() const
{
    QStringList parts;
    // Absent and empty names are both skipped, so a last name on its own gets no leading space.
    if (firstName && !firstName->isEmpty())
        parts.append(*firstName);
    if (lastName && !lastName->isEmpty())
        parts.append(*lastName);
    return parts.join(QLatin1Char(' '));
}

QString UserProfile::shownName() const
{
    const QString name = displayName();
    return name.isEmpty() ? QStringLiteral("کاربر تارول") : name;
}

UserProfile readUserProfile(const QJsonObject &answer, const Clock &now)
{
    UserProfile profile;
    profile.firstName = readOptionalText(answer, QStringLiteral("firstName"));
    profile.lastName = readOptionalText(answer, QStringLiteral("lastName"));
    profile.phone = readOptionalText(answer, QStringLiteral("phone"));
    profile.contactType = readOptionalText(answer, QStringLiteral("contactType"));
    profile.contactId = readOptionalText(answer, QStringLiteral("contactId"));

    const std::optional<QString> createdAt = readOptionalText(answer, QStringLiteral("createdAt"));
    std::optional<QDateTime> parsed;
    if (createdAt && !createdAt->isEmpty())
        parsed = parseIsoDateTime(*createdAt);
    // A missing, empty or unparsable date becomes the present. Calling an empty Clock would throw,
    // hence the test before now() and the fallback to systemNow().
    profile.createdAt = parsed ? *parsed : (now ? now() : systemNow());

    profile.profileComplete = readBool(answer, QStringLiteral("profileComplete"));
    if (const auto stats = readOptionalObject(answer, QStringLiteral("stats"))) {
        profile.purchaseCount = readInt(*stats, QStringLiteral("purchaseCount"), 0);
        profile.totalSpent = readInt(*stats, QStringLiteral("totalSpent"), 0);
    }
    return profile;
}

} // namespace tarovel

