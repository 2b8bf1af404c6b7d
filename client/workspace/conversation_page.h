#pragma once

#include "chat_backup_service.h"

#include "client/ui/section_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QStackedLayout;

namespace tarovel {

class ApiClient;
class KitLabel;
class NoticeBox;
class PageBody;
class ShadowUnderlay;

// One message of a saved conversation: the user's own against the left edge
// on the soft accent, the service's against the right edge on the surface.
// Its text can be selected and copied.
class MessageBubble : public QWidget
{
    Q_OBJECT
public:
    explicit MessageBubble(const ChatBackupMessage &message, QWidget *parent = nullptr);

    bool fromUser() const { return m_fromUser; }
    QString label() const;
    QLabel *textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_fromUser;
    KitLabel *m_label;
    QLabel *m_text;
    ShadowUnderlay *m_shadow = nullptr;
};

// The read-only viewer of one saved conversation, pushed over the chat-backup
// page. It reads once, when it is made; a failure stays on screen until the
// page is closed.
class ConversationPage : public SectionPage
{
    Q_OBJECT
public:
    ConversationPage(ApiClient &api, QString conversationId, QString subscriptionId, const QString &title,
                     QWidget *parent = nullptr);
    ~ConversationPage() override;

    const QString &conversationId() const { return m_conversationId; }
    const QString &subscriptionId() const { return m_subscriptionId; }
    const std::optional<QList<ChatBackupMessage>> &messages() const { return m_messages; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isLoading() const { return !m_messages && !m_loadError; }

    PageBody *body() const { return m_body; }
    // In the server's order.
    QList<MessageBubble *> bubbles() const { return m_bubbles; }
    NoticeBox *errorNotice() const { return m_notice; }

    QCoro::Task<> loadConversation();

signals:
    // After the messages or the failure are shown.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMessages();
    void fitBubbles();
    void refreshLook();

    ChatBackupService m_service;
    QString m_conversationId;
    QString m_subscriptionId;
    std::optional<QList<ChatBackupMessage>> m_messages;
    std::optional<QString> m_loadError;

    QStackedLayout *m_stack;
    QWidget *m_loadingLook;
    PageBody *m_body;
    QWidget *m_errorLook;
    NoticeBox *m_notice;
    QList<MessageBubble *> m_bubbles;
};

} // namespace tarovel
