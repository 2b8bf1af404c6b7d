#pragma once

#include "chat_backup_service.h"

#include "client/store/subscription.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/section_page.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tarovel {

class ActionCard;
class ApiClient;
class EmptyState;
class ErrorState;
class IconAction;
class PageBody;

// The subscriptions whose service accounts may hold saved conversations: the
// active ones that open a service, in the server's order.
QList<Subscription> chatBackupSubscriptions(const QList<Subscription> &subscriptions);

// The chat-backup section: for a user who holds the product, a chooser of
// the eligible subscriptions and the conversations saved from the chosen
// one's account, each opening in a viewer of its own; for anyone else, the
// product's promotion. It reads when it is made and on retry; a pull on the
// list reads the list again. It does not follow refreshTick.
class ChatBackupPage : public SectionPage
{
    Q_OBJECT
public:
    // What the body shows, in the order the cases are tried.
    enum class Look { loading, promotion, error, noEligible, chooser, emptyList, list, listLoading };

    // openProducts: the promotion's button, after the page closed itself when
    // it was pushed alone.
    ChatBackupPage(ApiClient &api, std::function<void()> openProducts, QWidget *parent = nullptr);
    ~ChatBackupPage() override;

    // None while undecided.
    const std::optional<bool> &entitled() const { return m_entitled; }
    const QList<Subscription> &eligibleSubscriptions() const { return m_eligible; }
    const std::optional<Subscription> &selectedSubscription() const { return m_selected; }
    const std::optional<QList<ChatBackupEntry>> &conversations() const { return m_conversations; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    Look look() const;

    PageBody *body() const { return m_body; }
    // The subscriptions of the chooser, or the conversations of the list, in order.
    QList<ActionCard *> cards() const;
    // The look's empty or error state; null while the chooser or the list shows.
    EmptyState *notice() const { return m_notice; }
    // "تغییر اشتراک": in the app bar when the page has one, else at the top of its body.
    IconAction *changeAction() const;
    bool offersChange() const;

    QCoro::Task<> loadChatBackupPage();
    QCoro::Task<> loadChatBackups();
    void selectSubscription(const Subscription &subscription);
    // Back to the chooser, without a request.
    void clearSelection();
    // Pushes the viewer of the entry over this page.
    void openConversation(const ChatBackupEntry &entry);

signals:
    // After every change of the look.
    void changed();

protected:
    bool event(QEvent *event) override;

private:
    void startPageLoad();
    void startListLoad();
    void openProducts();
    void refreshLook();
    void refreshChangeAction();
    void clearBody();
    void addToBody(QWidget *widget);
    void addGap(int height);
    void showNotice(EmptyState *notice);
    void showChooser();
    void showList();

    ChatBackupService m_service;
    SubscriptionsService m_subscriptions;
    std::function<void()> m_openProducts;
    ApiClient &m_api;

    std::optional<bool> m_entitled;
    QList<Subscription> m_eligible;
    std::optional<Subscription> m_selected;
    std::optional<QList<ChatBackupEntry>> m_conversations;
    std::optional<QString> m_loadError;
    // A read older than the latest of its kind is dropped when it ends; a
    // new page read or a change of the selection also outdates the list's.
    int m_pageLoads = 0;
    int m_listLoads = 0;

    QStackedLayout *m_stack;
    QWidget *m_loadingLook;
    PageBody *m_body;
    IconAction *m_barChange;
    QWidget *m_inlineBar;
    IconAction *m_inlineChange;
    QList<QPointer<QWidget>> m_shown;
    QList<ActionCard *> m_cards;
    EmptyState *m_notice = nullptr;
};

} // namespace tarovel
