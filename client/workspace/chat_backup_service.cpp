/*
 * Fetches the saved conversations over the API client and turns the JSON answers into plain
 * structs. The service methods only build the request and await it; the free functions build the
 * path and read the answers, so they work without a client or a coroutine. The list and one
 * conversation are asked for by subscription id. A conversation comes back as its raw object,
 * which the caller passes to readChatBackupMessages().
 */
#include "chat_backup_service.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/json_reader.h"

#include <QUrl>

namespace tarovel {

namespace {

const QString kSubscriptionKey = QStringLiteral("subscriptionId");

} // namespace

ChatBackupService::ChatBackupService(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<bool> ChatBackupService::isChatBackupEntitled()
{
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/chat-backup/status"));
    co_return readChatBackupEntitled(answer);
}

// The id is taken by value: a coroutine may resume after the caller's string is gone, and a
// reference would then dangle.
QCoro::Task<QList<ChatBackupEntry>> ChatBackupService::listChatBackups(QString subscriptionId)
{
    QueryParams query{{kSubscriptionKey, subscriptionId}};
    const QJsonValue answer = co_await m_client.get(QStringLiteral("/chat-backup/me"), std::move(query));
    co_return readChatBackupList(answer);
}

QCoro::Task<QJsonObject> ChatBackupService::getChatBackup(QString conversationId, QString subscriptionId)
{
    // Built before the request, so a refused id throws to whoever awaits the task and nothing is
    // sent.
    QString path = chatBackupPath(conversationId);
    QueryParams query{{kSubscriptionKey, subscriptionId}};
    const QJsonValue answer = co_await m_client.get(std::move(path), std::move(query));
    co_return requireObject(answer, QStringLiteral("conversation"));
}

QString chatBackupPath(const QString &conversationId)
{
    // A segment of "." or ".." would be folded into its parent on the way,
    // and QUrl decodes an escaped dot again, so such an id is refused.
    if (conversationId == QLatin1String(".") || conversationId == QLatin1String(".."))
        throw FormatError(QStringLiteral("conversationId: a dot segment"));
    // Encoding turns "a/b?c" into "a%2Fb%3Fc", so a slash or question mark in an id cannot end the
    // segment. The result is pure ASCII, which fromLatin1 keeps intact.
    return QStringLiteral("/chat-backup/") + QString::fromLatin1(QUrl::toPercentEncoding(conversationId));
}

bool readChatBackupEntitled(const QJsonValue &answer)
{
    // A missing key gives an undefined value and so reads as not entitled, while an answer that is
    // no object throws.
    return isJsonTrue(requireObject(answer, QStringLiteral("chat backup status")).value(QStringLiteral("entitled")));
}

QList<ChatBackupEntry> readChatBackupList(const QJsonValue &answer)
{
    const QJsonArray items = requireArray(answer, QStringLiteral("chat backups"));
    QList<ChatBackupEntry> entries;
    entries.reserve(items.size());
    for (const QJsonValue &item : items) {
        // One item that is not an object throws and gives up the whole list; no shortened list is
        // returned.
        const QJsonObject obj = requireObject(item, QStringLiteral("chat backup"));
        ChatBackupEntry entry;
        entry.conversationId = readTextForm(obj, QStringLiteral("conversationId"));
        entry.title = readOptionalText(obj, QStringLiteral("title")).value_or(kUntitledConversation);
        entry.messageCount = readInt(obj, QStringLiteral("messageCount"), 0);
        entries.append(entry);
    }
    return entries;
}

QList<ChatBackupMessage> readChatBackupMessages(const QJsonValue &answer)
{
    const QJsonObject conversation = requireObject(answer, QStringLiteral("conversation"));
    const QList<QJsonObject> items = readObjectList(conversation, QStringLiteral("messages"));
    QList<ChatBackupMessage> messages;
    messages.reserve(items.size());
    for (const QJsonObject &item : items) {
        ChatBackupMessage message;
        // Compared as JSON values, so a role that is missing or not a string is simply not the
        // user's and raises no error.
        message.fromUser = item.value(QStringLiteral("role")) == QJsonValue(QStringLiteral("user"));
        // A message without text is kept with an empty one, so the result has one entry for each
        // item, in the same order.
        message.text = readOptionalText(item, QStringLiteral("text")).value_or(QString());
        messages.append(message);
    }
    return messages;
}

} // namespace tarovel
