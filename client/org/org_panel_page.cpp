/*
 * Shows an organisation's state to its owner or members and sends their actions to the server. A
 * load or an accepted action replaces m_view; showView then fills or rebuilds the widgets from it,
 * and refreshLook decides which of them are visible, so the two run in that order. One action runs
 * at a time under m_busy, which also holds back background reloads. The coroutines keep a QPointer
 * to the page and test it after a wait, because the page may be gone by then. Keyboard focus is
 * carried over a rebuild by a key set on the widgets.
 */
#include "org_panel_page.h"

#include "org_actions.h"
#include "org_admin_section.h"
#include "org_history_page.h"
#include "org_request_form.h"

#include "client/core/failure_text.h"
#include "client/core/inbox_counts.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/store/gift_product_row.h"
#include "client/store/open_wallet_page.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/store/store_dialog.h"
#include "client/ui/app_tokens.h"
#include "client/ui/block_gap.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/offer_card.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/section_header.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/two_column_layout.h"
#include "client/ui/window_layers.h"
#include "client/workspace/open_subscription_in_workspace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

Q_LOGGING_CATEGORY(lcOrg, "tarovel.org.page")

namespace tarovel {

namespace {

namespace st = tokens::orgPage;

const QString kTitle = QStringLiteral("پنل سازمانی");
const QString kSubtitle = QStringLiteral("اکانت اختصاصی هوش مصنوعی برای سازمان شما، با مدیریت کامل دسترسی اعضا.");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در دریافت اطلاعات سازمان");
// Shown when an action failed and the reload after it failed too, so it is unknown whether the
// server carried the action out.
const QString kNoAnswer =
    QStringLiteral("پاسخ سرور نرسید و شاید انجام شده باشد. پیش از تکرار، اپ را ببندید و دوباره باز کنید.");
const QString kActionFailed = QStringLiteral("انجام نشد؛ دوباره امتحان کنید.");

const QString kShortfallTitle = QStringLiteral("موجودی کیف پول کافی نیست");

const QString kInviteEyebrow = QStringLiteral("دعوت به سازمان");
const QString kInviteQuote = QStringLiteral(
    "با پذیرش دعوت، از اکانت اختصاصی این سازمان استفاده خواهید کرد. مدیر سازمان نام و شمارهٔ شما و همهٔ "
    "گفت\u200cوگوهایی را که روی اکانت سازمان انجام می\u200cدهید می\u200cبیند و می\u200cتواند بخش\u200cهایی را "
    "برای شما غیرفعال کند. اشتراک\u200cهای شخصی شما در دسترس سازمان نیست.");
const QString kAccept = QStringLiteral("پذیرش دعوت");
const QString kDecline = QStringLiteral("رد دعوت");
const QString kAccepted = QStringLiteral("عضویت شما در سازمان ثبت شد.");
const QString kDeclined = QStringLiteral("دعوت رد شد.");

const QString kPendingTitle = QStringLiteral("درخواست شما در حال بررسی است");
const QString kPendingEnd =
    QStringLiteral(" ثبت شد. نتیجهٔ بررسی در همین صفحه و از طریق پیامک به شما اعلام می\u200cشود.");
const QString kRejectedTitle = QStringLiteral("درخواست شما تأیید نشد");
const QString kRejectedEnd = QStringLiteral(" لطفاً اطلاعات را اصلاح و درخواست را دوباره ثبت کنید.");
const QString kSuspendedTitle = QStringLiteral("پنل سازمانی شما موقتاً متوقف است");
const QString kSuspendedEnd = QStringLiteral(
    " دسترسی اعضا تا رفع توقف غیرفعال است و روزهای باقی\u200cماندهٔ آنان محفوظ می\u200cماند. لطفاً با پشتیبانی تماس "
    "بگیرید.");

const QString kClosedTitle = QStringLiteral("ثبت درخواست در حال حاضر امکان\u200cپذیر نیست");
const QString kClosedText = QStringLiteral("به\u200cزودی امکان ثبت درخواست دوباره فراهم می\u200cشود.");
const QString kStepsHeading = QStringLiteral("مراحل فعال\u200cسازی پنل سازمانی");
const QString kStep1Lead = QStringLiteral("کیف پول خود را حداقل تا ");
const QString kStep1End = QStringLiteral(
    " شارژ کنید تا امکان فعال\u200cسازی پلن سازمانی فراهم شود. این موجودی متعلق به شماست و برای پرداخت هزینهٔ "
    "اکانت\u200cهای سازمانی قابل استفاده است.");
const QString kStep2 =
    QStringLiteral("فرم درخواست را تکمیل کنید. نتیجهٔ بررسی از طریق پیامک و همین صفحه به شما اعلام می\u200cشود.");
const QString kStep3 = QStringLiteral(
    "پس از تأیید، هزینهٔ فعال\u200cسازی اکانت سازمانی را از کیف پول پرداخت کنید. هر اکانت به\u200cصورت اختصاصی "
    "متعلق به سازمان شماست؛ اطلاعات ورود اکانت تحویل داده نمی\u200cشود و اعضا از طریق پنل تارول از آن استفاده "
    "می\u200cکنند.");
const QString kStep4 = QStringLiteral(
    "اعضای سازمان را با شمارهٔ موبایل دعوت کنید و پس از پذیرش دعوت، دسترسی هر عضو را به اکانت موردنظر فعال کنید.");
const QString kStep5Lead = QStringLiteral("حداقل مدت فعال\u200cسازی اشتراک برای هر عضو ");
const QString kStep5End = QStringLiteral(" است و اکانت سازمانی در پایان هر دوره قابل تمدید است.");
const QString kPlansHeading = QStringLiteral("هزینهٔ فعال\u200cسازی هر اکانت سازمانی");
const QString kPanelFeeLead =
    QStringLiteral("هزینهٔ یکبارهٔ فعال\u200cسازی پنل که هنگام تأیید از کیف پول کسر می\u200cشود: ");
const QString kApplied = QStringLiteral("درخواست ثبت شد.");

const QString kMembershipsTitle = QStringLiteral("عضویت\u200cهای من");
const QString kNoSeats = QStringLiteral("هنوز دسترسی به اکانتی برای شما تعریف نشده است");
const QString kOwnerSees = QStringLiteral("مدیر سازمان گفت\u200cوگوهای شما روی اکانت سازمان را می\u200cبیند.");
const QString kDeniedLead = QStringLiteral(" بخش\u200cهای غیرفعال: ");
const QString kLeave = QStringLiteral("خروج");
const QString kLeaveTitle = QStringLiteral("خروج از ");
const QString kLeaveMessage = QStringLiteral("دسترسی شما به اکانت\u200cهای این سازمان بلافاصله قطع می\u200cشود.");
const QString kLeft = QStringLiteral("از سازمان خارج شدید.");

const QString kSeparator = QStringLiteral(" · ");
const QString kListSeparator = QStringLiteral("، ");

// A return to the app this soon after a read does not read again.
constexpr qint64 kResumeReloadAfterSecs = 20;

// Name of the dynamic property that identifies a widget by what it stands for. Rebuilding replaces
// the widget object, so a pointer could not find the same button again, but the key can.
const char *const kFocusKey = "focusKey";

// Out of its layout and hidden now, deleted on the next turn: the press
// that led here may still be running in one of its buttons.
void discard(QLayout *layout, QWidget *widget)
{
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

// A label of the page; a line height of 0 keeps the kit's own.
KitLabel *makeText(const QString &text, TextStyle style, QColor AppPalette::*colour, qreal lineHeight = 0)
{
    KitLabel *label = makeKitLabel(text, style, nullptr, colour);
    if (lineHeight > 0)
        label->setLineHeight(lineHeight);
    return label;
}

// Names from the panel inside a sentence keep their own direction.
QString isolated(const QString &text)
{
    return isolatedName(shownLine(text));
}

// A card of the intro: a heading over a column of rows.
PanelCard *makeHeadedCard(CardVariant variant, const QString &heading, QVBoxLayout **column)
{
    auto *card = new PanelCard(variant);
    card->setPadding(st::cardPadding, st::cardPadding);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::stepGap);
    layout->addWidget(makeText(heading, st::cardHeading, &AppPalette::text));
    // The layout adds its own spacing between the heading and the first row, so the spacer holds
    // only the difference. With a heading gap of 16 and a step gap of 10, say, it is 6 and the two
    // together make 16.
    layout->addSpacing(st::headingGap - st::stepGap);
    card->setChild(content);
    *column = layout;
    return card;
}

// The number of a step in a small round badge.
class StepBadge : public QWidget
{
public:
    explicit StepBadge(int number)
        : m_text(toPersianDigits(QString::number(number)))
    {
        setFixedSize(st::stepBadgeSide, st::stepBadgeSide);
        // The badge is decoration, so presses on it go through to the widget underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.iconBoxFill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(palette.iconBoxInk);
        painter.setFont(KitLabel::kitFont(st::stepBadge));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

QWidget *makeStepRow(int number, KitLabel *text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(st::stepGap);
    layout->addWidget(new StepBadge(number), 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// Counts of 0 are left out and the rest are joined in a fixed order. With invited 3, already 0,
// tooSoon 1 and bad 0, the text has two parts, the 3 sent and the 1 too soon, and ends in a full
// stop.
QString orgInviteSummary(const InviteResult &result)
{
    QStringList parts;
    const auto add = [&parts](qint64 count, const QString &text) {
        if (count > 0)
            parts << formatPersianNumber(count) + text;
    };
    add(result.invited, QStringLiteral(" دعوت ارسال شد"));
    add(result.already, QStringLiteral(" نفر پیشتر عضو شده\u200cاند"));
    add(result.tooSoon, QStringLiteral(" نفر به\u200cتازگی دعوت شده یا دعوت را نپذیرفته\u200cاند"));
    add(result.bad, QStringLiteral(" شماره نادرست بود"));
    return parts.join(kListSeparator) + QLatin1Char('.');
}

// A paused seat says so even when it has an end date, since the status is tested first. Otherwise
// the end date is added when there is one, and without it the product name stands alone.
QString membershipSeatText(const MembershipSeat &seat)
{
    const QString product = isolated(seat.productName);
    if (seat.status == QLatin1String("paused"))
        return product + QStringLiteral(": متوقف تا زمان تمدید سازمان");
    if (seat.endAt)
        return product + QStringLiteral(" تا ") + formatJalaliDate(*seat.endAt);
    return product;
}

// The widgets that last as long as the page are made here once; cards that depend on the answer
// come later from showView. The last load time starts in the year 2000, so a resume before the
// first successful load counts as long overdue and reads again.
OrgPanelPage::OrgPanelPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, Links links,
                           AppLifecycle &lifecycle, Timers &timers, QWidget *parent)
    : SectionPage(kTitle, new QWidget, parent)
    , m_service(api)
    , m_api(api)
    , m_tick(tick)
    , m_inbox(inbox)
    , m_timers(timers)
    , m_links(std::move(links))
    , m_lastLoadedAt(QDate(2000, 1, 1), QTime(0, 0))
    , m_stack(new QStackedLayout(child()))
    , m_body(new PageBody(PageBody::kWide))
{
    // The order matters: refreshLook switches by index, 0 for the loading look and 1 for the body.
    m_stack->addWidget(makeLoadingLook());
    m_stack->addWidget(m_body);

    m_header = new PageHeader(kTitle, kSubtitle);
    m_body->addChild(m_header);
    // A retry is not silent, so the error gives way to the loading look until the answer comes.
    m_errorState = new ErrorState(QString(), [this] { startLoad(false); });
    m_errorState->setObjectName(QStringLiteral("orgError"));
    m_body->addChild(m_errorState);

    // Grids and columns go in the page's column itself, not in widgets of
    // their own, which would cut the cards' shadows off.
    m_inviteGrid = new ResponsiveGrid(st::minTileWidth, st::tileGap);
    m_body->column()->addLayout(m_inviteGrid);
    m_inviteGap = makeBlockGap(st::sectionGap);
    m_body->addChild(m_inviteGap);

    m_pending = new EmptyState(Icon::hourglassTop, kPendingTitle);
    m_pending->setObjectName(QStringLiteral("orgPending"));
    m_body->addChild(m_pending);
    m_rejected = new NoticeBox(Tone::danger);
    m_rejected->setObjectName(QStringLiteral("orgRejected"));
    m_rejected->setTitle(kRejectedTitle);
    m_body->addChild(m_rejected);
    m_rejectedGap = makeBlockGap(st::noticeGap);
    m_body->addChild(m_rejectedGap);
    m_suspended = new NoticeBox(Tone::danger);
    m_suspended->setObjectName(QStringLiteral("orgSuspended"));
    m_suspended->setTitle(kSuspendedTitle);
    m_body->addChild(m_suspended);
    m_suspendedGap = makeBlockGap(st::noticeGap);
    m_body->addChild(m_suspendedGap);

    m_closed = new EmptyState(Icon::business, kClosedTitle, kClosedText);
    m_closed->setObjectName(QStringLiteral("orgClosed"));
    m_body->addChild(m_closed);
    m_introColumns = new TwoColumnLayout(nullptr, st::columnsBreakpoint);
    m_body->column()->addLayout(m_introColumns);
    QVBoxLayout *steps = nullptr;
    auto *stepsCard = makeHeadedCard(CardVariant::soft, kStepsHeading, &steps);
    stepsCard->setObjectName(QStringLiteral("orgSteps"));
    // Five rows are made with empty texts and kept in m_stepTexts by index. The second to fourth
    // are fixed and set below; the first and fifth hold amounts from the view and are written by
    // showIntro.
    for (int i = 0; i < 5; ++i) {
        KitLabel *text = makeText({}, st::stepText, &AppPalette::textMuted, st::stepLineHeight);
        m_stepTexts << text;
        steps->addWidget(makeStepRow(i + 1, text));
    }
    m_stepTexts[1]->setText(kStep2);
    m_stepTexts[2]->setText(kStep3);
    m_stepTexts[3]->setText(kStep4);
    m_steps = stepsCard;
    m_introColumns->addStartWidget(m_steps);

    // The section works through this page and has its own layout, which goes into the page's
    // column between the intro and the memberships.
    m_admin = new OrgAdminSection(*this, this);
    m_body->column()->addLayout(m_admin->layout());

    m_membershipColumn = new QVBoxLayout;
    m_membershipColumn->setContentsMargins(0, 0, 0, 0);
    m_membershipColumn->setSpacing(st::cardGap);
    m_body->column()->addLayout(m_membershipColumn);

    // Both signals mean that data shown here may have changed elsewhere. They go through
    // reloadIfIdle so that they cannot start a load in the middle of an action.
    connect(&m_tick, &RefreshTick::changed, this, &OrgPanelPage::reloadIfIdle);
    connect(&m_inbox, &InboxCounts::changed, this, &OrgPanelPage::reloadIfIdle);
    connect(&lifecycle, &AppLifecycle::resumed, this, &OrgPanelPage::onResumed);
    // With a view on screen the refresh is silent and leaves it there; before the first view there
    // is nothing to keep, so the loading look is shown.
    connectPageRefresh(this, m_body, [this] { startLoad(m_view.has_value()); });

    refreshLook();
    startLoad(false);
}

OrgPanelPage::~OrgPanelPage() = default;

QWidget *OrgPanelPage::context() const
{
    // The method is const, but its callers get a plain QWidget pointer, so the const has to be
    // cast away here.
    return const_cast<OrgPanelPage *>(this);
}

void OrgPanelPage::startLoad(bool silent)
{
    startDetached(loadOrg(silent), lcOrg, "loading the organisation");
}

void OrgPanelPage::reloadIfIdle()
{
    // A running action brings its own view with the answer, or reloads after a failure, so a load
    // asked for meanwhile is dropped, not queued.
    if (!m_busy)
        startLoad(true);
}

void OrgPanelPage::onResumed()
{
    // The limit itself does not count: 20 seconds after the last successful load nothing is read,
    // after 21 seconds it is. Failed loads do not move the time, so they do not delay the next
    // try.
    if (m_lastLoadedAt.secsTo(m_timers.now()) > kResumeReloadAfterSecs)
        reloadIfIdle();
}

// Fetches the view and shows it. The result tells whether the server answered, which sendOrgAction
// uses to choose its message. A silent load changes nothing on screen until it succeeds, and
// nothing at all when it fails.
QCoro::Task<bool> OrgPanelPage::loadOrg(bool silent)
{
    QPointer self(this);
    if (!silent) {
        m_loading = true;
        m_error.reset();
        refreshLook();
    }
    std::optional<OrgView> fetched;
    QString failure;
    try {
        fetched = co_await m_service.fetchOrg();
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    // The page went away during the wait. The result comes from the local variable alone, as no
    // member may be touched from here on.
    if (!self)
        co_return fetched.has_value();
    // Only a load that showed the spinner replaces it with the error. A silent one keeps the view
    // already shown, so a short network failure does not take the page away from the user.
    if (!fetched) {
        if (!silent) {
            m_error = failure;
            m_loading = false;
            refreshLook();
        }
        co_return false;
    }
    m_lastLoadedAt = m_timers.now();
    // An equal view needs no redraw only if it is what the screen shows. After a retry the spinner
    // is up, so m_loading makes this false and the page is drawn even though the data did not
    // change.
    const bool same = m_view && *m_view == *fetched && !m_loading && !m_error;
    m_view = std::move(fetched);
    m_loading = false;
    m_error.reset();
    if (!same) {
        // Read before showView, which may hide and discard the widget that has the focus;
        // afterwards the key could no longer be found.
        const QString focus = focusedKey();
        showView();
        refreshLook();
        restoreFocus(focus);
    }
    co_return true;
}

// Posts one action and shows its result. It returns true only when the server accepted the action,
// and false at once when another is running. When the answer carries invite counts, their summary
// is shown in place of successText.
QCoro::Task<bool> OrgPanelPage::sendOrgAction(OrderedJsonObject body, std::optional<QString> successText)
{
    // Checked and set without a wait in between, so a second press cannot slip in before setBusy.
    if (m_busy)
        co_return false;
    QPointer self(this);
    // What the end needs even when the page is gone by then.
    ApiClient &api = m_api;
    InboxCounts &inbox = m_inbox;
    RefreshTick &tick = m_tick;
    setBusy(true);
    bool accepted = false;
    std::optional<OrgActionResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_service.postOrgAction(std::move(body));
        accepted = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (accepted && self) {
        const QString focus = focusedKey();
        // The answer holds the new view, so an accepted action is shown without waiting for
        // another load.
        m_view = std::move(answer->view);
        showView();
        refreshLook();
        restoreFocus(focus);
        if (answer->invite)
            showSnack(orgInviteSummary(*answer->invite));
        else if (successText)
            showSnack(*successText);
    } else if (!accepted && self) {
        // Made before the reload, from the action's own exception; the reload catches its own
        // failure and reports it only as false.
        const QString message = failureText(failure, kActionFailed);
        // The reload comes first: only a fresh view tells whether the panel
        // answered at all.
        const bool reloaded = co_await loadOrg(true);
        if (self)
            showSnack(reloaded ? message : kNoAnswer);
    }
    // Busy clears before the tick moves, or the page's own listener would
    // skip the reload the tick asks for.
    if (self)
        setBusy(false);
    // The tick tells the listeners to read again. It moves even when the page is gone, through the
    // reference taken at the start, because the action did take effect.
    if (accepted)
        tick.bump();
    // Runs after success and failure alike, since a failed request may still have changed
    // something. It is detached, so the caller gets its result without waiting for the counts.
    startDetached(refreshInboxCounts(api, inbox), lcOrg, "refreshing the inbox counts");
    co_return accepted;
}

// Checks the wallet, asks the user, then sends. Neither a shortfall nor a refusal sends anything.
QCoro::Task<> OrgPanelPage::confirmOrgAction(OrgConfirmedAction action)
{
    QPointer self(this);
    const qint64 balance = m_view ? m_view->wallet : 0;
    // Free actions never wait on the wallet, even with a balance below 0:
    // leaving or cancelling must stay possible then.
    if (action.price >= 1 && balance < action.price) {
        // The view is read again after the dialog whatever the user chose, because a top-up may
        // have changed the balance. The action itself is not resumed; the user has to start it
        // again.
        co_await showWalletShortfall(action.price, balance);
        if (self)
            co_await loadOrg(true);
        co_return;
    }
    // The dialog can stay open for long, so the page is tested again below before anything is
    // sent.
    const bool confirmed =
        co_await confirmAction(this, action.title, action.message, action.confirmLabel, action.danger);
    if (!confirmed || !self)
        co_return;
    OrderedJsonObject body = std::move(action.body);
    std::optional<QString> successText = std::move(action.successText);
    co_await sendOrgAction(std::move(body), std::move(successText));
}

// Tells the user how much is missing and offers to top up exactly that sum. The caller has found
// the balance below the price, so the missing sum is above 0. Without window layers no dialog can
// be shown and the method just ends.
QCoro::Task<> OrgPanelPage::showWalletShortfall(qint64 price, qint64 balance)
{
    WindowLayers *layers = WindowLayers::of(this);
    if (!layers)
        co_return;
    QPointer self(this);
    const qint64 missing = price - balance;
    auto *dialog = new StoreDialog;
    dialog->setObjectName(QStringLiteral("orgWalletShortfall"));
    dialog->setPreferredWidth(st::dialogWidth);
    dialog->column()->setSpacing(st::dialogGap);
    dialog->column()->addWidget(makeText(kShortfallTitle, tokens::dialog::title, &AppPalette::text));
    KitLabel *text = makeText(QStringLiteral("این کار ") + formatToman(price) + QStringLiteral(" لازم دارد و موجودی شما ")
                                  + formatToman(balance) + QStringLiteral(" است."),
                              st::dialogText, &AppPalette::textMuted, st::dialogLineHeight);
    text->setObjectName(QStringLiteral("shortfallText"));
    dialog->column()->addWidget(text);
    auto *topUp = new PanelButton(QStringLiteral("شارژ ") + formatToman(missing), PanelButtonVariant::primary,
                                  PanelButtonSize::md);
    topUp->setObjectName(QStringLiteral("shortfallTopUp"));
    topUp->setIcon(Icon::accountBalanceWallet);
    topUp->setExpand(true);
    // Closes the dialog with true as its result, which the wait below receives. The lambda holds
    // only the dialog, so it does not depend on the page.
    topUp->setAction([dialog] {
        if (WindowLayers *at = WindowLayers::of(dialog))
            at->closeRoute(dialog, true);
    });
    dialog->column()->addWidget(topUp);
    ModalOptions options;
    options.placement = ModalPlacement::centre;
    layers->pushModal(dialog, options);
    topUp->setFocus(Qt::OtherFocusReason);
    const QVariant answer = co_await layers->result(dialog);
    // Only a true Bool leads on to the wallet; an invalid or different result counts as a refusal.
    // The type is tested first because toBool would also turn other values, such as a number, into
    // true.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    co_await openWalletPageFor(missing);
}

QCoro::Task<> OrgPanelPage::openWalletPageFor(qint64 amount)
{
    if (m_links.openWallet) {
        // A copy is kept in this coroutine. If the link is itself a coroutine lambda, its captures
        // live in the function object and must last through the wait, even when the page and
        // m_links are gone.
        auto open = m_links.openWallet;
        co_await open(amount);
    } else {
        co_await openWalletPage(this, m_api, amount);
    }
}

// Unlike openWalletPageFor, this also reads the view again afterwards, so that the balance shown
// follows a top-up.
QCoro::Task<> OrgPanelPage::openWallet(qint64 amount)
{
    QPointer self(this);
    co_await openWalletPageFor(amount);
    if (self)
        co_await loadOrg(true);
}

QCoro::Task<> OrgPanelPage::openSubscription(QString subscriptionId)
{
    if (m_links.openSubscription) {
        // Copied for the same reason as the wallet link: the callable has to outlast the wait.
        auto open = m_links.openSubscription;
        co_await open(std::move(subscriptionId));
        co_return;
    }
    co_await openSubscriptionInWorkspace(this, std::move(subscriptionId));
}

void OrgPanelPage::openHistory()
{
    if (m_links.openHistory) {
        m_links.openHistory();
        return;
    }
    WindowLayers *layers = WindowLayers::of(this);
    if (!layers)
        return;
    // No OpenChat is passed, so the history page opens its rows with its own default.
    auto *page = new OrgHistoryPage(m_api);
    page->setObjectName(QStringLiteral("orgHistoryRoute"));
    layers->pushPage(page);
}

void OrgPanelPage::showSnack(const QString &text)
{
    showSnackText(this, shownBody(text));
}

// Brings the widgets in line with m_view, which must hold a value. It does not settle what is
// visible; callers follow it with refreshLook.
void OrgPanelPage::showView()
{
    showInvites();
    showStatusNotices();
    showIntro();
    const QString status = m_view->org ? m_view->org->status : QString();
    // The admin section belongs to an approved or suspended organisation; in the other states, and
    // without one, it is emptied. The second argument tells it about the suspension.
    if (m_view->org && (status == QLatin1String("approved") || status == QLatin1String("suspended")))
        m_admin->setView(*m_view, status == QLatin1String("suspended"));
    else
        m_admin->clear();
    showMemberships();
    // Comes last because it fills the invite cards made above and gives new leave buttons and a
    // new form the present busy state.
    refreshBusy();
}

void OrgPanelPage::showInvites()
{
    const QList<OrgInvite> &invites = m_view->invites;
    // Cards are made anew only when their number changes. Two invites replaced by two others keep
    // their cards and get new content in refreshBusy; going from two to three discards both and
    // makes three.
    if (invites.size() != m_inviteCards.size()) {
        for (OfferCard *card : std::as_const(m_inviteCards)) {
            discard(m_inviteGrid, card);
        }
        m_inviteCards.clear();
        for (qsizetype i = 0; i < invites.size(); ++i) {
            auto *card = new OfferCard;
            card->setObjectName(QStringLiteral("orgInvite"));
            m_inviteGrid->addWidget(card);
            m_inviteCards << card;
        }
    }
    // Stored even when the cards are kept, since refreshBusy takes their content from this list,
    // index by index.
    m_shownInvites = invites;
}

void OrgPanelPage::showStatusNotices()
{
    // Without an organisation the old texts may stay, because refreshLook hides all three notices
    // then. Otherwise all three are written whatever the status, and refreshLook shows the one
    // that fits.
    const std::optional<OrgInfo> &org = m_view->org;
    if (!org)
        return;
    QString pending = QStringLiteral("درخواست «") + isolated(org->name) + QStringLiteral("»");
    if (org->appliedAt)
        pending += QStringLiteral(" در ") + formatJalaliDate(*org->appliedAt);
    m_pending->setMessage(pending + kPendingEnd);
    // A missing reason becomes an empty text, so the notice holds only its fixed ending.
    const QString reason = shownBody(org->reason.value_or(QString()));
    m_rejected->setText(reason + kRejectedEnd);
    m_suspended->setText(reason + kSuspendedEnd);
}

// Fills the intro, and makes, updates or removes the request form. The form exists only while
// requests are open and there is no organisation or the last request was rejected, the same
// condition under which refreshLook shows it.
void OrgPanelPage::showIntro()
{
    const OrgView &view = *m_view;
    m_stepTexts[0]->setText(kStep1Lead + formatToman(view.minWallet) + kStep1End);
    m_stepTexts[4]->setText(kStep5Lead + formatDays(view.termDays) + kStep5End);
    showPlanPrices();

    const bool intro = view.enabled && (!view.org || view.org->status == QLatin1String("rejected"));
    const std::optional<QDateTime> appliedAt = view.org ? view.org->appliedAt : std::nullopt;
    // A new application gives a new form, filled from what was sent; a
    // reload of the same one keeps what the user typed since.
    if (m_form && (!intro || appliedAt != m_formAppliedAt)) {
        discard(m_introColumns, m_form);
        m_form = nullptr;
    }
    if (!intro)
        return;
    if (!m_form) {
        m_form = new OrgRequestForm(
            view,
            [this](QList<std::pair<QString, QString>> fields) {
                OrderedJsonObject body = orgaction::apply(fields);
                startDetached(sendOrgAction(std::move(body), kApplied), lcOrg, "applying");
            },
            [this](qint64 amount) { startDetached(openWallet(amount), lcOrg, "topping up for the application"); });
        m_form->setObjectName(QStringLiteral("orgRequestForm"));
        // Remembers which request the form was filled from; the next view is compared with it to
        // decide whether the form may stay.
        m_formAppliedAt = appliedAt;
        m_introColumns->addEndWidget(m_form);
    } else {
        // The same request as before, so the form is only told of the new view and not rebuilt.
        m_form->setView(view);
    }
}

// Rebuilds the price card only when the plans, the term or the fee differ from those it was built
// from. This keeps an unchanged card through the frequent silent reloads.
void OrgPanelPage::showPlanPrices()
{
    const OrgView &view = *m_view;
    if (m_planPrices && view.plans == m_shownPlans && view.termDays == m_shownTermDays
        && view.panelFee == m_shownPanelFee)
        return;
    if (m_planPrices) {
        discard(m_introColumns, m_planPrices);
        // Cleared at once, because the method may return below without a new card and refreshLook
        // would otherwise use a widget about to be deleted.
        m_planPrices = nullptr;
    }
    m_shownPlans = view.plans;
    m_shownTermDays = view.termDays;
    m_shownPanelFee = view.panelFee;
    // Without plans there is no card at all, so the panel fee is not shown either.
    if (view.plans.isEmpty())
        return;
    QVBoxLayout *rows = nullptr;
    auto *card = makeHeadedCard(CardVariant::normal, kPlansHeading, &rows);
    card->setObjectName(QStringLiteral("orgPlanPrices"));
    // Replaces the spacing set by makeHeadedCard for the whole column, so the plan rows get their
    // own distance.
    rows->setSpacing(st::planRowGap);
    const QString term = QStringLiteral("برای ") + formatPersianNumber(view.termDays) + QStringLiteral(" روز")
        + QStringLiteral("، بر اساس نرخ روز");
    for (const OrgPlan &plan : view.plans) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(st::stepGap);
        auto *logo = new ServiceLogo(plan.type, plan.productName, st::planLogoSize);
        logo->setSvg(plan.icon);
        layout->addWidget(logo, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(0);
        KitLabel *product = makeText(shownLine(plan.productName), st::planName, &AppPalette::text);
        product->setMaxLines(1);
        texts->addWidget(product);
        texts->addWidget(makeText(term, st::planDetail, &AppPalette::textFaint));
        layout->addLayout(texts, 1);
        // The amount is the plan's price as the server gave it; nothing is worked out here from
        // the term.
        layout->addWidget(makeText(formatPersianNumber(plan.price) + QStringLiteral(" تومان"), st::planPrice,
                                   &AppPalette::text),
                          0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    // A fee of 0 or less gets no line.
    if (view.panelFee > 0) {
        KitLabel *fee = makeText(kPanelFeeLead + formatToman(view.panelFee), st::feeLine,
                                 &AppPalette::textMuted, st::stepLineHeight);
        fee->setObjectName(QStringLiteral("orgPanelFee"));
        rows->addWidget(fee);
    }
    m_planPrices = card;
    m_introColumns->addStartWidget(m_planPrices);
}

void OrgPanelPage::showMemberships()
{
    QList<OrgMembership> shown;
    for (const OrgMembership &membership : std::as_const(m_view->memberships)) {
        // An organisation the user owns is left out, so an owner without other memberships sees no
        // membership block.
        if (!membership.isOwner)
            shown << membership;
    }
    // An unchanged list keeps its cards and leave buttons, and with them the focus. The comparison
    // is made after the filter, so a change in an owned membership alone rebuilds nothing.
    if (shown == m_shownMemberships)
        return;
    // Takes out everything, the spacer and the section header included. A layout item does not own
    // its widget, so the item is deleted now and the widget later, as a leave button's press may
    // still be running.
    while (QLayoutItem *item = m_membershipColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both lists point at widgets now waiting for deletion. They must be empty before refreshBusy
    // next goes through the buttons, even when no new cards follow.
    m_membershipCards.clear();
    m_leaveButtons.clear();
    m_shownMemberships = shown;
    if (shown.isEmpty())
        return;
    m_membershipColumn->addSpacing(st::sectionGap - st::cardGap);
    m_membershipColumn->addWidget(new SectionHeader(kMembershipsTitle));
    for (const OrgMembership &membership : std::as_const(shown)) {
        auto *card = new PanelCard;
        card->setObjectName(QStringLiteral("orgMembership"));
        card->setPadding(st::cardPadding, st::cardPadding);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(st::lineGap);
        auto *head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        KitLabel *orgName = makeText(shownLine(membership.orgName), st::membershipName, &AppPalette::text);
        orgName->setMaxLines(2);
        head->addWidget(orgName, 1);
        auto *leave = new PanelButton(kLeave, PanelButtonVariant::ghost, PanelButtonSize::sm);
        leave->setObjectName(QStringLiteral("orgLeave"));
        // The id keeps the key the same over a rebuild, so the focus returns to the button of the
        // same organisation.
        leave->setProperty(kFocusKey, QStringLiteral("membership:%1:leave").arg(membership.id));
        // A price of 0 lets leaving pass the wallet check in confirmOrgAction whatever the
        // balance.
        const OrgConfirmedAction action{
            .body = orgaction::leave(membership.id),
            .title = kLeaveTitle + shownLine(membership.orgName),
            .message = kLeaveMessage,
            .confirmLabel = kLeave,
            .successText = kLeft,
            .danger = true,
            .price = 0,
        };
        // The action is captured by value, because the local one ends with this turn of the loop,
        // long before a press.
        leave->setAction([this, action] { startDetached(confirmOrgAction(action), lcOrg, "leaving"); });
        head->addWidget(leave, 0, Qt::AlignTop);
        layout->addLayout(head);

        QStringList seats;
        for (const MembershipSeat &seat : membership.seats)
            seats << membershipSeatText(seat);
        KitLabel *seatLine = makeText(seats.isEmpty() ? kNoSeats : seats.join(kSeparator), st::membershipLine,
                                      &AppPalette::text, st::membershipLineHeight);
        seatLine->setObjectName(QStringLiteral("membershipSeats"));
        layout->addWidget(seatLine);
        QString sees = kOwnerSees;
        // The list of denied sections is added only when there is one; the sentence about what the
        // owner sees is shown in either case.
        if (!membership.denied.isEmpty()) {
            QStringList denied;
            for (const QString &text : membership.denied)
                denied << isolated(text);
            sees += kDeniedLead + denied.join(kListSeparator) + QLatin1Char('.');
        }
        KitLabel *seesLine =
            makeText(sees, st::membershipLine, &AppPalette::textMuted, st::membershipLineHeight);
        seesLine->setObjectName(QStringLiteral("membershipNote"));
        layout->addWidget(seesLine);
        card->setChild(content);
        m_membershipColumn->addWidget(card);
        m_membershipCards << card;
        m_leaveButtons << leave;
    }
}

// Sets what is visible from m_loading, m_error and m_view, and reads no server data itself. It has
// to run after each change of these and after showView, whose new widgets take their visibility
// from here.
void OrgPanelPage::refreshLook()
{
    // A finished load without a view counts as failed even without an error text; the message then
    // falls back to kLoadFailed. Content therefore implies that m_view holds a value, which the
    // lines below rely on.
    const bool failed = !m_loading && (m_error || !m_view);
    const bool content = !m_loading && !failed;
    m_body->setMaxWidth(failed ? PageBody::kNarrow : PageBody::kWide);
    if (failed)
        m_errorState->setMessage(shownLine(m_error.value_or(kLoadFailed)));
    m_errorState->setVisible(failed);

    const OrgInfo *org = content && m_view->org ? &*m_view->org : nullptr;
    const QString status = org ? org->status : QString();
    // A rejected request does not yet make an organisation of its own, so the page keeps its
    // general title, as it does when there is none.
    const bool named = org && status != QLatin1String("rejected");
    m_header->setTitle(named ? shownLine(org->name) : kTitle);

    const bool invites = content && !m_inviteCards.isEmpty();
    for (OfferCard *card : std::as_const(m_inviteCards))
        card->setVisible(invites);
    m_inviteGap->setVisible(invites);

    m_pending->setVisible(content && status == QLatin1String("pending"));
    const bool rejected = content && status == QLatin1String("rejected");
    m_rejected->setVisible(rejected);
    m_rejectedGap->setVisible(rejected);
    const bool suspended = content && status == QLatin1String("suspended");
    m_suspended->setVisible(suspended);
    m_suspendedGap->setVisible(suspended);

    const bool intro = content && (!org || status == QLatin1String("rejected"));
    // When the intro applies but requests are switched off, the closed notice takes the place of
    // the steps, the prices and the form.
    const bool open = intro && m_view->enabled;
    m_closed->setVisible(intro && !open);
    m_steps->setVisible(open);
    if (m_planPrices)
        m_planPrices->setVisible(open);
    if (m_form)
        m_form->setVisible(open);

    // The view stays in the state after a failed retry, but only the error shows.
    if (!content)
        m_admin->clear();
    // The column also holds a spacer, which has no widget and is passed over.
    for (int i = 0; i < m_membershipColumn->count(); ++i) {
        if (QWidget *widget = m_membershipColumn->itemAt(i)->widget())
            widget->setVisible(content);
    }

    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    emit changed();
}

// Every change of m_busy after construction goes through here, so the buttons and the listeners of
// changed always follow the flag.
void OrgPanelPage::setBusy(bool busy)
{
    m_busy = busy;
    refreshBusy();
    emit changed();
}

// Writes the invite cards in full and passes the busy state to the leave buttons, the form and the
// admin section. It serves both a new view and a change of m_busy, which is why the card content
// is set here and not in showInvites.
void OrgPanelPage::refreshBusy()
{
    for (qsizetype i = 0; i < m_inviteCards.size() && i < m_shownInvites.size(); ++i) {
        const OrgInvite invite = m_shownInvites[i];
        OfferCard::Content content;
        content.icon = Icon::business;
        content.eyebrow = kInviteEyebrow;
        content.title = shownLine(invite.orgName);
        content.quote = kInviteQuote;
        content.primaryLabel = kAccept;
        content.secondaryLabel = kDecline;
        // While busy the cards keep their labels but get no actions, so a press cannot start a
        // second request.
        if (!m_busy) {
            // The invite is captured as a copy, so the press answers the invite shown on the card
            // even if m_shownInvites is replaced later.
            content.primaryAction = [this, invite] {
                OrderedJsonObject body = orgaction::respond(invite.id, true);
                startDetached(sendOrgAction(std::move(body), kAccepted), lcOrg, "accepting");
            };
            content.secondaryAction = [this, invite] {
                OrderedJsonObject body = orgaction::respond(invite.id, false);
                startDetached(sendOrgAction(std::move(body), kDeclined), lcOrg, "declining");
            };
        }
        // Set on each pass because a kept card may now stand for another invite, and the key has
        // to follow the invite, not the card.
        m_inviteCards[i]->setProperty(kFocusKey, QStringLiteral("invite:%1").arg(invite.id));
        m_inviteCards[i]->setContent(content);
    }
    for (PanelButton *leave : std::as_const(m_leaveButtons))
        leave->setEnabled(!m_busy);
    if (m_form)
        m_form->setBusy(m_busy);
    m_admin->setBusy(m_busy);
}

// Climbs from the focused widget towards the page and returns the first key found. A button inside
// an invite card has none of its own and so reports the card's key; without any key on the way the
// result is empty.
QString OrgPanelPage::focusedKey() const
{
    for (QWidget *w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        const QVariant key = w->property(kFocusKey);
        if (key.isValid())
            return key.toString();
    }
    return {};
}

void OrgPanelPage::restoreFocus(const QString &key)
{
    if (key.isEmpty())
        return;
    const QList<QWidget *> widgets = m_body->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // Discarded widgets remain children of the page until the next turn and still carry their
        // key. They are hidden, so the visibility test passes over them and finds the new widget.
        if (widget->property(kFocusKey).toString() != key || !widget->isVisible())
            continue;
        QWidget *target = widget;
        // A keyed card may not take the focus itself. Then it goes to the first visible child that
        // can, which need not be the same button of the card as before.
        if (target->focusPolicy() == Qt::NoFocus) {
            for (QWidget *inside : widget->findChildren<QWidget *>()) {
                if (inside->focusPolicy() != Qt::NoFocus && inside->isVisible()) {
                    target = inside;
                    break;
                }
            }
        }
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace tarovel
