/*
 * Loads the products, the user's subscriptions and the reviewed ids, and shows them as one card
 * per product id in two grids. loadProducts() gathers everything in locals, writes it to the
 * members in one go and calls redraw(), which picks the spinner, an error, an empty notice or the
 * grids from that state. Loads can overlap, so each takes a generation number and only the newest
 * may change the page. Cards are kept by id in m_cards and updated in place, and their actions
 * come back with an id to buy(), review() or reloadFully().
 */
#include "products_page.h"

#include "product_card.h"
#include "products_service.h"
#include "review_dialog.h"
#include "reviews_service.h"
#include "subscriptions_service.h"

#include "client/core/failure_text.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/section_header.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"

#include <QLoggingCategory>
#include <QStackedLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcProducts, "tarovel.store.products")

namespace tarovel {

namespace {

namespace st = tokens::store::productsPage;

const QString kTitle = QStringLiteral("محصولات");
const QString kSubtitle = QStringLiteral(
    "سرویس موردنظرتان را انتخاب کنید. از هر سرویس می\u200cتوانید چند اشتراک مستقل داشته باشید.");
const QString kLoadFailed = QStringLiteral("خطا در دریافت اطلاعات");
const QString kEmptyTitle = QStringLiteral("هنوز محصولی تعریف نشده");
const QString kEmptyMessage = QStringLiteral("به\u200cزودی اشتراک\u200cهای قابل خرید در این صفحه نمایش داده می\u200cشوند.");
const QString kSoonTitle = QStringLiteral("به\u200cزودی");
const QString kSoonSubtitle = QStringLiteral("این محصولات به\u200cزودی قابل خرید می\u200cشوند.");
const QString kReviewed = QStringLiteral("نظرت ثبت شد. ممنون!");

QWidget *makeSpinnerBlock()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("loadingBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, st::spinnerMargin, 0, st::spinnerMargin);
    column->addWidget(new LoadingSpinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    return block;
}

// Deleting a layout item doesn't delete the widget it holds, so the cards live on and can be added
// again. takeAt() returns null once the grid is empty, which ends the loop.
void clearGrid(ResponsiveGrid *grid)
{
    while (QLayoutItem *item = grid->takeAt(0))
        delete item;
}

} // namespace

// value() gives 0 for an unknown id without adding an entry, so a product with no subscriptions is
// simply not owned.
bool ProductOwnership::owns(const QString &productId) const
{
    return activeCount.value(productId) >= 1 || waitingSubscription.contains(productId);
}

// Sorts each subscription into active, waiting or neither; the last kind leaves no trace. Two
// active and one waiting subscription to a product give a count of 2 and one waiting entry.
ProductOwnership deriveOwnership(const QList<Product> &products, const QList<Subscription> &subscriptions)
{
    ProductOwnership owned;
    for (const Subscription &subscription : subscriptions) {
        const QString &productId = subscription.product.id;
        if (subscription.isActive) {
            owned.activeCount[productId] += 1;
            continue;
        }
        if (!subscription.isWaiting())
            continue;
        // Keeps the first one in the order of the list; later ones add only their tier ids.
        if (!owned.waitingSubscription.contains(productId))
            owned.waitingSubscription.insert(productId, subscription);
        // A waiting subscription without a plan id counts as waiting for the product's default
        // tier. If no default is found, no tier id is recorded, but the product still counts as
        // waiting.
        std::optional<QString> tierId = subscription.planId;
        if (!tierId) {
            for (const Product &product : products) {
                if (product.id != productId)
                    continue;
                const auto found = std::find_if(product.tiers.cbegin(), product.tiers.cend(),
                                                [](const ProductTier &tier) { return tier.isDefault; });
                if (found != product.tiers.cend()) {
                    tierId = found->id;
                    break;
                }
            }
        }
        if (tierId)
            owned.waitingTierIds[productId].insert(*tierId);
    }
    return owned;
}

ProductsPage::ProductsPage(ApiClient &api, std::function<void()> onOpenMySubscriptions, QWidget *parent)
    : ProductsPage(api, std::move(onOpenMySubscriptions), Options{}, parent)
{
}

// An empty clock in the options becomes currentInstant, and cardFor() hands that same clock to
// each new card.
ProductsPage::ProductsPage(ApiClient &api, std::function<void()> onOpenMySubscriptions, Options options,
                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_onOpenMySubscriptions(std::move(onOpenMySubscriptions))
    , m_clock(options.clock ? std::move(options.clock) : InstantClock(currentInstant))
    , m_checkout(new CheckoutFlow(api, this, std::move(options.sleep)))
    , m_stack(new QStackedLayout(this))
    , m_spinnerBlock(makeSpinnerBlock())
    , m_body(new PageBody(PageBody::kWide))
    , m_grids(new QWidget)
    , m_mainGrid(new ResponsiveGrid(st::minTileWidth, st::tileGap))
    , m_soonSection(new QWidget)
    , m_soonGrid(new ResponsiveGrid(st::minTileWidth, st::tileGap))
{
    setObjectName(QStringLiteral("productsPage"));
    m_stack->addWidget(m_spinnerBlock);
    m_stack->addWidget(m_body);
    m_body->addChild(new PageHeader(kTitle, kSubtitle));

    // The grids stay while the page loads, so the cards keep their countdowns.
    auto *grids = new QVBoxLayout(m_grids);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    auto *mainGrid = new QWidget;
    mainGrid->setObjectName(QStringLiteral("mainGrid"));
    mainGrid->setLayout(m_mainGrid);
    grids->addWidget(mainGrid);
    auto *soon = new QVBoxLayout(m_soonSection);
    m_soonSection->setObjectName(QStringLiteral("comingSoonSection"));
    soon->setContentsMargins(0, st::comingSoonGap, 0, 0);
    soon->setSpacing(0);
    soon->addWidget(new SectionHeader(kSoonTitle, kSoonSubtitle));
    auto *soonGrid = new QWidget;
    soonGrid->setObjectName(QStringLiteral("comingSoonGrid"));
    soonGrid->setLayout(m_soonGrid);
    soon->addWidget(soonGrid);
    grids->addWidget(m_soonSection);
    m_body->addChild(m_grids);

    // A refresh the user asks for brings up the spinner, while the tick below reloads silently and
    // leaves the page on show.
    connectPageRefresh(this, m_body, [this] { reloadFully(); });
    connect(&refreshTick(), &RefreshTick::changed, this,
            [this] { startDetached(loadProducts(true), lcProducts, "reloading the products"); });

    redraw();
    reloadFully();
}

ProductsPage::~ProductsPage() = default;

void ProductsPage::reloadFully()
{
    startDetached(loadProducts(false), lcProducts, "loading the products");
}

// A load that isn't silent shows the spinner and clears the last error at once; a silent one
// changes nothing until it has an answer.
QCoro::Task<> ProductsPage::loadProducts(bool silent)
{
    // The page can be destroyed while this coroutine is suspended, so after each wait self is
    // tested before a member is touched.
    QPointer self(this);
    // If load 5 is still waiting when load 6 starts, load 5 finds 6 in m_loadGeneration when it
    // resumes and returns without changing the page.
    const int generation = ++m_loadGeneration;
    if (!silent) {
        m_loading = true;
        m_error.reset();
        redraw();
    }
    // Taken while the page surely exists: the second service is made after a wait and before self
    // is tested, when reading m_api could reach into a destroyed page. The client itself has to
    // outlive the load.
    ApiClient &api = m_api;
    QList<Product> products;
    ProductOwnership owned;
    std::optional<QString> failure;
    try {
        ProductsService catalogue(api);
        products = co_await catalogue.fetchProducts();
        SubscriptionsService subscriptions(api);
        const QList<Subscription> mine = co_await subscriptions.fetchMySubscriptions();
        // Works on the locals alone, as nothing has yet shown that the page still exists.
        owned = deriveOwnership(products, mine);
    } catch (...) {
        // If either fetch fails the whole load fails, so products are not shown without knowing
        // what the user owns. The text is kept until the test below shows that this load still
        // counts.
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    // A newer load decides what the page shows.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    if (failure) {
        // A silent load keeps the page as it was, unless it took over from a
        // load that had the spinner up.
        if (silent && !m_loading)
            co_return;
        // A silent load has to clear this too when it overtook a visible one: the older load
        // returns early, and the spinner would otherwise stay up.
        m_loading = false;
        m_error = failure;
        redraw();
        co_return;
    }

    ReviewsService reviews(api);
    // This is one more wait, in which the page may go or a newer load may start, so the same test
    // follows it again.
    const QSet<QString> reviewed = co_await reviews.reviewedProductIdsOrEmpty();
    if (!self || generation != self->m_loadGeneration)
        co_return;
    // From here on there is no wait, so redraw() sees products, ownership and reviews from the
    // same load.
    m_products = products;
    m_ownership = owned;
    m_reviewedProductIds = reviewed;
    m_loading = false;
    m_error.reset();
    redraw();
}

// The product is taken by value and so lives in the coroutine, because a reload can replace
// m_products while the dialog is open.
QCoro::Task<> ProductsPage::openReviewDialog(Product product)
{
    QPointer self(this);
    // Named: g++ 12 destroys a temporary made inside a co_await expression twice.
    const std::function<void(const QString &)> onReviewed = [self](const QString &productId) {
        if (self)
            self->reviewed(productId);
    };
    co_await tarovel::openReviewDialog(this, m_api, product, onReviewed);
}

// Recording the id here makes the redraw take the star off the card without another load.
void ProductsPage::reviewed(const QString &productId)
{
    m_reviewedProductIds.insert(productId);
    redraw();
    showSnackText(this, kReviewed);
}

// Looks the product up by id at the time of the click, so the purchase starts from the latest
// loaded data. An id that is no longer in the list does nothing.
void ProductsPage::buy(const QString &productId)
{
    const auto found = std::find_if(m_products.cbegin(), m_products.cend(),
                                    [&productId](const Product &p) { return p.id == productId; });
    if (found == m_products.cend())
        return;
    // Below two tiers the set stays empty, in line with hasTiers() in the card.
    const QSet<QString> waitingTiers =
        found->tiers.size() >= 2 ? m_ownership.waitingTierIds.value(productId) : QSet<QString>();
    startDetached(m_checkout->buyProduct(*found, waitingTiers), lcProducts, "buying a product");
}

void ProductsPage::review(const QString &productId)
{
    const auto found = std::find_if(m_products.cbegin(), m_products.cend(),
                                    [&productId](const Product &p) { return p.id == productId; });
    if (found != m_products.cend())
        startDetached(openReviewDialog(*found), lcProducts, "opening the review dialog");
}

// Updates the card already kept for this id, so its countdown and its one-reload flag carry on,
// and makes a new one only when there is none.
ProductCard *ProductsPage::cardFor(const Product &product)
{
    const QString id = product.id;
    ProductCardInputs inputs;
    inputs.product = product;
    inputs.waiting = m_ownership.waitingSubscription.contains(id)
        ? std::optional<Subscription>(m_ownership.waitingSubscription.value(id))
        : std::nullopt;
    inputs.activeCount = m_ownership.activeCount.value(id);
    if (product.tiers.size() >= 2)
        inputs.waitingTierIds = m_ownership.waitingTierIds.value(id);
    // A waiting subscription is enough to be offered a review, as owns() counts both kinds.
    inputs.offersReview = m_ownership.owns(id) && !m_reviewedProductIds.contains(id);

    ProductCardActions actions;
    // Captures the id and not the product, which may be out of date by the time of the click.
    actions.onBuy = [this, id] { buy(id); };
    actions.onManage = [this] {
        if (m_onOpenMySubscriptions)
            m_onOpenMySubscriptions();
    };
    if (inputs.offersReview)
        actions.onReview = [this, id] { review(id); };
    actions.onReload = [this] { reloadFully(); };

    if (ProductCard *card = m_cards.value(id)) {
        card->update(std::move(inputs), std::move(actions));
        return card;
    }
    // Made without a parent; showGrid() gives it one by adding it to a grid.
    auto *card = new ProductCard(std::move(inputs), std::move(actions), m_clock);
    m_cards.insert(id, card);
    return card;
}

void ProductsPage::showGrid()
{
    // A coming-soon product goes to the lower grid only if the user doesn't own it. With an active
    // or waiting subscription its card stays in the main grid.
    QList<ProductCard *> main;
    QList<ProductCard *> soon;
    QSet<QString> shown;
    for (const Product &product : std::as_const(m_products)) {
        // One card per id: a repeated id shows once, where it first comes.
        if (shown.contains(product.id))
            continue;
        shown.insert(product.id);
        ProductCard *card = cardFor(product);
        (product.comingSoon && !m_ownership.owns(product.id) ? soon : main) << card;
    }
    // Removes the cards whose product has left the catalogue. erase() returns the next position,
    // so the iterator moves on by hand only when nothing was removed.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!shown.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Both grids are emptied before either is filled, because a card can move from one to the
    // other and the order can change.
    clearGrid(m_mainGrid);
    clearGrid(m_soonGrid);
    for (ProductCard *card : std::as_const(main)) {
        m_mainGrid->addWidget(card);
        card->show();
    }
    for (ProductCard *card : std::as_const(soon)) {
        m_soonGrid->addWidget(card);
        card->show();
    }
    m_soonSection->setVisible(!soon.isEmpty());
}

// Loading outranks an error, and an error outranks an empty list. Whichever way it goes, changed()
// is emitted last, when the stack already shows the right widget.
void ProductsPage::redraw()
{
    // The old notice goes first, so two never stand on the page together.
    if (m_notice) {
        m_body->discardChild(m_notice);
        m_notice = nullptr;
    }
    // Only the stack switches here; cards and grids stay as they are behind the spinner.
    if (m_loading) {
        m_stack->setCurrentWidget(m_spinnerBlock);
        emit changed();
        return;
    }
    // After an error m_products may still hold the last list, but its cards are dropped all the
    // same, and the next load that succeeds makes new ones.
    if (m_error || m_products.isEmpty())
        dropCards();
    if (m_error) {
        m_body->setMaxWidth(PageBody::kNarrow);
        m_notice = new ErrorState(shownLine(*m_error), [this] { reloadFully(); });
    } else if (m_products.isEmpty()) {
        m_body->setMaxWidth(PageBody::kNarrow);
        m_notice = new EmptyState(Icon::storefront, kEmptyTitle, kEmptyMessage);
    } else {
        m_body->setMaxWidth(PageBody::kWide);
        showGrid();
        // Undoes the hide() in dropCards() after an earlier error or empty list.
        m_grids->show();
    }
    if (m_notice) {
        m_body->addChild(m_notice);
        m_notice->show();
    }
    m_stack->setCurrentWidget(m_body);
    emit changed();
}

void ProductsPage::dropCards()
{
    // Their countdowns end with them: a page without the grid reloads only when asked.
    clearGrid(m_mainGrid);
    clearGrid(m_soonGrid);
    for (ProductCard *card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    // Forgets the cards at once, so cardFor() can't find and update one that is about to be
    // deleted.
    m_cards.clear();
    m_grids->hide();
}

// Reads the grid and not m_cards, so the cards come in the order shown.
QList<ProductCard *> ProductsPage::mainCards() const
{
    QList<ProductCard *> cards;
    for (int i = 0; i < m_mainGrid->count(); ++i)
        if (auto *card = qobject_cast<ProductCard *>(m_mainGrid->itemAt(i)->widget()))
            cards << card;
    return cards;
}

QList<ProductCard *> ProductsPage::comingSoonCards() const
{
    QList<ProductCard *> cards;
    // isHidden() tells whether the section itself was hidden, so the answer is right even while
    // the page isn't on screen, when isVisible() would be false.
    if (m_soonSection->isHidden())
        return cards;
    for (int i = 0; i < m_soonGrid->count(); ++i)
        if (auto *card = qobject_cast<ProductCard *>(m_soonGrid->itemAt(i)->widget()))
            cards << card;
    return cards;
}

} // namespace tarovel
