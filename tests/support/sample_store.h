#pragma once

#include "tests/support/recorded_request.h"
#include "tests/support/scripted_answer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace testsupport {

class TestPanelServer;

// The store half of the sample panel: the catalogue, and per account the
// wallet, subscriptions, orders, payments, reviews and gifts, all in memory.
// Purchases, renewals, top-ups and gifts change that state, so what a person
// does shows up at once; a gateway payment is settled on a page the panel
// serves itself, whose links pay, fail, cancel or refund the order.
class SampleStore
{
public:
    // Holds the sample wallet, subscriptions, orders and a review; every
    // account but the two below starts with an empty wallet and nothing bought.
    static constexpr char kStorePhone[] = "09120000001";
    static constexpr qint64 kStoreBalance = 1500000;
    static constexpr int kDefaultPresaleMinutes = 30;
    // Holds a ChatGPT Plus subscription, so a gift of it can be claimed either
    // way; its wallet answer has no top-up limits and no club.
    static constexpr char kGiftReceiverPhone[] = "09120000004";
    // Holds the service workspace's samples: seven active services with a
    // workspace, two of them sharing kSharedChoiceCookie, one with a pinned
    // address, an expired one and a feature, each with its own heartbeat.
    static constexpr char kWorkspacePhone[] = "09120000005";
    static constexpr char kSharedChoiceCookie[] = "mg_ws_shared";

    // Product ids of the catalogue, for tests and people.
    static constexpr char kChatGpt[] = "p-chatgpt-plus";          // three packages
    static constexpr char kClaude[] = "p-claude";                 // three plans, one coming soon
    static constexpr char kClaudePro[] = "p-claude-pro";          // delivered through the queue
    static constexpr char kClaudeMax[] = "p-claude-max";          // a preorder
    static constexpr char kClaudeTeam[] = "p-claude-team";        // coming soon
    static constexpr char kMidjourney[] = "p-midjourney";         // presale, no plans key
    static constexpr char kGemini[] = "p-gemini";                 // coming soon, no icon
    static constexpr char kPerplexity[] = "p-perplexity";         // one package, delivered through the queue
    static constexpr char kDeepSeek[] = "p-deepseek";             // free
    static constexpr char kChatBackup[] = "p-chat-backup";        // a feature, no icon
    static constexpr char kGrok[] = "p-grok";                     // its gateway is not ready: no payment address

    using PhoneOf = std::function<QString(const RecordedRequest &)>;
    using NameOf = std::function<QString(const QString &phone)>;

    // phoneOf gives the account of a request's session, or empty; nameOf the
    // account's full name, or empty.
    SampleStore(TestPanelServer &server, PhoneOf phoneOf, NameOf nameOf = {});

    void installRoutes();

    // The presale ends this long after the store was made.
    void setPresaleMinutes(int minutes);
    QDateTime presaleUntil() const { return m_presaleUntil; }

    QJsonArray products() const;
    qint64 balance(const QString &phone) const;
    // Gifts sent to the number and not claimed, cancelled or expired yet.
    int waitingGifts(const QString &phone) const;

    // Workspace and pinned addresses name this port from now on (0: none),
    // the port of the site that serves them.
    void setWorkspacePort(quint16 port) { m_workspacePort = port; }
    // The "/me/heartbeat" answer for one of the account's subscriptions; an id
    // the account does not hold counts as active.
    ScriptedAnswer heartbeat(const QString &phone, const QString &subscriptionId) const;

private:
    // What "/me/heartbeat" answers for a subscription.
    enum class Heartbeat { fromState, withoutIsActive, unauthorized };

    struct Plan
    {
        QString productId;   // what the order and the subscription name
        std::optional<QString> tierId;
        QString name;        // shown on the order
        std::optional<QString> planName;
        qint64 price = 0;
        qint64 days = 30;
        bool preorder = false;
        std::optional<QString> delivery;
    };

    struct Subscription
    {
        QString id;
        QString productId;
        std::optional<QString> planId;
        std::optional<QString> planName;
        std::optional<QString> title;
        std::optional<QString> orgName;
        QString status;
        bool isActive = false;
        bool preorder = false;
        std::optional<QDateTime> expiresAt;
        qint64 days = 0;   // the days left when there is no end date
        qint64 renewPrice = 0;
        qint64 renewDays = 30;
        bool canRenew = true;
        QJsonValue workspace = QJsonValue::Undefined;
        Heartbeat heartbeat = Heartbeat::fromState;
    };

    enum class OrderKind { purchase, renewal, topup, gift };

    struct Order
    {
        QString id;
        QString productId;
        QString productName;
        qint64 amount = 0;
        QString status;
        QDateTime createdAt;
        std::optional<QDateTime> paidAt;
        std::optional<QString> delivery;
        // What paying it does.
        OrderKind kind = OrderKind::purchase;
        Plan plan;
        QString subscriptionId;
        QString giftId;
    };

    struct Gift
    {
        QString id;
        QString productId;
        QString productName;
        QString type;
        qint64 durationDays = 30;
        qint64 amount = 0;
        QString fromPhone;
        QString phone;           // as the giver typed it
        QString receiverPhone;   // normalised
        QString fromName;
        QString message;
        // "awaiting" until its gateway payment is made; then "sent",
        // "claimed" or "canceled".
        QString status;
        std::optional<QString> closeReason;
        std::optional<QDateTime> sentAt;
        std::optional<QDateTime> claimBy;
        std::optional<QDateTime> claimedAt;
    };

    struct Review
    {
        qint64 rating = 5;
        QString comment;
    };

    struct Account
    {
        qint64 balance = 0;
        QList<QJsonObject> transactions;   // newest first
        QList<Subscription> subscriptions;
        QList<Order> orders;   // newest first
        QHash<QString, Review> reviews;   // product id -> review
        QList<QJsonObject> payments;   // newest first
        bool walletLimits = true;   // the top-up bounds and the club
    };

    ScriptedAnswer subscriptions(const RecordedRequest &request);
    ScriptedAnswer wallet(const RecordedRequest &request);
    ScriptedAnswer checkout(const RecordedRequest &request);
    ScriptedAnswer renew(const RecordedRequest &request);
    ScriptedAnswer orders(const RecordedRequest &request);
    ScriptedAnswer reviewedProducts(const RecordedRequest &request);
    ScriptedAnswer myReview(const RecordedRequest &request);
    ScriptedAnswer submitReview(const RecordedRequest &request);
    ScriptedAnswer gateway(const RecordedRequest &request);
    ScriptedAnswer topUp(const RecordedRequest &request);
    ScriptedAnswer payments(const RecordedRequest &request);
    ScriptedAnswer gifts(const RecordedRequest &request);
    ScriptedAnswer giftAction(const RecordedRequest &request);
    ScriptedAnswer buyGift(const QString &phone, const QJsonObject &body);
    ScriptedAnswer cancelGift(const QString &phone, const QJsonObject &body);
    ScriptedAnswer claimGift(const QString &phone, const QJsonObject &body);

    void seedStoreAccount();
    void seedGifts();
    void seedReceiverAccount();
    void seedWorkspaceAccount();
    QJsonArray giftPlans() const;
    QJsonObject giftJson(const Gift &gift, bool forReceiver) const;
    Gift *findGift(const QString &id);
    void addPayment(Account &account, const QString &productName, qint64 amount, const QString &method,
                    const QString &status, const std::optional<QString> &ref, const QDateTime &at);
    Account &account(const QString &phone);
    std::optional<QJsonObject> product(const QString &id) const;
    // The package or plan a purchase names, or the refusal.
    std::optional<Plan> planFor(const QString &productOrTierId, qint64 planIndex, ScriptedAnswer &refusal) const;

    QString nextId(const char *prefix);
    QUrl paymentUrl(const QString &orderId) const;
    void addTransaction(Account &account, qint64 amount, const QString &kind, const QString &title,
                        const std::optional<QString> &note = std::nullopt);
    Order pendingOrder(const QString &productId, const QString &productName, qint64 amount);
    Order &addOrder(Account &account, const QString &phone, Order order);
    void markPaid(Account &account, Order &order, const QDateTime &paidAt);
    ScriptedAnswer gatewayAnswer(const Order &order) const;
    // A paid purchase becomes a subscription; a paid renewal adds its days.
    void fulfil(Account &account, const Order &order);
    void settle(const QString &phone, Order &order, const QString &status);
    bool owns(const Account &account, const QString &productId) const;
    QJsonObject subscriptionJson(const Subscription &subscription) const;
    QJsonValue workspaceJson(const QJsonValue &workspace) const;
    static QJsonObject orderJson(const Order &order);

    TestPanelServer &m_server;
    PhoneOf m_phoneOf;
    NameOf m_nameOf;
    QDateTime m_startedAt;
    QDateTime m_presaleUntil;
    QHash<QString, Account> m_accounts;
    QHash<QString, QString> m_orderPhones;   // order id -> phone, for the payment page
    QList<Gift> m_gifts;   // oldest first
    int m_nextId = 2000;
    quint16 m_workspacePort = 0;
};

} // namespace testsupport
