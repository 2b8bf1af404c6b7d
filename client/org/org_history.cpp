#include "org_history.h"

#include "org_reading.h"

#include "client/core/json_reader.h"

#include <QSet>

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
    // A long history repeats a few names, labels and subscriptions in every
    // row: one copy of each, shared as each row is read (so the copies never
    // pile up between the rows' own texts), and titles without the spare
    // room the decoder leaves, keep ten thousand rows small.
    QSet<QString> seen;
    const auto shared = [&seen](QString &text) { text = *seen.insert(text); };
    result.chats = readOrgObjectList(obj, QStringLiteral("chats"), [&shared](const QJsonObject &item) {
        OrgChat chat = readOrgChat(item);
        shared(chat.memberName);
        shared(chat.accountLabel);
        if (chat.openSub)
            shared(*chat.openSub);
        chat.title.squeeze();
        chat.path.squeeze();
        return chat;
    });
    result.next = readOptionalText(obj, QStringLiteral("next"));
    result.members = readOrgObjectList(obj, QStringLiteral("members"), readHistoryMember);
    return result;
}

} // namespace tarovel
