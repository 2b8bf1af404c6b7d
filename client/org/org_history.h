#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One conversation a member held on an organisation account.
struct OrgChat
{
    QString title;
    std::optional<QDateTime> at;   // local time
    QString memberName;
    QString accountLabel;
    std::optional<QString> openSub;   // the subscription to open it through
    QString path;   // the conversation's path inside the service
};

// A member of the history's filter.
struct HistoryMember
{
    QString id;
    QString name;
    qint64 chats = 0;
};

// One page of the organisation's conversation history.
struct OrgHistoryResult
{
    QList<OrgChat> chats;   // server order
    std::optional<QString> next;   // cursor of the following page
    QList<HistoryMember> members;   // server order
};

// Each throws FormatError for a value of the wrong kind; list elements that
// are not objects are skipped.
OrgChat readOrgChat(const QJsonObject &obj);
HistoryMember readHistoryMember(const QJsonObject &obj);
// The answer must be an object.
OrgHistoryResult readOrgHistoryResult(const QJsonValue &answer);

} // namespace tarovel
