#include "profile_api.h"

#include "api_client.h"
#include "json_reader.h"
#include "ordered_json.h"

namespace tarovel {

ProfileApi::ProfileApi(ApiClient &client, Clock now)
    : m_client(client)
    , m_now(now ? std::move(now) : Clock(&systemNow))
{
}

QCoro::Task<UserProfile> ProfileApi::fetchProfile()
{
    // Taken before the wait: the owner may drop this object while the request runs.
    const Clock now = m_now;
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/profile"));
    co_return readUserProfile(requireObject(answer, QStringLiteral("profile answer")), now);
}

QCoro::Task<> ProfileApi::updateProfile(QString firstName, QString lastName, QString contactType,
                                        QString contactId)
{
    // Built with add(): g++ 12 cannot keep a braced list alive across a co_await.
    OrderedJsonObject body;
    body.add(QStringLiteral("firstName"), firstName)
        .add(QStringLiteral("lastName"), lastName)
        .add(QStringLiteral("contactType"), contactType)
        .add(QStringLiteral("contactId"), contactId);
    co_await m_client.patch(QStringLiteral("/profile"), std::move(body));
}

} // namespace tarovel
