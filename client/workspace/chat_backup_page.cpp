/*
 * Derives which of eight looks the chat-backup section shows from a few optionals (entitlement,
 * selection, conversations, error) and rebuilds the page body to match. look() reads that state
 * and refreshLook() has to follow each change of it, or the widgets no longer agree. The page read
 * asks for the entitlement, then the subscriptions, and goes on to the list read once one is
 * selected; choosing a card starts the list read directly. Both reads are coroutines that can
 * outlive the page or be overtaken, so they check a guarded pointer and a load number before they
 * store an answer.
 */
#include "chat_backup_page.h"

#include "conversation_page.h"

#include "client/core/failure_text.h"
#include "client/core/persian_format.h"
#include "client/core/start_detached.h"
#include "client/ui/action_card.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_box.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QStackedLayout>

Q_LOGGING_CATEGORY(lcChatBackup, "tarovel.workspace.chatbackup")

namespace tarovel {

namespace {

namespace st = tokens::chatBackup;

const QString kTitle = QStringLiteral("پشتیبان چت");
const QString kChange = QStringLiteral("تغییر اشتراک");
const QString kPromotionTitle = QStringLiteral("قابلیت پشتیبان چت");
const QString kPromotionMessage = QStringLiteral(
    "با تهیهٔ این اشتراک می\u200cتوانید گفتگوهای ChatGPT خود را از داخل اپ بخوانید — روی هر دستگاهی و بدون باز "
    "کردن مرورگر. در تبِ «محصولات» آن را انتخاب و پکیج دلخواه را بخرید.");
const QString kOpenProducts = QStringLiteral("رفتن به محصولات");
const QString kNoEligibleTitle = QStringLiteral("اشتراک فعالی برای نمایش گفتگو ندارید");
const QString kNoEligibleMessage = QStringLiteral("گفتگوها از اشتراکِ فعالِ ChatGPT خوانده می\u200cشوند.");
const QString kChooserTitle = QStringLiteral("گفتگوهای کدام اشتراک؟");
const QString kChooserSubtitle = QStringLiteral("برای هر اشتراکِ فعال، گفتگوهای همان اکانت خوانده می\u200cشود.");
const QString kEmptyTitle = QStringLiteral("گفتگویی برای نمایش نیست");
const QString kEmptyMessage = QStringLiteral("هر گفتگویی که در مرورگر تارول داشته باشید اینجا قابل خواندن است.");
const QString kListSubtitle = QStringLiteral("گفتگوهای شما، فقط برای خواندن.");
// Starts with a space because showList() appends it straight to the formatted count.
const QString kMessages = QStringLiteral(" پیام");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در دریافت بک\u200cآپ\u200cها");

// Called twice, for the app bar and for the body, since one widget cannot stand in two parents.
// The object names tell the two apart.
IconAction *makeChangeAction(const QString &name, std::function<void()> action)
{
    auto *change = new IconAction(Icon::sync, kChange);
    change->setObjectName(name);
    change->setTabStop(true);
    change->setAction(std::move(action));
    return change;
}

} // namespace

QList<Subscription> chatBackupSubscriptions(const QList<Subscription> &subscriptions)
{
    QList<Subscription> eligible;
    for (const Subscription &subscription : subscriptions) {
        // Both conditions must hold: of an active service, a lapsed service and an active feature,
        // only the first is kept.
        if (subscription.isActive && !subscription.product.isFeature)
            eligible << subscription;
    }
    return eligible;
}

ChatBackupPage::ChatBackupPage(ApiClient &api, std::function<void()> openProducts, QWidget *parent)
    : SectionPage(kTitle, new QWidget, parent)
    , m_service(api)
    , m_subscriptions(api)
    , m_openProducts(std::move(openProducts))
    , m_api(api)
    , m_stack(new QStackedLayout(child()))
    , m_loadingLook(makeLoadingLook())
    , m_body(new PageBody(PageBody::kNarrow))
{
    setObjectName(QStringLiteral("chatBackupPage"));
    m_stack->addWidget(m_loadingLook);
    m_stack->addWidget(m_body);

    // Both change actions and the inline bar must exist before refreshLook() runs below, as it
    // sets their visibility without a null check.
    m_barChange = makeChangeAction(QStringLiteral("changeSubscription"), [this] { clearSelection(); });
    appBar()->row()->addWidget(m_barChange, 0, Qt::AlignVCenter);

    // Inside the home shell the page has no app bar of its own: the action
    // then stands at the top of the body.
    m_inlineBar = new QWidget;
    auto *inlineRow = new QHBoxLayout(m_inlineBar);
    inlineRow->setContentsMargins(0, 0, 0, 0);
    inlineRow->addStretch(1);
    m_inlineChange = makeChangeAction(QStringLiteral("changeSubscriptionInline"), [this] { clearSelection(); });
    inlineRow->addWidget(m_inlineChange);
    // Added directly and not through addToBody(), so clearBody() does not discard it with the
    // look.
    m_body->addChild(m_inlineBar);

    // A pull does nothing in the other looks, even the empty list; a failed read has its own retry
    // button.
    connectPageRefresh(this, m_body, [this] {
        if (look() == Look::list)
            startListLoad();
    });

    refreshLook();
    startPageLoad();
}

ChatBackupPage::~ChatBackupPage() = default;

// The order of the tests matters. With three eligible subscriptions and no selection this gives
// chooser; after a choice it gives listLoading until the conversations arrive, unless an error is
// stored, which wins over both.
ChatBackupPage::Look ChatBackupPage::look() const
{
    if (!m_entitled && !m_loadError)
        return Look::loading;
    // An unset optional is not equal to false, so an undecided entitlement whose read failed
    // passes on to the error look.
    if (m_entitled == false)
        return Look::promotion;
    if (m_loadError)
        return Look::error;
    if (m_eligible.isEmpty())
        return Look::noEligible;
    if (!m_selected)
        return Look::chooser;
    if (m_conversations)
        return m_conversations->isEmpty() ? Look::emptyList : Look::list;
    return Look::listLoading;
}

QList<ActionCard *> ChatBackupPage::cards() const
{
    return m_cards;
}

IconAction *ChatBackupPage::changeAction() const
{
    return hasAppBar() ? m_barChange : m_inlineChange;
}

// With a single eligible subscription there is nothing to change to. The selection stays set while
// its list loads or has failed, so the action also leads out of those looks.
bool ChatBackupPage::offersChange() const
{
    return m_eligible.size() > 1 && m_selected.has_value();
}

void ChatBackupPage::startPageLoad()
{
    startDetached(loadChatBackupPage(), lcChatBackup, "loading the chat backups");
}

void ChatBackupPage::startListLoad()
{
    startDetached(loadChatBackups(), lcChatBackup, "loading a subscription's chat backups");
}

// Each read takes the next number: if a retry makes m_pageLoads 3 while read 2 waits, read 2
// resumes, finds 2 != 3 and stops without touching the newer state.
QCoro::Task<> ChatBackupPage::loadChatBackupPage()
{
    QPointer self(this);
    const int load = ++m_pageLoads;
    // Outdates a list read still under way, which would otherwise store its conversations in the
    // page just reset.
    ++m_listLoads;
    m_conversations.reset();
    m_loadError.reset();
    m_entitled.reset();
    refreshLook();

    std::exception_ptr failure;
    try {
        const bool entitled = co_await m_service.isChatBackupEntitled();
        if (!self || load != m_pageLoads)
            co_return;
        if (!entitled) {
            m_entitled = false;
            refreshLook();
            co_return;
        }
        const QList<Subscription> subscriptions = co_await m_subscriptions.fetchMySubscriptions();
        if (!self || load != m_pageLoads)
            co_return;
        // Set together with the eligible list, not before the second request: a refresh in between
        // would judge the page by a list not yet read. If that request fails, the entitlement
        // stays unset.
        m_entitled = true;
        m_eligible = chatBackupSubscriptions(subscriptions);
        // Selected before the refresh, so a lone subscription goes straight to listLoading and the
        // chooser never flashes up.
        if (m_eligible.size() == 1)
            m_selected = m_eligible.first();
        refreshLook();
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed on both paths: a failure skips the checks inside the try, and after a success
    // refreshLook() has emitted changed(), whose receivers may have closed the page or started
    // another read.
    if (!self || load != m_pageLoads)
        co_return;
    if (failure) {
        m_loadError = failureText(failure, kLoadFailed);
        refreshLook();
        co_return;
    }
    // The reset above leaves the selection alone, so a retry after a failed list read comes back
    // to the same subscription.
    if (m_selected)
        co_await loadChatBackups();
}

QCoro::Task<> ChatBackupPage::loadChatBackups()
{
    if (!m_selected)
        co_return;
    QPointer self(this);
    const int load = ++m_listLoads;
    // Copied before the wait, since the selection can be cleared or replaced while the request
    // runs.
    const QString subscriptionId = m_selected->id;
    m_conversations.reset();
    m_loadError.reset();
    refreshLook();

    std::optional<QList<ChatBackupEntry>> list;
    std::exception_ptr failure;
    try {
        list = co_await m_service.listChatBackups(subscriptionId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first because m_listLoads is a member and cannot be read once the page
    // is gone.
    if (!self || load != m_listLoads)
        co_return;
    // An empty list still counts as an answer and leads to emptyList; only an unset optional means
    // that the request threw.
    if (list)
        m_conversations = std::move(list);
    else
        m_loadError = failureText(failure, kLoadFailed);
    refreshLook();
}

void ChatBackupPage::selectSubscription(const Subscription &subscription)
{
    // Copied before the read starts: its refresh discards the cards, and the one clicked holds the
    // subscription this reference points to.
    m_selected = subscription;
    startListLoad();
}

void ChatBackupPage::clearSelection()
{
    // The list on its way belongs to the subscription let go, and so does
    // a failure of its read.
    ++m_listLoads;
    m_selected.reset();
    m_conversations.reset();
    // While the entitlement is unset the error is all that keeps look() from loading. Clearing it
    // would leave a spinner with no read behind it.
    if (m_entitled == true)
        m_loadError.reset();
    refreshLook();
}

void ChatBackupPage::openConversation(const ChatBackupEntry &entry)
{
    WindowLayers *layers = WindowLayers::of(this);
    // The viewer needs the subscription's id for its request, so a missing selection stops here as
    // well as a missing window.
    if (!layers || !m_selected) {
        qCWarning(lcChatBackup) << "a conversation was asked for outside a window";
        return;
    }
    layers->pushPage(new ConversationPage(m_api, entry.conversationId, m_selected->id, entry.title));
}

void ChatBackupPage::openProducts()
{
    // The page may be gone once its route is closed.
    const std::function<void()> open = m_openProducts;
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false under an ancestor that is not on screen.
    if (hasAppBar() && !backButton()->isHidden()) {
        if (WindowLayers *layers = WindowLayers::of(this))
            layers->closeRoute(WindowLayers::routeOf(this));
    }
    if (open)
        open();
}

bool ChatBackupPage::event(QEvent *e)
{
    const bool handled = SectionPage::event(e);
    // hasAppBar() is asked again here, after the base class has handled the event, so the action
    // moves to the right place when the page is put into another parent.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)
        refreshChangeAction();
    return handled;
}

void ChatBackupPage::refreshChangeAction()
{
    const bool offered = offersChange();
    m_barChange->setVisible(offered && hasAppBar());
    m_inlineBar->setVisible(offered && !hasAppBar());
}

void ChatBackupPage::clearBody()
{
    // The guarded pointers skip widgets already deleted elsewhere. The cards and the notice are
    // plain pointers to the same widgets, so they are dropped in the same step.
    for (const QPointer<QWidget> &widget : std::as_const(m_shown)) {
        if (widget)
            m_body->discardChild(widget);
    }
    m_shown.clear();
    m_cards.clear();
    m_notice = nullptr;
}

void ChatBackupPage::addToBody(QWidget *widget)
{
    m_body->addChild(widget);
    // Shown only once it is in the body: show() on a widget without a parent would open a window.
    widget->show();
    m_shown << widget;
}

// Gaps are widgets of their own, so that they go with the look they belong to.
void ChatBackupPage::addGap(int height)
{
    auto *gap = new QWidget;
    gap->setFixedHeight(height);
    addToBody(gap);
}

void ChatBackupPage::showNotice(EmptyState *notice)
{
    notice->setObjectName(QStringLiteral("chatBackupNotice"));
    m_notice = notice;
    addToBody(notice);
}

void ChatBackupPage::showChooser()
{
    addToBody(new PageHeader(kChooserTitle, kChooserSubtitle));
    for (const Subscription &subscription : std::as_const(m_eligible)) {
        auto *card = new ActionCard(Icon::chat, shownLine(serviceTitle(subscription)),
                                    formatDaysLeft(subscription.daysRemaining));
        // Captured by value, as the card can outlast the list it was made from.
        card->setAction([this, subscription] { selectSubscription(subscription); });
        addToBody(card);
        addGap(st::cardGap);
        m_cards << card;
    }
}

// Needs m_conversations to be set, which Look::list guarantees.
void ChatBackupPage::showList()
{
    addToBody(new PageHeader(kTitle, kListSubtitle));
    for (const ChatBackupEntry &entry : std::as_const(*m_conversations)) {
        auto *card = new ActionCard(Icon::forum, shownLine(entry.title),
                                    formatPersianNumber(entry.messageCount) + kMessages);
        card->iconBox()->setBoxSize(st::listTileSide);
        card->setAction([this, entry] { openConversation(entry); });
        addToBody(card);
        addGap(st::cardGap);
        m_cards << card;
    }
}

// Builds from nothing each time, so no widget of the previous look remains. changed() comes last,
// when the stack, the cards and the change action already agree with look().
void ChatBackupPage::refreshLook()
{
    clearBody();
    const Look now = look();
    switch (now) {
    case Look::loading:
    case Look::listLoading: break;
    case Look::promotion: {
        auto *promotion = new EmptyState(Icon::backup, kPromotionTitle, kPromotionMessage);
        auto *button = new PanelButton(kOpenProducts, PanelButtonVariant::primary, PanelButtonSize::md);
        button->setObjectName(QStringLiteral("openProductsButton"));
        button->setIcon(Icon::storefront);
        button->setAction([this] { openProducts(); });
        promotion->setActionButton(button);
        showNotice(promotion);
        break;
    }
    // Retries the whole page read even when only the list failed, so the entitlement and the
    // subscriptions are fetched afresh too.
    case Look::error: showNotice(new ErrorState(shownLine(*m_loadError), [this] { startPageLoad(); })); break;
    case Look::noEligible: showNotice(new EmptyState(Icon::chat, kNoEligibleTitle, kNoEligibleMessage)); break;
    case Look::chooser: showChooser(); break;
    case Look::emptyList: showNotice(new EmptyState(Icon::forum, kEmptyTitle, kEmptyMessage)); break;
    case Look::list: showList(); break;
    }
    const bool spinning = now == Look::loading || now == Look::listLoading;
    m_stack->setCurrentWidget(spinning ? m_loadingLook : m_body);
    refreshChangeAction();
    emit changed();
}

} // namespace tarovel
