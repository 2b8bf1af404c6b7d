#include "org_history.h"

#include "org_reading.h"

#include "client/core/json_reader.h"

namespace tarovel {

OrgChat readOrgChat(const QJsonObject &obj)
{
    OrgChat chat;
    chat.title = readTextForm(obj, QStringLiteral("title"));
    chat.at = readOrgDate(obj, QStringLiteral("at"));
    chat.memberName = readTextForm(obj, QStringLiteral("memberName"));
    chat.accountLabel = readTextForm(obj, QStringLiteral("accountLabel"));
    chat.openSub = readOptionalText(obj, QStringLiteral("openSub"));
    chat.path = readTextForm(obj, QStringLiteral("path"));
    return chat;
}

HistoryMember readHistoryMember(const QJsonObject &obj)
{
    return HistoryMember{readTextForm(obj, QStringLiteral("id")), readTextForm(obj, QStringLiteral("name")),
                         readOrgInt(obj, QStringLiteral("chats"))};
}

OrgHistoryResult readOrgHistoryResult(const QJsonValue &answer)
{
    const QJsonObject obj = requireObject(answer, QStringLiteral("org history"));
    OrgHistoryResult result;
    result.chats = readOrgObjectList(obj, QStringLiteral("chats"), readOrgChat);
    result.next = readOptionalText(obj, QStringLiteral("next"));
    result.members = readOrgObjectList(obj, QStringLiteral("members"), readHistoryMember);
    return result;
}

} // namespace tarovel
