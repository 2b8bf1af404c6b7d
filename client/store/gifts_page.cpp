/*
 * Runs the gifts page: it loads one overview from the service and derives offers, plans and
 * history from it. loadGifts stores the overview, showOverview rebuilds or updates the widgets,
 * and refreshLook then decides which sections are visible. Buying, cancelling and claiming are
 * detached coroutines that share m_busy, and setBusy withdraws the buttons' actions while a
 * request runs. Since the page can be destroyed during a wait, the coroutines hold a QPointer to
 * it and check it before touching members again.
 */
#include "gifts_page.h"

#include "checkout_flow.h"
#include "gift_form.h"
#include "gift_history_row.h"
#include "gift_plan_tile.h"
#include "gift_product_row.h"
#include "refresh_inbox_counts.h"

#include "client/core/api_error.h"
#include "client/core/failure_text.h"
#include "client/core/inbox_counts.h"
#include "client/core/open_external_url.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/ui/block_gap.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/lazy_column.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/section_header.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/two_column_layout.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedLayout>

#include <algorithm>
#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcGifts, "tarovel.store.gifts")

namespace tarovel {

namespace {

namespace st = tokens::gifts::page;
using namespace std::chrono_literals;

const QString kTitle = QStringLiteral("هدیه");
const QString kSubtitle =
    QStringLiteral("برای دوستتان اشتراک بخرید؛ با پیامک خبردار می\u200cشود و خودش فعالش می\u200cکند.");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در دریافت هدیه\u200cها");
const QString kGiveTitle = QStringLiteral("هدیه بده");
const QString kGiveSubtitle = QStringLiteral("سرویس را انتخاب کنید، شمارهٔ دوستتان را بنویسید و پرداخت کنید.");
const QString kNoPlansTitle = QStringLiteral("فعلاً اشتراکی برای هدیه دادن آماده نیست");
const QString kNoPlansMessage = QStringLiteral("به\u200cمحض باز شدن ظرفیت، همین\u200cجا نمایش داده می\u200cشود.");
const QString kHistoryTitle = QStringLiteral("سابقهٔ هدیه\u200cها");

const QString kSentYou = QStringLiteral(" برای شما هدیه فرستاده");
const QString kSeparator = QStringLiteral(" · ");
const QString kClaimDeadline = QStringLiteral("مهلت فعال\u200cسازی: ");
const QString kActivate = QStringLiteral("فعال\u200cسازی");
const QString kAddToCurrent = QStringLiteral("اضافه به اشتراک فعلی");

const QString kPhoneIncomplete = QStringLiteral("شمارهٔ موبایل گیرنده را کامل بنویسید.");
const QString kGiftOf = QStringLiteral("هدیهٔ ");
const QString kSent = QStringLiteral("هدیه فرستاده شد.");
const QString kReturnAfterPayment = QStringLiteral("پس از پرداخت به اپ برگردید.");
const QString kNoAnswer =
    QStringLiteral("پاسخ سرور نرسید. پیش از خریدِ دوباره، «سابقهٔ هدیه\u200cها» را همین پایین ببینید.");
const QString kBuyFailed = QStringLiteral("خرید هدیه ناموفق بود.");
const QString kPaidAndSent = QStringLiteral("پرداخت انجام شد و هدیه فرستاده شد.");

const QString kCancelTitle = QStringLiteral("لغو هدیه");
const QString kCancelMessage =
    QStringLiteral(" به کیف پول شما برمی\u200cگردد و گیرنده دیگر نمی\u200cتواند هدیه را فعال کند.");
const QString kCanceled = QStringLiteral("هدیه لغو شد و مبلغ به کیف پولتان برگشت.");
const QString kCancelFailed = QStringLiteral("لغو هدیه ناموفق بود.");

const QString kExtendTitle = QStringLiteral("اضافه به اشتراک فعلی");
const QString kClaimTitle = QStringLiteral("فعال\u200cسازی هدیه");
const QString kExtendTo = QStringLiteral(" به اشتراک ");
const QString kExtendEnd = QStringLiteral(" شما اضافه می\u200cشود.");
const QString kClaimFor = QStringLiteral(" برای ");
const QString kClaimEnd = QStringLiteral(" فعال می\u200cشود و زمانش از همین حالا شروع می\u200cشود.");
const QString kConfirm = QStringLiteral("تأیید");
const QString kClaimFailed = QStringLiteral("فعال\u200cسازی هدیه ناموفق بود.");

const QString kExtended = QStringLiteral("روزهای هدیه به اشتراکتان اضافه شد.");
const QString kQueued =
    QStringLiteral("هدیه ثبت شد. با آزاد شدن اولین جا فعال می\u200cشود و زمانش از همان لحظه شروع می\u200cشود.");
const QString kPreordered = QStringLiteral(
    "هدیه ثبت شد و بعد از آماده شدن اکانت تحویل می\u200cشود؛ زمانش از همان لحظه شروع می\u200cشود.");
const QString kActivated = QStringLiteral("هدیه فعال شد؛ از «اشتراک من» وارد شوید.");

constexpr qsizetype kMinPhoneDigits = 10;
// Together with the wait below this follows a payment for 40 × 5 s = 200 s, plus the time the
// reads take.
constexpr int kPollAttempts = 40;
constexpr std::chrono::milliseconds kPollWait = 5s;
// A return to the app this soon after a read does not read again.
constexpr qint64 kResumeReloadAfterMs = 20'000;

// The Tab stops inside the widget, the widget's own included, in chain order.
QList<QWidget *> tabStopsOf(QWidget *widget)
{
    // The do-while looks at the widget itself before moving on. The walk ends when the chain
    // leaves the widget's descendants or comes back round to it.
    QList<QWidget *> stops;
    QWidget *w = widget;
    do {
        if (w->focusPolicy() != Qt::NoFocus)
            stops << w;
        w = w->nextInFocusChain();
    } while (w != widget && widget->isAncestorOf(w));
    return stops;
}

// Moves the Tab stops of the widgets, in order, to just before the anchor's:
// the widgets are made after the ones below them on the page, and the chain
// follows the order in which widgets came into the window. Qt reorders only
// between widgets that take the focus.
void placeBeforeInFocusChain(const QList<QWidget *> &widgets, QWidget *anchor)
{
    QList<QWidget *> stops;
    for (QWidget *widget : widgets)
        stops << tabStopsOf(widget);
    // Searches backwards for the nearest focusable widget that is not itself being moved. If the
    // walk returns to the anchor without one, the order is left as it is.
    QWidget *after = nullptr;
    for (QWidget *w = anchor->previousInFocusChain(); w != anchor && !after; w = w->previousInFocusChain()) {
        if (w->focusPolicy() != Qt::NoFocus && !stops.contains(w))
            after = w;
    }
    if (!after)
        return;
    for (QWidget *stop : std::as_const(stops)) {
        // Each stop is linked behind the previous one, so the given order is preserved: after,
        // first, second and so on.
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
}

template <typename Widget, typename Item, typename SameItem>
bool sameItems(const QList<Widget *> &widgets, const QList<Item> &items, SameItem same)
{
    // The form of std::equal with both end iterators also compares lengths, so a list that grew or
    // shrank counts as different.
    return std::equal(widgets.cbegin(), widgets.cend(), items.cbegin(), items.cend(), same);
}

// A message as one paragraph with its own line breaks: labels break lines at
// the line separator only.
QString withLineBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// The snack bar's text after a claim, by the state the panel answered.
QString claimSnackText(const QString &state)
{
    if (state == QLatin1String("extended"))
        return kExtended;
    if (state == QLatin1String("queued"))
        return kQueued;
    if (state == QLatin1String("preorder"))
        return kPreordered;
    // The fallback for a state that is none of the three above.
    return kActivated;
}

} // namespace

GiftsPage::GiftsPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, AppLifecycle &lifecycle, Timers &timers,
                     QWidget *parent)
    : SectionPage(kTitle, new QWidget, parent)
    , m_service(api)
    , m_api(api)
    , m_tick(tick)
    , m_inbox(inbox)
    , m_timers(timers)
    , m_checkout(new CheckoutFlow(api, this, [&timers](std::chrono::milliseconds wait) { return timers.sleep(wait); }))
    , m_stack(new QStackedLayout(child()))
    , m_body(new PageBody(PageBody::kWide))
{
    // The order matters: refreshLook switches by index, 0 for the loading look and 1 for the body.
    m_stack->addWidget(makeLoadingLook());
    m_stack->addWidget(m_body);

    m_body->addChild(new PageHeader(kTitle, kSubtitle));
    // Retrying is not silent, so the error gives way to the loading look.
    m_errorState = new ErrorState(QString(), [this] { startLoad(false); });
    m_errorState->setObjectName(QStringLiteral("giftsError"));
    m_body->addChild(m_errorState);

    // Grids and columns go in the page's column itself, not in widgets of
    // their own, which would cut the cards' shadows off.
    m_offerGrid = new ResponsiveGrid(st::minOfferWidth, st::offerGap);
    m_body->column()->addLayout(m_offerGrid);
    m_offerGap = makeBlockGap(st::sectionGap);
    m_body->addChild(m_offerGap);

    m_giveHeader = new SectionHeader(kGiveTitle, kGiveSubtitle);
    m_giveHeader->setObjectName(QStringLiteral("giveHeader"));
    m_body->addChild(m_giveHeader);
    m_giveColumns = new TwoColumnLayout(nullptr, st::columnsBreakpoint);
    m_body->column()->addLayout(m_giveColumns);
    m_form = new GiftForm;
    m_form->setObjectName(QStringLiteral("giftForm"));
    m_giveColumns->addEndWidget(m_form);
    connect(m_form, &GiftForm::payRequested, this,
            [this] { startDetached(sendGift(), lcGifts, "sending a gift"); });
    m_noPlans = new EmptyState(Icon::cardGiftcard, kNoPlansTitle, kNoPlansMessage);
    m_noPlans->setObjectName(QStringLiteral("noGiftPlans"));
    m_body->addChild(m_noPlans);

    m_historyGap = makeBlockGap(st::sectionGap);
    m_body->addChild(m_historyGap);
    m_historyHeader = new SectionHeader(kHistoryTitle);
    m_historyHeader->setObjectName(QStringLiteral("historyHeader"));
    m_body->addChild(m_historyHeader);
    // Rows are built on request from m_historyEntries, so that list must already match the count
    // given to reset. The same applyHistoryRow serves new rows and updates of existing ones.
    m_history = new LazyColumn([this](int index) -> QWidget * {
        auto *row = new GiftHistoryRow;
        applyHistoryRow(row, index);
        return row;
    });
    m_history->setObjectName(QStringLiteral("giftHistory"));
    m_history->setRowGap(st::historyRowGap);
    m_body->addChild(m_history);

    // One handler for both: a purchase elsewhere and a gift that arrived.
    connect(&m_tick, &RefreshTick::changed, this, &GiftsPage::reloadSilently);
    connect(&m_inbox, &InboxCounts::changed, this, &GiftsPage::reloadSilently);
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &GiftsPage::onAppResumed);
    // With an overview on screen and no error the refresh stays silent; otherwise it goes through
    // the loading look.
    connectPageRefresh(this, m_body, [this] { startLoad(m_overview && !m_loadError); });

    refreshLook();
    startLoad(false);
}

GiftsPage::~GiftsPage() = default;

const GiftPlan *GiftsPage::selectedPlan() const
{
    // No selection and no overview both give null. The result belongs to the current overview, so
    // it must not be kept across a wait.
    if (!m_overview || !m_selectedPlanId)
        return nullptr;
    return m_overview->plan(*m_selectedPlanId);
}

QLineEdit *GiftsPage::phoneField() const
{
    return m_form->phoneField();
}

QLineEdit *GiftsPage::nameField() const
{
    return m_form->nameField();
}

GiftHistoryRow *GiftsPage::historyRow(int index) const
{
    // Null when the column has no widget for this index; callers test for that.
    return qobject_cast<GiftHistoryRow *>(m_history->row(index));
}

void GiftsPage::startLoad(bool silent)
{
    startDetached(loadGifts(silent), lcGifts, "loading the gifts");
}

void GiftsPage::reloadSilently()
{
    startLoad(true);
}

QCoro::Task<> GiftsPage::loadGifts(bool silent)
{
    // The guard for the wait below: the page may be gone when the answer arrives, so self is
    // tested before a member is used.
    QPointer self(this);
    if (!silent) {
        // A loud load drops the old error and shows the loading look at once; a silent one changes
        // nothing until it succeeds.
        m_loading = true;
        m_loadError.reset();
        refreshLook();
    }
    std::optional<GiftsOverview> fetched;
    QString failure;
    try {
        fetched = co_await m_service.fetchGifts();
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    if (!self)
        co_return;
    if (!fetched) {
        // A silent load keeps what is shown.
        if (!silent) {
            m_loadError = failure;
            m_loading = false;
            refreshLook();
        }
        co_return;
    }
    // Set on success alone, so a failed read does not hold back the reload on returning to the
    // app.
    m_lastLoadedAt = m_timers.now();
    // Only the first overview fills the name: later ones leave what the user made of it.
    if (!m_overview && m_form->nameField()->text().isEmpty())
        m_form->nameField()->setText(fetched->myName);
    // Stored after the name check above, which relies on m_overview still being empty on the first
    // load.
    m_overview = std::move(fetched);
    m_loading = false;
    // A silent load that succeeds also ends an error left by an earlier one.
    m_loadError.reset();
    // The user's choice survives a reload while its plan is still offered. Otherwise the first
    // plan takes over, or none when the list is empty.
    if (!m_selectedPlanId || !m_overview->plan(*m_selectedPlanId)) {
        if (m_overview->plans.isEmpty())
            m_selectedPlanId.reset();
        else
            m_selectedPlanId = m_overview->plans.first().id;
    }
    // The widgets and history entries must be in place first, because refreshLook decides
    // visibility from them.
    showOverview();
    refreshLook();
}

void GiftsPage::showOverview()
{
    showOffers();
    showPlans();
    showHistory();
}

OfferCard::Content GiftsPage::offerContent(const Gift &gift)
{
    OfferCard::Content content;
    content.icon = Icon::cardGiftcard;
    // The name is isolated so that a Latin name does not disturb the order of the Persian words
    // after it.
    content.eyebrow = isolatedName(shownLine(gift.fromName)) + kSentYou;
    content.title = isolatedName(shownLine(gift.productName)) + kSeparator + formatDays(gift.durationDays);
    // Quote, footnote and second button are filled in only when the gift has something for them;
    // otherwise their fields keep their defaults.
    if (gift.message && !gift.message->isEmpty())
        content.quote = QStringLiteral("«") + withLineBreaks(shownBody(*gift.message)) + QStringLiteral("»");
    if (gift.claimBy)
        content.footnote = kClaimDeadline + formatJalaliDate(*gift.claimBy);
    content.primaryLabel = kActivate;
    if (gift.canExtend)
        content.secondaryLabel = kAddToCurrent;
    // While a request runs the content has labels but no actions; setBusy sends it again once the
    // state changes. The lambdas copy the gift, so a reload cannot change what a press refers to.
    if (!m_busy) {
        // The page owns the card, so the page is there when its buttons are.
        content.primaryAction = [this, gift] {
            startDetached(confirmClaimGift(gift, false), lcGifts, "claiming a gift");
        };
        if (gift.canExtend)
            content.secondaryAction = [this, gift] {
                startDetached(confirmClaimGift(gift, true), lcGifts, "claiming a gift");
            };
    }
    return content;
}

void GiftsPage::showOffers()
{
    // Received gifts that are no longer waiting are left out here; the claimed ones go to the
    // history.
    QList<Gift> waiting;
    for (const Gift &gift : std::as_const(m_overview->received)) {
        if (gift.isWaiting())
            waiting << gift;
    }
    // Cards are kept while the ids and their order are unchanged, so a silent reload does not
    // rebuild them or take the focus away.
    const bool sameCards = sameItems(m_offerCards, waiting, [](const OfferCard *card, const Gift &gift) {
        return card->property("giftId").toString() == gift.id;
    });
    if (!sameCards) {
        for (OfferCard *card : std::as_const(m_offerCards)) {
            m_offerGrid->removeWidget(card);
            // Hidden at once but deleted from the event loop, so an old card neither lingers on
            // screen nor disappears under a handler still running.
            card->hide();
            card->deleteLater();
        }
        m_offerCards.clear();
        for (qsizetype i = 0; i < waiting.size(); ++i) {
            auto *card = new OfferCard;
            card->setObjectName(QStringLiteral("giftOffer"));
            m_offerGrid->addWidget(card);
            m_offerCards << card;
        }
        // New cards were created after the widgets below them, so their Tab stops are moved ahead
        // of the give section.
        placeBeforeInFocusChain({m_offerCards.cbegin(), m_offerCards.cend()}, m_giveHeader);
    }
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        // Runs for kept cards too: the id may be the same while the deadline, message or canExtend
        // differ.
        m_offerCards[i]->setProperty("giftId", waiting[i].id);
        m_offerCards[i]->setContent(offerContent(waiting[i]));
    }
    // Stored last and in card order, because setBusy pairs cards and gifts by index.
    m_waitingGifts = std::move(waiting);
}

void GiftsPage::showPlans()
{
    const QList<GiftPlan> &plans = m_overview->plans;
    // Same approach as for the offers, except that a tile already holds its plan and needs no
    // extra id property.
    const bool sameTiles = sameItems(m_planTiles, plans, [](const GiftPlanTile *tile, const GiftPlan &plan) {
        return tile->plan().id == plan.id;
    });
    if (!sameTiles) {
        for (GiftPlanTile *tile : std::as_const(m_planTiles)) {
            m_giveColumns->removeWidget(tile);
            tile->hide();
            tile->deleteLater();
        }
        m_planTiles.clear();
        for (const GiftPlan &plan : plans) {
            auto *tile = new GiftPlanTile;
            tile->setObjectName(QStringLiteral("giftPlan"));
            // The id is captured instead of the plan, which belongs to an overview the next load
            // replaces.
            const QString id = plan.id;
            tile->setAction([this, id] { selectPlan(id); });
            m_giveColumns->addStartWidget(tile);
            m_planTiles << tile;
        }
        placeBeforeInFocusChain({m_planTiles.cbegin(), m_planTiles.cend()}, m_form);
    }
    // Both lists have the same length by now, whether the tiles were kept or rebuilt. Prices and
    // other details are renewed either way.
    for (qsizetype i = 0; i < plans.size(); ++i)
        m_planTiles[i]->setPlan(plans[i]);
    // Rebuilt tiles start unselected, and the form needs the plan from the new overview.
    refreshSelection();
}

void GiftsPage::selectPlan(const QString &planId)
{
    // An id that the current overview does not contain is ignored, leaving the present choice
    // alone.
    if (!m_overview || !m_overview->plan(planId))
        return;
    m_selectedPlanId = planId;
    refreshSelection();
}

void GiftsPage::refreshSelection()
{
    // Goes over the full set of tiles so that the previously chosen one is cleared as well.
    for (GiftPlanTile *tile : std::as_const(m_planTiles))
        tile->setSelected(m_selectedPlanId && tile->plan().id == *m_selectedPlanId);
    m_form->setPlan(selectedPlan());
    emit changed();
}

void GiftsPage::showHistory()
{
    // Sent gifts come first, then received ones that were claimed. Received gifts still waiting
    // appear as offers instead.
    QList<HistoryEntry> entries;
    for (const Gift &gift : std::as_const(m_overview->sent))
        entries.append({gift, true});
    for (const Gift &gift : std::as_const(m_overview->received)) {
        if (gift.isClaimed())
            entries.append({gift, false});
    }
    // Direction is part of the comparison, so a sent and a received entry with the same gift id
    // are not taken for each other.
    const bool sameRows = std::equal(m_historyEntries.cbegin(), m_historyEntries.cend(), entries.cbegin(),
                                     entries.cend(), [](const HistoryEntry &a, const HistoryEntry &b) {
                                         return a.sent == b.sent && a.gift.id == b.gift.id;
                                     });
    // Replaced after the comparison, which needs the old list, and before reset, whose rows read
    // the new one.
    m_historyEntries = std::move(entries);
    if (!sameRows) {
        m_history->reset(int(m_historyEntries.size()));
        return;
    }
    // With the same entries the existing rows are updated in place; indexes without a row are
    // skipped and get current data when their row is made.
    for (int i = 0; i < m_history->count(); ++i) {
        if (GiftHistoryRow *row = historyRow(i))
            applyHistoryRow(row, i);
    }
}

void GiftsPage::applyHistoryRow(GiftHistoryRow *row, int index)
{
    // The index must lie within m_historyEntries, which holds because the column's count is set
    // from that list.
    const HistoryEntry &entry = m_historyEntries[index];
    row->setGift(entry.gift, entry.sent);
    if (!row->offersCancel())
        return;
    if (m_busy) {
        // Withdraws the action of a visible cancel button until setBusy(false) applies the row
        // again.
        row->setCancelAction({});
        return;
    }
    // The gift is copied into the action, so it stays valid when the entries are replaced.
    row->setCancelAction([this, gift = entry.gift] {
        startDetached(confirmCancelGift(gift), lcGifts, "cancelling a gift");
    });
}

void GiftsPage::refreshLook()
{
    // Loading, failed and content exclude one another. Having no overview counts as failed, so
    // content implies that m_overview is set and the dereferences below are valid.
    const bool failed = !m_loading && (m_loadError || !m_overview);
    const bool content = !m_loading && !failed;
    m_body->setMaxWidth(failed ? PageBody::kNarrow : PageBody::kWide);
    if (failed)
        m_errorState->setMessage(shownLine(m_loadError.value_or(kLoadFailed)));
    m_errorState->setVisible(failed);

    const bool offers = content && !m_offerCards.isEmpty();
    for (OfferCard *card : std::as_const(m_offerCards))
        card->setVisible(offers);
    m_offerGap->setVisible(offers);

    const bool plans = content && !m_overview->plans.isEmpty();
    m_giveHeader->setVisible(plans);
    for (GiftPlanTile *tile : std::as_const(m_planTiles))
        tile->setVisible(plans);
    m_form->setVisible(plans);
    // The empty notice stands in for the form only once an overview has arrived, not during
    // loading or after an error.
    m_noPlans->setVisible(content && !plans);

    const bool history = content && !m_historyEntries.isEmpty();
    m_historyGap->setVisible(history);
    m_historyHeader->setVisible(history);
    m_history->setVisible(history);

    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    emit changed();
}

void GiftsPage::setBusy(bool busy)
{
    m_busy = busy;
    // The form, offers and history are locked together, so a purchase, a claim and a cancellation
    // cannot be started side by side from their buttons.
    m_form->setBusy(busy);
    for (qsizetype i = 0; i < m_offerCards.size() && i < m_waitingGifts.size(); ++i)
        m_offerCards[i]->setContent(offerContent(m_waitingGifts[i]));
    for (int i = 0; i < m_history->count(); ++i) {
        if (GiftHistoryRow *row = historyRow(i))
            applyHistoryRow(row, i);
    }
    emit changed();
}

void GiftsPage::setFormError(std::optional<QString> error)
{
    m_formError = std::move(error);
    m_form->setError(m_formError);
    emit changed();
}

QCoro::Task<> GiftsPage::sendGift()
{
    const GiftPlan *selected = selectedPlan();
    if (!selected || m_busy)
        co_return;
    // A copy: a reload may replace the overview while the sheet is open.
    const GiftPlan plan = *selected;
    // Checked before the payment sheet opens: nine digits, for example, stop here with an error in
    // the form and nothing is sent.
    if (countPhoneDigits(m_form->phoneField()->text()) < kMinPhoneDigits) {
        setFormError(kPhoneIncomplete);
        co_return;
    }
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    setFormError(std::nullopt);

    QPointer self(this);
    // The overview's balance, not a fresh read of the wallet.
    const qint64 balance = m_overview ? m_overview->wallet : 0;
    // Without at least 1 in the wallet there is nothing to choose between, so the sheet is skipped
    // and the gateway is used.
    PayMethod method = PayMethod::gateway;
    if (balance >= 1) {
        const QString title = kGiftOf + plan.productName;
        const std::optional<PayMethod> chosen = co_await m_checkout->showPayMethodSheet(plan.price, balance, title);
        // Closing the sheet without a choice ends the purchase before anything is sent or locked.
        if (!self || !chosen)
            co_return;
        method = *chosen;
    }
    // Tested again because the page is not marked busy while the sheet is open, so another action
    // may have started meanwhile.
    if (!self || m_busy)
        co_return;
    setBusy(true);

    // Held apart from the page: the money moves even when the page goes meanwhile.
    RefreshTick &tick = m_tick;
    const bool byWallet = method == PayMethod::wallet;
    // Sent as typed: the panel reads the digits of any script.
    const QString phone = m_form->phoneField()->text().trimmed();
    const QString fromName = m_form->nameField()->text().trimmed();
    const QString message = m_form->message().trimmed();
    const QString methodName = byWallet ? GiftsService::walletMethod : GiftsService::gatewayMethod;
    try {
        const GiftPurchase purchase =
            co_await m_service.buyGift(plan.id, phone, fromName, message, methodName, plan.price);
        // A blank address is none, as for every purchase.
        const bool toGateway = purchase.paymentUrl && !purchase.paymentUrl->trimmed().isEmpty();
        // Three outcomes follow: a wallet purchase without an address is finished, a gateway
        // purchase without one has failed, and an address sends the user off to pay.
        if (!toGateway && byWallet) {
            tick.bump();
            if (self) {
                m_form->clearPhoneAndMessage();
                showSnackText(this, kSent);
            }
        } else if (!toGateway) {
            // A gateway purchase with nowhere to pay has not gone through.
            if (self) {
                setFormError(kBuyFailed);
                startLoad(true);
            }
        } else if (self) {
            // Copied out to keep the address independent of the purchase object during the wait.
            const QString address = *purchase.paymentUrl;
            co_await openExternalUrl(address);
            // Opening the address was another wait, so the page is checked once more.
            if (self) {
                showSnackText(this, kReturnAfterPayment);
                // Without an id any sent gift that has none would look paid.
                if (!purchase.giftId.isEmpty())
                    startDetached(pollGiftPayment(purchase.giftId, phone), lcGifts, "following a gift payment");
            }
        }
    } catch (const ApiError &e) {
        // For a wallet purchase, a missing status or one of 500 and above leaves the outcome
        // unknown. A 400 is a plain refusal and takes the branch below, as does a gateway purchase
        // with any status.
        if (byWallet && (!e.statusCode() || *e.statusCode() >= 500)) {
            // No answer: the wallet may have paid, so the money pages read
            // again and the user looks at the history before buying twice.
            tick.bump();
            if (self)
                m_checkout->showInfo(kNoAnswer);
        } else if (self) {
            // The message goes into the form, and the silent reload brings plans and balance up to
            // date in case they caused the refusal.
            setFormError(e.message());
            startLoad(true);
        }
    } catch (const std::exception &e) {
        qCDebug(lcGifts) << "gift purchase failed:" << e.what();
        if (self)
            setFormError(kBuyFailed);
    } catch (...) {
        if (self)
            setFormError(kBuyFailed);
    }
    // Reached after success and after each handled failure, so the page does not stay locked.
    if (self)
        setBusy(false);
}

// Both strings are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> GiftsPage::pollGiftPayment(QString giftId, QString phone)
{
    if (giftId.isEmpty())
        co_return;
    QPointer self(this);
    // A newer poll raises the member counter, and the older one notices the difference after its
    // next sleep and stops. At most one poll therefore goes on reporting.
    const int generation = ++m_pollGeneration;
    Timers &timers = m_timers;
    for (int attempt = 0; attempt < kPollAttempts; ++attempt) {
        co_await timers.sleep(kPollWait);
        if (!self || m_pollGeneration != generation)
            co_return;
        // Awaited so the overview can be examined right after. A failed silent load leaves the old
        // overview, and the next attempt simply tries again.
        co_await loadGifts(true);
        if (!self)
            co_return;
        // The gift's appearance among the sent ones is taken as the sign that the payment went
        // through. If it does not appear within the attempts, polling ends without a message.
        const bool arrived = m_overview && std::any_of(m_overview->sent.cbegin(), m_overview->sent.cend(),
                                                       [&giftId](const Gift &gift) { return gift.id == giftId; });
        if (!arrived)
            continue;
        // The user may have started on the next gift meanwhile.
        if (m_form->phoneField()->text().trimmed() == phone)
            m_form->clearPhoneAndMessage();
        showSnackText(this, kPaidAndSent);
        co_return;
    }
}

// The gift is passed by value, so it outlasts the row and the overview it came from.
QCoro::Task<> GiftsPage::confirmCancelGift(Gift gift)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    const QString message = formatToman(gift.amount) + kCancelMessage;
    const bool confirmed = co_await confirmAction(this, kCancelTitle, message, kCancelTitle, true);
    if (!confirmed || !self)
        co_return;
    setBusy(true);
    // Taken as a reference before the wait, because m_tick cannot be reached through a page that
    // has been destroyed.
    RefreshTick &tick = m_tick;
    // Keeping the exception lets one check of the page and one unlock serve both success and
    // failure.
    std::exception_ptr failure;
    try {
        const QString giftId = gift.id;
        co_await m_service.cancelGift(giftId);
        // Comes before the check of self: the refund affects other pages even when this one is
        // gone.
        tick.bump();
        if (self)
            showSnackText(this, kCanceled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        tellActionFailure(failure, kCancelFailed);
    setBusy(false);
}

QCoro::Task<> GiftsPage::confirmClaimGift(Gift gift, bool extend)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    const QString product = isolatedName(shownLine(gift.productName));
    const QString days = formatDays(gift.durationDays);
    const QString title = extend ? kExtendTitle : kClaimTitle;
    // The word order differs: extending puts the days first and then the subscription they join,
    // while a fresh claim starts with the product.
    const QString message = extend ? days + kExtendTo + product + kExtendEnd : product + kClaimFor + days + kClaimEnd;
    const bool confirmed = co_await confirmAction(this, title, message, kConfirm, false);
    if (!confirmed || !self)
        co_return;
    setBusy(true);
    // These three outlive the page's own members for the steps after the wait, which run even if
    // the page has closed.
    RefreshTick &tick = m_tick;
    ApiClient &api = m_api;
    InboxCounts &inbox = m_inbox;
    std::exception_ptr failure;
    try {
        const QString giftId = gift.id;
        // The answered state selects the snack text, since a claim may take effect at once,
        // extend, queue or wait for an account.
        const QString state = co_await m_service.claimGift(giftId, extend);
        if (self)
            showSnackText(this, claimSnackText(state));
        tick.bump();
        // Detached so that the page is unlocked without waiting for the counts. A change in them
        // also reloads this page silently.
        startDetached(refreshInboxCounts(api, inbox), lcGifts, "refreshing the inbox counts");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        tellActionFailure(failure, kClaimFailed);
    setBusy(false);
}

void GiftsPage::tellActionFailure(const std::exception_ptr &failure, const QString &failedText)
{
    try {
        // Rethrown to sort the failure by type. An ApiError shows its own message; other failures
        // show the caller's text, and details of standard exceptions go to the log.
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        // A refusal may mean the overview is out of date.
        showSnackText(this, shownLine(e.message()));
        startLoad(true);
    } catch (const std::exception &e) {
        qCDebug(lcGifts) << "gift action failed:" << e.what();
        showSnackText(this, failedText);
    } catch (...) {
        showSnackText(this, failedText);
    }
}

void GiftsPage::onAppResumed(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // With the limit of 20 s, a read 12 s ago is recent enough and one 25 s ago is not. If no load
    // has succeeded yet, the page reads again regardless.
    if (m_lastLoadedAt && m_lastLoadedAt->msecsTo(m_timers.now()) <= kResumeReloadAfterMs)
        return;
    reloadSilently();
}

} // namespace tarovel
