#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace tarovel {

class ApiClient;

// One saved conversation of a subscription's service account, as listed.
struct ChatBackupEntry
{
    QString conversationId;
    QString title;
    qint64 messageCount = 0;
};

struct ChatBackupMessage
{
    // Only the user's own messages are marked; everything else is the service's.
    bool fromUser = false;
    QString text;
};

// The conversations saved from the service accounts of the user's
// subscriptions, read-only. ApiError passes through unchanged; an answer of
// the wrong shape throws FormatError.
class ChatBackupService
{
public:
    explicit ChatBackupService(ApiClient &client);

    QCoro::Task<bool> isChatBackupEntitled();
    QCoro::Task<QList<ChatBackupEntry>> listChatBackups(QString subscriptionId);
    // The conversation's answer object, unread: readChatBackupMessages reads it.
    QCoro::Task<QJsonObject> getChatBackup(QString conversationId, QString subscriptionId);

private:
    ApiClient &m_client;
};

inline const QString kUntitledConversation = QStringLiteral("گفتگو");

// The path of one conversation: the id is one percent-encoded segment, so no
// id can reach another endpoint. Throws FormatError for "." and "..".
QString chatBackupPath(const QString &conversationId);

// True only for an object whose "entitled" is the JSON true.
bool readChatBackupEntitled(const QJsonValue &answer);
QList<ChatBackupEntry> readChatBackupList(const QJsonValue &answer);
// The "messages" of a conversation's answer; none when the key is missing.
QList<ChatBackupMessage> readChatBackupMessages(const QJsonValue &answer);

} // namespace tarovel
