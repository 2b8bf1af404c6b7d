/*
 * Builds the wallet page and drives it through loading, topping up and waiting for the new
 * balance. The constructor makes the cards once; afterwards the state sits in members, and
 * refreshLook and refreshForm redraw from them. loadWallet stores what it fetched and hands it to
 * showWallet, which fills the cards, preset chips and ledger. A top-up notes the balance and opens
 * the gateway; once the app is active again, a timed run of silent loads compares the balance with
 * the noted one. The coroutines can outlive the page, so they check a QPointer after a wait before
 * touching members.
 */
#include "wallet_page.h"

#include "pill_chip.h"
#include "wallet_service.h"
#include "wallet_transaction_row.h"

#include "client/core/api_error.h"
#include "client/core/app_lifecycle.h"
#include "client/core/failure_text.h"
#include "client/core/open_external_url.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/core/timers.h"
#include "client/ui/digits_only_formatter.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/field_label.h"
#include "client/ui/fit_label.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/page_body.h"
#include "client/ui/page_header.h"
#include "client/ui/page_refresh.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/section_header.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/two_column_layout.h"
#include "client/ui/wrap_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QtMath>
#include <QVBoxLayout>

#include <algorithm>

// Passed to every startDetached call here with a phrase naming the task, since nothing awaits
// those coroutines.
Q_LOGGING_CATEGORY(lcWallet, "tarovel.store.wallet")

namespace tarovel {

namespace {

namespace st = tokens::wallet;

const QString kTitle = QStringLiteral("کیف پول");
const QString kSubtitle = QStringLiteral("موجودی خود را شارژ کنید و هنگام خرید، بدون رفتن به درگاه پرداخت کنید.");
// For every failure that is not the API client's own, above all an answer of the wrong shape.
const QString kLoadFailed = QStringLiteral("خطا در دریافت کیف پول");
const QString kLedgerTitle = QStringLiteral("گردش حساب");
const QString kEmptyTitle = QStringLiteral("هنوز تراکنشی ندارید");
const QString kEmptyMessage =
    QStringLiteral("پس از اولین شارژ یا اولین بازگشت وجه، گردش حساب شما اینجا نمایش داده می\u200cشود.");

const QString kBalanceLabel = QStringLiteral("موجودی کیف پول");
const QString kRewardLabel = QStringLiteral("مجموع بازگشت وجه و پاداش");
const QString kRewardNote = QStringLiteral("آنچه تا امروز از خریدها و معرفی\u200cها به کیف پول شما برگشته");

const QString kClubTitle = QStringLiteral("چطور شارژ می\u200cشود؟");
// The club sentence comes in three pieces with a percentage between each two. The spaces at the
// inner ends belong to the sentence, and showWallet counts the lengths of the pieces to find where
// the percentages stand.
const QString kClubLead = QStringLiteral("از هر خریدی که با درگاه پرداخت انجام دهید، ");
const QString kClubMiddle = QStringLiteral(
    " مبلغ به کیف پول شما برمی\u200cگردد. هر کسی هم که با کد معرف شما ثبت\u200cنام کند، از هر خرید او ");
const QString kClubTail =
    QStringLiteral(" به کیف پول شما اضافه می\u200cشود — آن خرید هم باید از درگاه پرداخت انجام شده باشد.");
const QString kClubGeneral = QStringLiteral(
    "از خریدهایی که با درگاه پرداخت انجام می\u200cدهید و از خریدِ کسانی که با کد معرف شما ثبت\u200cنام "
    "می\u200cکنند، بخشی به کیف پول شما برمی\u200cگردد.");
const QChar kPercentSign(0x066A);

const QString kTopUpTitle = QStringLiteral("افزایش موجودی");
const QString kAmountLabel = QStringLiteral("مبلغ (تومان)");
const QString kDefaultHint = QStringLiteral("100000");
const QString kPay = QStringLiteral("پرداخت و شارژ");
const QString kNoAmount = QStringLiteral("مبلغ را وارد کنید.");
const QString kBelowMinimum = QStringLiteral("حداقل مبلغ شارژ %1 است.");
const QString kAboveMaximum = QStringLiteral("حداکثر مبلغ شارژ %1 است.");
const QString kLimits = QStringLiteral("از %1 تا %2");
const QString kOpenFailed = QStringLiteral("باز کردن درگاه پرداخت ممکن نشد. دوباره تلاش کنید.");
const QString kReturnHint = QStringLiteral("پس از پرداخت به اپ برگردید؛ موجودی چند لحظه بعد به\u200cروز می\u200cشود.");
const QString kCharged = QStringLiteral("کیف پول شما شارژ شد.");

QVBoxLayout *tightColumn(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

PaletteColor white(qreal alpha = 1.0)
{
    return fixedColor(withAlpha(Qt::white, alpha));
}

// An icon tile on the brand gradient: white on a faint white fill.
IconBox *brandTile(Icon icon, int side, qreal glyph)
{
    auto *tile = new IconBox(icon, side);
    tile->setCornerRadius(st::balanceCard::iconRadius);
    tile->setGlyphSize(glyph);
    tile->setFill(white(st::balanceCard::iconFillAlpha));
    tile->setIconColor(white());
    return tile;
}

// The thin line across the balance card.
class BrandRule : public QWidget
{
public:
    BrandRule() { setFixedHeight(tokens::hairline::width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), withAlpha(Qt::white, st::balanceCard::lineAlpha));
    }
};

// Tells showLedger whether a row would look the same. A field added to WalletTransaction has to be
// compared here too, or a change in it alone would leave the old row on screen.
bool sameEntry(const WalletTransaction &a, const WalletTransaction &b)
{
    return a.amount == b.amount && a.kind == b.kind && a.title == b.title && a.note == b.note
        && a.balanceAfter == b.balanceAfter && a.createdAt == b.createdAt;
}

// Both limits are inclusive and a missing one does not restrict, matching refusalOf. With a
// minimum of 150000 and a maximum of 600000, only the 200000 and 500000 presets pass.
bool presetAllowed(qint64 amount, const Wallet &wallet)
{
    return (!wallet.topupMin || amount >= *wallet.topupMin) && (!wallet.topupMax || amount <= *wallet.topupMax);
}

} // namespace

// The number is first written with exactly two decimals, so there is always a point and the zeros
// of a whole number are not at the end: 10 becomes "10.00", loses ".00" and stays 10. The zeros go
// before the point is replaced, because the pattern looks for the plain one.
QString formatClubPercent(double percent)
{
    static const QRegularExpression trailingZeros(QStringLiteral("\\.?0+$"));
    QString text = QString::number(percent, 'f', 2);
    text.remove(trailingZeros);
    text.replace(QLatin1Char('.'), QChar(0x066B));
    return toPersianDigits(text);
}

WalletPage::WalletPage(ApiClient &api, RefreshTick &tick, QWidget *parent)
    : WalletPage(api, tick, Options{}, parent)
{
}

// Builds every widget before the first refresh, since refreshForm and refreshLook use them without
// null checks. The API client, tick and timers are held by reference and must outlive the page.
WalletPage::WalletPage(ApiClient &api, RefreshTick &tick, Options options, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_tick(tick)
    , m_timers(options.timers ? *options.timers : systemTimers())
    , m_stack(new QStackedLayout(this))
    , m_body(new PageBody(PageBody::kWide))
{
    setObjectName(QStringLiteral("walletPage"));
    // The order sets the stack's indexes: 0 is the loading look and 1 the body, the numbers
    // refreshLook uses.
    m_stack->addWidget(makeLoadingLook());
    m_stack->addWidget(m_body);

    m_body->addChild(new PageHeader(kTitle, kSubtitle));
    m_errorState = new ErrorState(QString(), [this] { startLoad(false); });
    // A server's message with an unbroken word in it is cut at the page's
    // edge instead of setting the page's width; so is the form's below.
    m_errorState->setMinimumWidth(1);
    m_body->addChild(m_errorState);

    // In the page's column itself, like everything below: a container of
    // their own would cut the cards' shadows off.
    auto *columns = new TwoColumnLayout(nullptr, TwoColumnLayout::kDefaultBreakpoint);
    QWidget *balance = buildBalanceCard();
    QWidget *club = buildClubCard();
    QWidget *topUp = buildTopUpCard();
    columns->addStartWidget(balance);
    columns->addStartWidget(club);
    columns->addEndWidget(topUp);
    m_body->column()->addLayout(columns);

    auto *ledgerGap = new QWidget;
    ledgerGap->setFixedHeight(st::page::ledgerGap);
    m_body->addChild(ledgerGap);
    auto *ledgerHeader = new SectionHeader(kLedgerTitle);
    m_body->addChild(ledgerHeader);
    // The parts shown or hidden together on a failed load. The ledger card and the empty state
    // stay out of the list because they also depend on whether there are entries.
    m_walletLook = {balance, club, topUp, ledgerGap, ledgerHeader};

    // Entries are made as they come near the view, so a long ledger opens as
    // fast as a short one.
    m_ledger = new LazyColumn([this](int index) -> QWidget * {
        // Reads the entry at the time the row is made, so m_ledgerEntries must already hold the
        // new list when the column is reset. The flag is false for the first row only.
        return new WalletTransactionRow(m_ledgerEntries[index], index > 0);
    });
    m_ledger->setObjectName(QStringLiteral("ledger"));
    m_ledgerCard = new PanelCard;
    m_ledgerCard->setObjectName(QStringLiteral("ledgerCard"));
    m_ledgerCard->setPadding(tokens::panelCard::padding, st::transactionRow::cardPadV);
    m_ledgerCard->setChild(m_ledger);
    m_body->addChild(m_ledgerCard);
    m_emptyLedger = new EmptyState(Icon::receiptLong, kEmptyTitle, kEmptyMessage);
    m_emptyLedger->setObjectName(QStringLiteral("emptyLedger"));
    m_body->addChild(m_emptyLedger);

    AppLifecycle &lifecycle = options.lifecycle ? *options.lifecycle : appLifecycle();
    // With the page as the receiver, Qt drops these connections when the page is destroyed, though
    // the lifecycle and the tick live on.
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &WalletPage::onAppResumed);
    connect(&m_tick, &RefreshTick::changed, this, [this] { startLoad(true); });
    connectPageRefresh(this, m_body, [this] { startLoad(false); });

    // Setting the text fires textChanged and so runs amountEdited, which needs the finished form.
    if (options.initialAmount > 0)
        m_amountField->setText(QString::number(options.initialAmount));
    // Without an initial amount no text change has fired, so this call is what first hides the
    // empty notice slot and sets the amount line.
    refreshForm();
    refreshLook();
    startLoad(false);
}

// Defined here because the header only forward-declares RepeatingTimer, and the unique_ptr needs
// the complete type to delete it.
WalletPage::~WalletPage() = default;

// Builds the card with its two figures still blank; showWallet fills them after each successful
// load. The card is returned without a parent and gets one when the columns join the page's
// layout.
QWidget *WalletPage::buildBalanceCard()
{
    namespace bc = st::balanceCard;
    auto *card = new PanelCard(CardVariant::brand);
    card->setObjectName(QStringLiteral("balanceCard"));
    card->setPadding(st::page::cardPadding, st::page::cardPadding);
    auto *content = new QWidget;
    QVBoxLayout *column = tightColumn(content);

    // A layout without a parent holds its widgets only loosely; they become children of the
    // content once it is added to the column below.
    auto *upper = new QHBoxLayout;
    upper->setSpacing(bc::iconGap);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(bc::figureGap);
    figures->addWidget(makeKitLabel(kBalanceLabel, bc::label, content, white(bc::labelAlpha)));
    m_balanceFigure = new FitLabel;
    m_balanceFigure->setObjectName(QStringLiteral("balanceFigure"));
    m_balanceFigure->setPixelSize(bc::figure.px);
    m_balanceFigure->setWeight(bc::figure.weight);
    m_balanceFigure->setLineHeight(bc::figureLineHeight);
    m_balanceFigure->setColor(white());
    figures->addWidget(m_balanceFigure);
    // The stretch of 1 gives the figures the width the icon tile leaves over.
    upper->addLayout(figures, 1);
    upper->addWidget(brandTile(Icon::accountBalanceWallet, bc::iconSide, bc::iconPx), 0, Qt::AlignTop);
    column->addLayout(upper);

    column->addSpacing(bc::lineGap);
    column->addWidget(new BrandRule);
    column->addSpacing(bc::lineGap);

    auto *lower = new QHBoxLayout;
    lower->setSpacing(bc::iconGap);
    lower->addWidget(brandTile(Icon::redeem, bc::rewardIconSide, bc::rewardIconPx), 0, Qt::AlignTop);
    auto *rewards = new QVBoxLayout;
    rewards->setSpacing(0);
    rewards->addWidget(makeKitLabel(kRewardLabel, bc::rewardLabel, content, white(bc::labelAlpha)));
    m_rewardFigure = makeKitLabel(QString(), bc::rewardFigure, content, white());
    m_rewardFigure->setObjectName(QStringLiteral("rewardFigure"));
    rewards->addWidget(m_rewardFigure);
    KitLabel *note = makeKitLabel(kRewardNote, bc::rewardNote, content, white(bc::labelAlpha));
    note->setLineHeight(bc::rewardNoteLineHeight);
    rewards->addWidget(note);
    lower->addLayout(rewards, 1);
    column->addLayout(lower);

    card->setChild(content);
    return card;
}

// Starts with the wording that names no percentages. showWallet swaps in the detailed sentence
// when both are known and goes back to this one when either is missing.
QWidget *WalletPage::buildClubCard()
{
    namespace cc = st::clubCard;
    auto *card = new PanelCard(CardVariant::soft);
    card->setObjectName(QStringLiteral("clubCard"));
    card->setPadding(st::page::cardPadding, st::page::cardPadding);
    auto *content = new QWidget;
    QVBoxLayout *column = tightColumn(content);
    column->addWidget(makeKitLabel(kClubTitle, cc::title, content));
    column->addSpacing(cc::textGap);
    m_clubText = makeKitLabel(kClubGeneral, cc::text, content, &AppPalette::textMuted);
    m_clubText->setObjectName(QStringLiteral("clubText"));
    m_clubText->setLineHeight(cc::lineHeight);
    column->addWidget(m_clubText);
    card->setChild(content);
    return card;
}

// Builds the form whose state refreshForm draws: the chips, the amount line, the notice and the
// button. A chip tap and typing both end up in the text field, which is the one place the amount
// is kept.
QWidget *WalletPage::buildTopUpCard()
{
    namespace tc = st::topUpCard;
    auto *card = new PanelCard;
    card->setObjectName(QStringLiteral("topUpCard"));
    card->setPadding(st::page::cardPadding, st::page::cardPadding);
    auto *content = new QWidget;
    QVBoxLayout *column = tightColumn(content);

    auto *header = new QHBoxLayout;
    header->setSpacing(tc::iconGap);
    header->addWidget(new IconBox(Icon::add, tc::iconSide), 0, Qt::AlignVCenter);
    header->addWidget(makeKitLabel(kTopUpTitle, tc::title, content), 1, Qt::AlignVCenter);
    column->addLayout(header);

    // In the card's column, so the selected chip's glow has room below it.
    column->addSpacing(tc::chipsGap);
    auto *chips = new WrapRow(tc::chipGap, tc::chipGap);
    // Chips are appended in the order of kTopUpPresets, and showWallet and refreshForm pair the
    // two lists by index, so neither may be reordered or filtered alone. The callback copies the
    // amount, as the loop variable is gone by the time of a tap.
    for (const qint64 amount : kTopUpPresets) {
        auto *chip = new PillChip(formatPersianNumber(amount), false, [this, amount] { chooseAmount(amount); });
        chip->setObjectName(QStringLiteral("preset%1").arg(amount));
        chips->addWidget(chip);
        m_chips << chip;
    }
    column->addLayout(chips);
    column->addSpacing(tc::chipsGap);

    auto *label = new FieldLabel(kAmountLabel);
    column->addWidget(label);
    m_amountField = new QLineEdit;
    m_amountField->setObjectName(QStringLiteral("amountField"));
    // Digits run left to right even on a right-to-left page.
    m_amountField->setLayoutDirection(Qt::LeftToRight);
    m_amountField->setAlignment(Qt::AlignCenter);
    m_amountField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_amountField->setFont(KitLabel::kitFont(tc::amount));
    m_amountField->setMinimumHeight(tc::fieldHeight);
    m_amountField->setPlaceholderText(kDefaultHint);
    m_amountField->setAccessibleName(kAmountLabel);
    DigitsOnlyFormatter::attach(m_amountField);
    // textChanged, unlike textEdited, also fires for setText, so chips and the initial amount go
    // through the same handler as typing.
    connect(m_amountField, &QLineEdit::textChanged, this, &WalletPage::amountEdited);
    column->addWidget(m_amountField);

    column->addSpacing(tc::lineGap);
    m_amountLine = makeKitLabel(QString(), tc::line, content, &AppPalette::textMuted);
    m_amountLine->setObjectName(QStringLiteral("amountLine"));
    m_amountLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_amountLine->setMaxLines(1);
    // One line's height even while empty, so the form does not jump as the user types.
    m_amountLine->setMinimumHeight(qCeil(tc::line.px * tokens::kitLabel::lineHeight));
    column->addWidget(m_amountLine);

    m_formNotice = new NoticeBox(Tone::danger);
    m_formNotice->setObjectName(QStringLiteral("formError"));
    m_formNotice->setMinimumWidth(1);
    // The slot carries the gap above the notice as its own margin, so hiding the slot removes the
    // notice and the gap together.
    auto *noticeSlot = new QWidget;
    noticeSlot->setObjectName(QStringLiteral("formErrorSlot"));
    QVBoxLayout *noticeColumn = tightColumn(noticeSlot);
    noticeColumn->setContentsMargins(0, tc::noticeGap, 0, 0);
    noticeColumn->addWidget(m_formNotice);
    column->addWidget(noticeSlot);

    column->addSpacing(tc::buttonGap);
    m_payButton = new PanelButton(kPay, PanelButtonVariant::primary, PanelButtonSize::md);
    m_payButton->setObjectName(QStringLiteral("payButton"));
    // Chosen once, from the page's direction at the time of building.
    m_payButton->setIcon(isRightToLeft() ? Icon::arrowBack : Icon::arrowForward);
    m_payButton->setIconAfter(true);
    m_payButton->setExpand(true);
    m_payButton->setAction([this] { startDetached(startTopUp(), lcWallet, "starting a top-up"); });
    column->addWidget(m_payButton);

    card->setChild(content);
    return card;
}

// The timer is null before the first run and remains, stopped, after a run ends, so both cases are
// checked.
bool WalletPage::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

// A number too large for 64 bits fails to convert and gives none, just like an empty field, and
// refusalOf then answers as if no amount had been entered.
std::optional<qint64> WalletPage::parsedAmount() const
{
    const QString text = m_amountField->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // 64 bits: ten digits pass the 32-bit range.
    const qint64 amount = text.toLongLong(&ok);
    return ok ? std::optional(amount) : std::nullopt;
}

QList<PillChip *> WalletPage::presetChips() const
{
    QList<PillChip *> shown;
    // isHidden rather than isVisible: a chip nobody hid still counts while the page is not on
    // screen or the loading look covers it, when isVisible would be false for all of them.
    std::copy_if(m_chips.cbegin(), m_chips.cend(), std::back_inserter(shown),
                 [](const PillChip *chip) { return !chip->isHidden(); });
    return shown;
}

// Starts a load from plain callbacks, which cannot await it.
void WalletPage::startLoad(bool silent)
{
    startDetached(loadWallet(silent), lcWallet, "loading the wallet");
}

// Fetches the wallet and shows it or the failure. A silent load changes nothing until it succeeds,
// but its success also clears an earlier error and ends a loading look started by another load.
QCoro::Task<> WalletPage::loadWallet(bool silent)
{
    QPointer self(this);
    if (!silent) {
        m_loading = true;
        m_loadError.reset();
        refreshLook();
    }
    WalletService service(m_api);
    std::optional<Wallet> fetched;
    QString failure;
    // The failure is only turned into text here. No member may be touched before the check below,
    // as the page can be destroyed during the wait.
    try {
        fetched = co_await service.fetchWallet();
    } catch (...) {
        failure = failureText(std::current_exception(), kLoadFailed);
    }
    // Loads are not serialised: whichever ends last decides what is shown.
    if (!self)
        co_return;
    if (fetched) {
        // m_wallet is set before showWallet runs, because the refreshForm call inside it reads the
        // limits from the member.
        m_wallet = std::move(fetched);
        m_loading = false;
        m_loadError.reset();
        showWallet(*m_wallet);
    } else {
        // A failed silent load leaves the last wallet, or the error already shown, in place.
        if (silent)
            co_return;
        m_loading = false;
        m_loadError = failure;
    }
    refreshLook();
}

// Gives the message for an amount that cannot be sent, or none if it may go. Until a wallet is
// loaded the limits are unknown, so any amount from 1 up passes here. An amount equal to a limit
// is accepted.
std::optional<QString> WalletPage::refusalOf(std::optional<qint64> amount) const
{
    if (!amount || *amount < 1)
        return kNoAmount;
    if (m_wallet && m_wallet->topupMin && *amount < *m_wallet->topupMin)
        return kBelowMinimum.arg(formatToman(*m_wallet->topupMin));
    if (m_wallet && m_wallet->topupMax && *amount > *m_wallet->topupMax)
        return kAboveMaximum.arg(formatToman(*m_wallet->topupMax));
    return std::nullopt;
}

// Holds the amount, the service and the address in the coroutine's own frame, so it can finish
// opening the gateway without the page. The button stays in its loading state from the request
// until the gateway has been opened or something failed.
QCoro::Task<> WalletPage::startTopUp()
{
    const std::optional<qint64> amount = parsedAmount();
    if (std::optional<QString> refusal = refusalOf(amount)) {
        setFormError(std::move(refusal));
        co_return;
    }
    // Drops a second tap while the first is under way, which would otherwise ask for another
    // payment.
    if (m_busy)
        co_return;
    QPointer self(this);
    m_formError.reset();
    setBusy(true);
    WalletService service(m_api);
    try {
        const QString url = co_await service.topUp(*amount);
        // Noted after the request and before the browser opens, so a reload that ended during the
        // request still counts as the state before paying. With no wallet loaded there is nothing
        // to compare, and pollRead will not report a charge.
        if (self)
            m_balanceBeforeTopUp = m_wallet ? std::optional(m_wallet->balance) : std::nullopt;
        // The gateway opens even when the page went meanwhile: the user asked for it.
        co_await openExternalUrl(url);
        // Only now does coming back to the app mean a return from the gateway. A failure jumps
        // past this, so it does not arm the polling.
        if (self) {
            m_awaitingReturn = true;
            showSnack(this, kReturnHint, kReturnHintDuration);
        }
    } catch (const ApiError &e) {
        // The API client's own errors carry a message to show; the other failures share one
        // general text.
        if (self)
            setFormError(e.message());
    } catch (const std::exception &) {
        if (self)
            setFormError(kOpenFailed);
    } catch (...) {
        if (self)
            setFormError(kOpenFailed);
    }
    // Reached after success and failure alike, so the button cannot stay in its loading state.
    if (self)
        setBusy(false);
}

// Runs at every change of the app's state, so it acts only on becoming active with a top-up
// outstanding.
void WalletPage::onAppResumed(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_awaitingReturn)
        return;
    // Cleared first, so switching away and back again does not start the polling over.
    m_awaitingReturn = false;
    startBalancePolling();
}

// Ends the previous run, numbers the new one and refills the tries. The load made at once only
// refreshes what is shown; the comparison with the noted balance begins with the first tick's
// read.
void WalletPage::startBalancePolling()
{
    stopPolling();
    const int run = ++m_pollRun;
    m_pollTriesLeft = kPollTries;
    startLoad(true);
    // The callback keeps its run number by value, so it can be told apart from later runs.
    m_pollTimer = m_timers.every(kPollPeriod, [this, run] { pollTick(run); });
}

void WalletPage::pollTick(int run)
{
    // The timer is the page's own, so no tick comes once the page is gone.
    if (!isCurrentRun(run))
        return;
    // Counted down before reading: with 40 tries and a period of 5 seconds, 39 ticks read and the
    // 40th, after 200 seconds, only stops the timer.
    if (--m_pollTriesLeft <= 0) {
        stopPolling();
        return;
    }
    startDetached(pollRead(run), lcWallet, "reading the balance");
}

// One read of a run: reloads silently, then decides whether the top-up has arrived.
QCoro::Task<> WalletPage::pollRead(int run)
{
    QPointer self(this);
    co_await loadWallet(true);
    // Ticks do not wait for each other's reads: a read that ends after its
    // run did (the balance already moved, or a new top-up started another
    // run) changes nothing.
    if (!self || !isCurrentRun(run))
        co_return;
    // Any difference ends the wait, up or down. With 50000 noted, a balance of 50000 keeps the run
    // going and 150000 ends it. A failed read leaves the earlier wallet to be compared.
    if (!m_wallet || !m_balanceBeforeTopUp || m_wallet->balance == *m_balanceBeforeTopUp)
        co_return;
    // Stopping first makes isCurrentRun false for reads still under way, so the charge is
    // announced once. The page listens to this tick as well; the load that follows is silent.
    stopPolling();
    m_tick.bump();
    showSnackText(this, kCharged);
}

void WalletPage::stopPolling()
{
    // Stopped, not deleted: this may run inside the timer's own tick.
    if (m_pollTimer)
        m_pollTimer->stop();
}

// The number rules out earlier runs, and the timer check rules out the latest run once it has
// stopped, since stopping does not change the number.
bool WalletPage::isCurrentRun(int run) const
{
    return run == m_pollRun && isPolling();
}

void WalletPage::setFormError(std::optional<QString> message)
{
    m_formError = std::move(message);
    refreshForm();
    emit changed();
}

void WalletPage::setBusy(bool busy)
{
    m_busy = busy;
    refreshForm();
    emit changed();
}

// Any change of the text withdraws the last refusal, as it spoke of the former amount.
void WalletPage::amountEdited()
{
    m_formError.reset();
    refreshForm();
    emit changed();
}

// setText stays quiet when the field already holds this number, so the error is cleared and the
// form redrawn here as well; otherwise tapping the chip already chosen would leave an old error
// standing.
void WalletPage::chooseAmount(qint64 amount)
{
    m_amountField->setText(QString::number(amount));
    m_formError.reset();
    refreshForm();
    emit changed();
}

// Fills everything that depends on the wallet's data. It leaves the choice between loading, error
// and content to refreshLook, which loadWallet calls next.
void WalletPage::showWallet(const Wallet &wallet)
{
    m_balanceFigure->setText(formatToman(wallet.balance));
    m_rewardFigure->setText(formatToman(wallet.sumRewardCredits()));

    // The detailed sentence needs both percentages; with only one known it would have a hole.
    if (wallet.cashbackPercent && wallet.referralPercent) {
        const QString cashback = formatClubPercent(*wallet.cashbackPercent) + kPercentSign;
        const QString referral = formatClubPercent(*wallet.referralPercent) + kPercentSign;
        m_clubText->setText(kClubLead + cashback + kClubMiddle + referral + kClubTail);
        // Offsets count characters in the string's order, not positions on screen. For 5 percent
        // the inserted text is two characters, digit and sign, so the second percentage starts at
        // the lead's length plus 2 plus the middle's length.
        const int cashbackAt = int(kClubLead.size());
        const int referralAt = cashbackAt + int(cashback.size() + kClubMiddle.size());
        m_clubText->setWeightRuns({{{cashbackAt, int(cashback.size())}, st::clubCard::percentWeight},
                                   {{referralAt, int(referral.size())}, st::clubCard::percentWeight}});
    } else {
        m_clubText->setText(kClubGeneral);
    }

    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setVisible(presetAllowed(kTopUpPresets[i], wallet));
    // The server's minimum doubles as the example amount, in plain digits like those a chip writes
    // into the field.
    m_amountField->setPlaceholderText(wallet.topupMin ? QString::number(*wallet.topupMin) : kDefaultHint);
    showLedger(wallet.transactions);
    refreshForm();
}

void WalletPage::showLedger(const QList<WalletTransaction> &entries)
{
    // A poll reads the same ledger again and again: the rows stay, and with
    // them the scroll position and the focus.
    if (std::equal(entries.cbegin(), entries.cend(), m_ledgerEntries.cbegin(), m_ledgerEntries.cend(), sameEntry))
        return;
    // The list is replaced before the reset, because the column's row maker reads its entries from
    // it.
    m_ledgerEntries = entries;
    m_ledger->reset(int(m_ledgerEntries.size()));
}

// Redraws the form from the field, the error, the busy flag and the loaded limits. It never writes
// to the field, so it can run from the field's own change signal.
void WalletPage::refreshForm()
{
    const std::optional<qint64> amount = parsedAmount();
    // Compares values, not text, so typing 100000 lights the same chip as tapping it. An empty
    // optional equals no preset and clears them all.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(amount == kTopUpPresets[i]);

    QString line;
    // Echoes the amount in words of money from 1 up. For an empty field or 0 it shows the range
    // instead, and nothing unless both limits are known.
    if (amount && *amount >= 1)
        line = formatToman(*amount);
    else if (m_wallet && m_wallet->topupMin && m_wallet->topupMax)
        line = kLimits.arg(formatToman(*m_wallet->topupMin), formatToman(*m_wallet->topupMax));
    m_amountLine->setText(line);

    // The notice keeps its old text when there is no error, which is not seen because its slot is
    // hidden below.
    if (m_formError)
        m_formNotice->setText(shownLine(*m_formError));
    m_formNotice->parentWidget()->setVisible(m_formError.has_value());
    m_payButton->setLoading(m_busy);
}

// Picks one of three looks from the state: loading, failed or the wallet. It must run after each
// change to m_loading, m_loadError, m_wallet or the ledger's entries.
void WalletPage::refreshLook()
{
    // A recorded error wins over a wallet loaded earlier, so a failed reload that was not silent
    // hides the old figures until a load succeeds.
    const bool failed = !m_loading && (m_loadError || !m_wallet);
    m_body->setMaxWidth(failed ? PageBody::kNarrow : PageBody::kWide);
    if (failed)
        m_errorState->setMessage(shownLine(m_loadError.value_or(kLoadFailed)));
    m_errorState->setVisible(failed);
    for (QWidget *widget : std::as_const(m_walletLook))
        widget->setVisible(!failed);
    // Exactly one of the ledger card and the empty state shows when the load has not failed, and
    // neither when it has.
    m_ledgerCard->setVisible(!failed && !m_ledgerEntries.isEmpty());
    m_emptyLedger->setVisible(!failed && m_ledgerEntries.isEmpty());
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    emit changed();
}

} // namespace tarovel
