#pragma once

#include "checkout_flow.h"
#include "subscription.h"
#include "subscriptions_service.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tarovel {

class ApiClient;
class BrandBanner;
class BuySubscriptionCard;
class ErrorState;
class InboxCounts;
class PageBody;
class RefreshTick;
class ResponsiveGrid;
class SubscriptionCard;

// A kept subscription as the page lists it.
struct ShownSubscription
{
    Subscription subscription;
    // Its place among the kept subscriptions of the same product and plan
    // name, in the server's order; none when it is the only one.
    std::optional<int> number;
};

// The subscriptions worth a card: the active, the waiting and the paused ones,
// numbered within their product and plan name in the server's order, then
// the active ones first and each part by the days left. Ties keep the
// server's order.
QList<ShownSubscription> arrangeSubscriptions(const QList<Subscription> &fetched);

// The first section of the home shell: the user's subscriptions on cards,
// banners for waiting gifts and invitations, and a tile that leads to the
// products. It reloads without its loading look whenever refreshTick changes;
// the banners follow the inbox counts by themselves.
class MySubscriptionsPage : public QWidget
{
    Q_OBJECT
public:
    // Opens a subscription's service in the workspace; false while the proxy
    // connection is being set up. The workspace lies above this folder, so the
    // composition root hands it in.
    using ServiceOpener = std::function<bool(const Subscription &, const Workspace &)>;

    struct Links
    {
        std::function<void()> onOpenProducts;
        std::function<void()> onOpenGifts;
        std::function<void()> onOpenOrganisation;
        ServiceOpener openService;
    };

    static inline const QString kNoWorkspaceText =
        QStringLiteral("این سرویس فعلاً در اپ باز نمی\u200cشود. صفحه را تازه کنید یا بعداً تلاش کنید.");
    static inline const QString kProxyBusyText =
        QStringLiteral("اتصالِ پروکسی در حالِ برقراری است؛ چند لحظهٔ دیگر دوباره بزنید.");

    // sleep: the checkout's wait between payment polls; empty means a real timer.
    MySubscriptionsPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, Links links,
                        QWidget *parent = nullptr, CheckoutFlow::Sleep sleep = {});
    ~MySubscriptionsPage() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    // In display order.
    const QList<ShownSubscription> &subscriptions() const { return m_subscriptions; }
    QList<SubscriptionCard *> cards() const { return m_cards; }
    BuySubscriptionCard *buyCard() const { return m_buyCard; }
    PageBody *body() const { return m_body; }
    CheckoutFlow *checkout() const { return m_checkout; }

    // Pull-to-refresh, F5 and the error look's retry load with the loading
    // look; a silent load changes nothing when it fails.
    QCoro::Task<> loadSubscriptions(bool silent = false);
    // A card's "ورود".
    void openSubscription(const Subscription &subscription);

signals:
    // After every change of the look: loading started, a list or an error shown.
    void changed();

private:
    void startLoad(bool silent);
    void showList(QList<ShownSubscription> list);
    void refreshBanners();
    void refreshLook();
    SubscriptionCard *makeCard();

    SubscriptionsService m_service;
    RefreshTick &m_tick;
    InboxCounts &m_inbox;
    Links m_links;
    CheckoutFlow *m_checkout;

    bool m_loading = true;
    std::optional<QString> m_error;
    QList<ShownSubscription> m_subscriptions;
    // Loads run side by side (a reload while one is on its way); an answer
    // older than the one shown is dropped.
    int m_loadsStarted = 0;
    int m_loadShown = 0;

    QStackedLayout *m_stack;
    PageBody *m_body;
    BrandBanner *m_giftBanner;
    QWidget *m_giftGap;
    BrandBanner *m_inviteBanner;
    QWidget *m_inviteGap;
    ResponsiveGrid *m_grid;
    QList<SubscriptionCard *> m_cards;
    BuySubscriptionCard *m_buyCard;
    QWidget *m_hint;
    ErrorState *m_errorState;
};

} // namespace tarovel
