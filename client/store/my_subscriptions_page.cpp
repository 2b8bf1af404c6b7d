/*
 * Fetches the user's subscriptions, filters, numbers and sorts them, and shows them as cards in a
 * grid that ends with a buy tile. Each load runs through loadSubscriptions, which passes a good
 * answer to arrangeSubscriptions and showList and keeps a failure in m_error. After that,
 * refreshLook derives what is visible from m_loading, m_error and m_subscriptions, so those must
 * be set before it runs. The banners depend on the inbox counts too, which may change between
 * loads. Taps on cards go to the links handed in or to the checkout flow.
 */
#include "my_subscriptions_page.h"

#include "brand_banner.h"
#include "buy_subscription_card.h"
#include "subscription_card.h"

#include "client/core/failure_text.h"
#include "client/core/inbox_counts.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/ui/block_gap.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/shown_text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSubscriptions, "tarovel.store.subscriptions")

namespace tarovel {

namespace {

namespace st = tokens::subscriptions::page;

const QString kTitle = QStringLiteral("اشتراک من");
const QString kSubtitle = QStringLiteral(
    "اشتراک\u200cهای فعالتان را از اینجا باز کنید، وضعیتشان را ببینید و پیش از پایان تمدید کنید.");
const QString kGiftTitle = QStringLiteral("یک هدیه دارید");
const QString kGiftPill = QStringLiteral("دیدن و فعال\u200cسازی");
const QString kInviteTitle = QStringLiteral("به یک سازمان دعوت شده\u200cاید");
const QString kInvitePill = QStringLiteral("دیدن دعوت");
const QString kHint = QStringLiteral(
    "اگر سرعت پایین بود، اینترنت خود را تغییر دهید (وای\u200cفای / دیتای موبایل یا اپراتور دیگر)");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در دریافت اشتراک\u200cها");

// Subscriptions with equal keys are numbered together. The bar keeps the two parts apart, so id
// "a" with plan "bc" differs from id "ab" with plan "c". A missing plan name counts as an empty
// one.
QString groupKey(const Subscription &subscription)
{
    return subscription.product.id + QLatin1Char('|') + subscription.planName.value_or(QString());
}

// Calling an empty std::function throws, so a link that was not set makes the tap do nothing.
void callIfSet(const std::function<void()> &action)
{
    if (action)
        action();
}

} // namespace

// Numbers are given before sorting, so they follow the server's order and not the place on the
// page. Three kept subscriptions of one plan, fetched as waiting with 5 days, active with 20 and
// active with 3, get 1, 2 and 3 and are then shown as 3, 2, 1.
QList<ShownSubscription> arrangeSubscriptions(const QList<Subscription> &fetched)
{
    QList<ShownSubscription> kept;
    for (const Subscription &subscription : fetched) {
        if (subscription.isActive || subscription.isWaiting() || SubscriptionCard::isPaused(subscription))
            kept.append({subscription, std::nullopt});
    }

    // Sizes are counted in a pass of their own, because the first of a group can be given its 1
    // only once it is known that another follows.
    QHash<QString, int> groupSizes;
    for (const ShownSubscription &shown : std::as_const(kept))
        ++groupSizes[groupKey(shown.subscription)];
    QHash<QString, int> numbered;
    // A missing key starts at 0 in the hash, so the first of a group gets 1.
    for (ShownSubscription &shown : kept) {
        const QString key = groupKey(shown.subscription);
        if (groupSizes.value(key) >= 2)
            shown.number = ++numbered[key];
    }

    // Active differs from inactive before days count at all: an active one with 300 days left
    // still comes before a paused one with 2.
    std::stable_sort(kept.begin(), kept.end(), [](const ShownSubscription &a, const ShownSubscription &b) {
        if (a.subscription.isActive != b.subscription.isActive)
            return a.subscription.isActive;
        return a.subscription.daysRemaining < b.subscription.daysRemaining;
    });
    return kept;
}

MySubscriptionsPage::MySubscriptionsPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, Links links,
                                         QWidget *parent, CheckoutFlow::Sleep sleep)
    : QWidget(parent)
    , m_service(api)
    , m_tick(tick)
    , m_inbox(inbox)
    , m_links(std::move(links))
    , m_checkout(new CheckoutFlow(api, this, std::move(sleep)))
    , m_stack(new QStackedLayout(this))
    , m_body(new PageBody(PageBody::kWide))
{
    // The order matters: refreshLook picks index 0 for the loading look and index 1 for the body.
    m_stack->addWidget(makeLoadingLook());
    m_stack->addWidget(m_body);

    m_body->addChild(new PageHeader(kTitle, kSubtitle));

    m_giftBanner = new BrandBanner(Icon::cardGiftcard, kGiftTitle, kGiftPill,
                                   [this] { callIfSet(m_links.onOpenGifts); });
    m_giftBanner->setObjectName(QStringLiteral("giftBanner"));
    // Each gap is a widget beside its banner, so that it can be hidden with it and leave no empty
    // space.
    m_giftGap = makeBlockGap(st::bannerGap);
    m_inviteBanner = new BrandBanner(Icon::business, kInviteTitle, kInvitePill,
                                     [this] { callIfSet(m_links.onOpenOrganisation); });
    m_inviteBanner->setObjectName(QStringLiteral("inviteBanner"));
    m_inviteGap = makeBlockGap(st::bannerGap);
    m_body->addChild(m_giftBanner);
    m_body->addChild(m_giftGap);
    m_body->addChild(m_inviteBanner);
    m_body->addChild(m_inviteGap);

    // In the page's column itself, not in a widget of its own, which would cut
    // the cards' shadows off below the last row.
    m_grid = new ResponsiveGrid(st::minTileWidth, st::tileGap);
    m_body->column()->addLayout(m_grid);
    m_buyCard = new BuySubscriptionCard([this] { callIfSet(m_links.onOpenProducts); });
    m_buyCard->setObjectName(QStringLiteral("buySubscriptionCard"));
    m_grid->addWidget(m_buyCard);

    m_hint = new QWidget;
    m_hint->setObjectName(QStringLiteral("speedHint"));
    auto *hintColumn = new QVBoxLayout(m_hint);
    hintColumn->setContentsMargins(0, st::hintGap, 0, 0);
    KitLabel *hint = makeKitLabel(kHint, st::hint, m_hint, &AppPalette::textFaint);
    hint->setLineHeight(st::hintLineHeight);
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hintColumn->addWidget(hint);
    m_body->addChild(m_hint);

    m_errorState = new ErrorState(QString(), [this] { startLoad(false); });
    m_body->addChild(m_errorState);

    connect(&m_inbox, &InboxCounts::changed, this, &MySubscriptionsPage::refreshBanners);
    connect(&m_tick, &RefreshTick::changed, this, [this] { startLoad(true); });
    connectPageRefresh(this, m_body, [this] { startLoad(false); });

    // These come last, since refreshLook and a load touch the widgets made above.
    refreshLook();
    startLoad(false);
}

MySubscriptionsPage::~MySubscriptionsPage() = default;

void MySubscriptionsPage::startLoad(bool silent)
{
    startDetached(loadSubscriptions(silent), lcSubscriptions, "loading the subscriptions");
}

// Loads may overlap, and each one is known by its number. A load that is not silent clears the old
// error and shows the spinner at once; a silent one leaves the look alone until it has a list. Any
// failure of the fetch becomes text here instead of leaving the coroutine.
QCoro::Task<> MySubscriptionsPage::loadSubscriptions(bool silent)
{
    // The page can be destroyed while the answer is awaited; after that no member may be touched.
    QPointer self(this);
    const int load = ++m_loadsStarted;
    if (!silent) {
        m_loading = true;
        m_error.reset();
        refreshLook();
    }
    std::optional<QList<Subscription>> fetched;
    QString failure;
    try {
        fetched = co_await m_service.fetchMySubscriptions();
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    // self is tested first because m_loadShown is itself a member. If load 2 answers before load
    // 1, m_loadShown is 2 and load 1 is dropped when it arrives.
    if (!self || load < m_loadShown)
        co_return;
    // Leaves before m_loadShown is raised, so a failed silent load 2 does not keep the slower load
    // 1 from being shown.
    if (!fetched && silent)
        co_return;
    m_loadShown = load;
    // A silent load that succeeds also ends the loading look of another load still on its way.
    m_loading = false;
    if (fetched) {
        m_error.reset();
        showList(arrangeSubscriptions(*fetched));
    } else {
        m_error = failure;
    }
    refreshLook();
}

// Each way of not opening ends here: without a workspace or during the proxy's setup the user is
// told, while a missing opener is only logged.
void MySubscriptionsPage::openSubscription(const Subscription &subscription)
{
    if (!subscription.workspace) {
        m_checkout->showInfo(kNoWorkspaceText);
        return;
    }
    if (!m_links.openService) {
        qCWarning(lcSubscriptions) << "no service opener is set";
        return;
    }
    if (!m_links.openService(subscription, *subscription.workspace))
        m_checkout->showInfo(kProxyBusyText);
}

SubscriptionCard *MySubscriptionsPage::makeCard()
{
    auto *card = new SubscriptionCard;
    // The subscription is read from the card at the click, not captured, because showList may give
    // the same card newer data.
    connect(card, &SubscriptionCard::openRequested, this, [this, card] { openSubscription(card->subscription()); });
    connect(card, &SubscriptionCard::renewRequested, this, [this, card] {
        startDetached(m_checkout->renewSubscription(card->subscription()), lcSubscriptions,
                      "renewing a subscription");
    });
    return card;
}

// Keeps m_cards and the list parallel: the same length, with the same subscription at each index.
// When the ids and their order are unchanged the cards stay and just take new data; otherwise they
// are all rebuilt.
void MySubscriptionsPage::showList(QList<ShownSubscription> list)
{
    const bool sameCards = std::equal(m_cards.cbegin(), m_cards.cend(), list.cbegin(), list.cend(),
                                      [](const SubscriptionCard *card, const ShownSubscription &shown) {
                                          return card->subscription().id == shown.subscription.id;
                                      });
    if (!sameCards) {
        // New cards in the new order rather than old ones moved: the Tab
        // order follows the order in which widgets were made.
        for (SubscriptionCard *card : std::as_const(m_cards)) {
            m_grid->removeWidget(card);
            // deleteLater waits for the event loop, so the card is hidden now rather than left
            // standing outside the grid. Deleting it at once could destroy a card whose own signal
            // is still being handled.
            card->hide();
            card->deleteLater();
        }
        m_cards.clear();
        // Taken out and added again after the new cards, so the buy tile stays last.
        m_grid->removeWidget(m_buyCard);
        for (qsizetype i = 0; i < list.size(); ++i) {
            SubscriptionCard *card = makeCard();
            m_grid->addWidget(card);
            m_cards << card;
        }
        m_grid->addWidget(m_buyCard);
    }
    for (qsizetype i = 0; i < list.size(); ++i)
        m_cards[i]->setSubscription(list[i].subscription, list[i].number);
    m_buyCard->setHasSubscriptions(!list.isEmpty());
    // Moved last, as the lines above still read the list; refreshLook needs the new value for the
    // hint.
    m_subscriptions = std::move(list);
}

// Runs on every inbox change and from refreshLook. Counts that arrive during the loading look or
// an error stay hidden until a list is shown; a silent reload leaves m_loading alone, so it does
// not take the banners away.
void MySubscriptionsPage::refreshBanners()
{
    const bool listShown = !m_loading && !m_error;
    const InboxCountsValue counts = m_inbox.value();
    const bool gifts = listShown && counts.gifts > 0;
    const bool invites = listShown && counts.invites > 0;
    m_giftBanner->setVisible(gifts);
    m_giftGap->setVisible(gifts);
    m_inviteBanner->setVisible(invites);
    m_inviteGap->setVisible(invites);
}

// Safe to repeat, as it only derives the look from the state. A failure hides the cards without
// dropping them, so they are still there for the next list to reuse.
void MySubscriptionsPage::refreshLook()
{
    const bool failed = !m_loading && m_error.has_value();
    m_body->setMaxWidth(failed ? PageBody::kNarrow : PageBody::kWide);
    if (failed)
        m_errorState->setMessage(shownLine(*m_error));
    m_errorState->setVisible(failed);
    for (SubscriptionCard *card : std::as_const(m_cards))
        card->setVisible(!failed);
    m_buyCard->setVisible(!failed);
    m_hint->setVisible(!failed && !m_subscriptions.isEmpty());
    refreshBanners();
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    // Emitted last, so a listener finds the state and the widgets in agreement.
    emit changed();
}

} // namespace tarovel
