/*
 * Takes a purchase or a renewal from the first tap to a message about its outcome. buyProduct asks
 * for a plan or tier where there is a choice; then both entry points ask how to pay, send the
 * order under a blocking loader and pass the answer to handleCheckoutResult, which reports success
 * or opens the payment link and starts a detached poll. The flow is a child of its page and can be
 * destroyed during a wait, so steps that touch it afterwards test a QPointer first. m_busy admits
 * one purchase or renewal at a time, and m_pollGeneration retires older polls.
 */
#include "checkout_flow.h"

#include "preorder_notice.h"
#include "purchases_service.h"
#include "store_dialog.h"
#include "wallet_service.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/json_reader.h"
#include "client/core/open_external_url.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/ui/blocking_loader.h"
#include "client/ui/chevron_icon.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/option_tile.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCheckout, "tarovel.store.checkout")

namespace tarovel {

namespace {

namespace st = tokens::store::checkout;
using namespace std::chrono_literals;

const QString kOk = QStringLiteral("باشه");
const QString kCancel = QStringLiteral("انصراف");
const QString kPayableAmount = QStringLiteral("مبلغ قابل پرداخت: ");
const QString kGatewayTitle = QStringLiteral("درگاه پرداخت");
const QString kGatewaySubtitle = QStringLiteral("پرداخت اینترنتی با کارت بانکی");
const QString kWalletTitle = QStringLiteral("کیف پول");
const QString kBalance = QStringLiteral("موجودی: ");
const QString kAfterPayment = QStringLiteral(" — پس از پرداخت: ");
const QString kNotEnough = QStringLiteral(" — کافی نیست؛ از بخش «کیف پول» شارژ کنید");
const QString kPickPlanTitle = QStringLiteral("انتخاب پکیج ");
const QString kPickPlanSubtitle = QStringLiteral("مدت اشتراک را انتخاب کنید.");
const QString kDaysLong = QStringLiteral(" روزه");
const QString kDays = QStringLiteral(" روز");
const QString kToman = QStringLiteral(" تومان");
const QString kPickTierTitle = QStringLiteral("انتخاب پلن ");
const QString kPickTierSubtitle = QStringLiteral("پلن موردنظرتان را انتخاب کنید.");
const QString kPreorder = QStringLiteral("پیش\u200cخرید");
const QString kSoon = QStringLiteral("بزودی");
const QString kWaiting = QStringLiteral("در انتظار");
const QString kPartsSeparator = QStringLiteral(" · ");
const QString kContinuePreorder = QStringLiteral("ادامه پیش\u200cخرید");
const QString kBuy = QStringLiteral("خرید");
const QString kRenew = QStringLiteral("تمدید ");
const QString kUnknownOutcome =
    QStringLiteral("پاسخ سرور نرسید و معلوم نیست خرید انجام شده یا نه. پیش از خریدِ دوباره، «اشتراک من» و "
                   "موجودیِ «کیف پول» را ببینید.");
const QString kPurchaseFailed = QStringLiteral("خطا در ثبت خرید.");
const QString kRenewalFailed = QStringLiteral("خطا در ثبت تمدید.");
const QString kGatewayOpenFailed = QStringLiteral("باز کردن درگاه پرداخت ممکن نشد. دوباره تلاش کن.");
const QString kOrderRegistered = QStringLiteral("سفارش ثبت شد (مبلغ ");
const QString kGatewaySoon = QStringLiteral("درگاه پرداخت به\u200cزودی فعال می\u200cشود.");
const QString kRefunded = QStringLiteral("پرداخت انجام شد و مبلغ به کیف پولت برگشت.");
const QString kPaymentIncomplete = QStringLiteral("پرداخت کامل نشد. در صورت کسر وجه، تا ۷۲ ساعت برمی\u200cگردد.");
const QString kDoneQueued = QStringLiteral(
    "پرداخت انجام شد ✅ ظرفیت فعلاً پر است؛ در صف هستی و با خالی شدنِ جا، اشتراکت خودکار فعال می\u200cشود.");
const QString kDonePreorder = QStringLiteral("پرداخت انجام شد ✅ پیش\u200cخریدت ثبت شد و پس از تأیید فعال می\u200cشود.");
const QString kDoneGift = QStringLiteral("پرداخت انجام شد ✅ هدیه ثبت شد.");
const QString kDone = QStringLiteral("پرداخت با موفقیت انجام شد. اشتراکت فعال شد ✅");

// The poll: 60 quick looks while the user is most likely paying, then
// slower ones up to 20 minutes in all.
constexpr int kPollAttempts = 128;
// 60 looks at 3 s take 3 minutes and the other 68 at 15 s take 17, which makes the 20 minutes; the
// time of the requests themselves comes on top.
constexpr int kQuickAttempts = 60;
constexpr std::chrono::milliseconds kQuickWait = 3s;
constexpr std::chrono::milliseconds kSlowWait = 15s;

const QString kGatewayValue = QStringLiteral("gateway");
const QString kWalletValue = QStringLiteral("wallet");

std::optional<PayMethod> payMethodFrom(const QVariant &value)
{
    // The tiles close the sheet with one of the two strings above. A result of another type, such
    // as an empty variant, means that no method was chosen.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    if (value.toString() == kWalletValue)
        return PayMethod::wallet;
    if (value.toString() == kGatewayValue)
        return PayMethod::gateway;
    return std::nullopt;
}

QString methodName(PayMethod method)
{
    return method == PayMethod::wallet ? PurchasesService::walletMethod : PurchasesService::gatewayMethod;
}

// The checkout answer, read before anything acts on it: a field of the wrong
// type fails the whole handling step.
struct CheckoutAnswer
{
    bool activated = false;
    // Empty when the answer has no link; the flow then only reports that the order is registered.
    QString paymentUrl;
    // Empty when the answer has no id, in which case there is nothing to poll for.
    QString orderId;
    // Kept optional so that a missing amount can fall back to the price the flow already knows,
    // while a real 0 stays 0.
    std::optional<qint64> amount;
};

CheckoutAnswer readCheckoutAnswer(const QJsonObject &answer)
{
    CheckoutAnswer read;
    read.activated = isJsonTrue(answer.value(QStringLiteral("activated")));
    read.paymentUrl = readOptionalText(answer, QStringLiteral("paymentUrl")).value_or(QString());
    read.orderId = readOptionalText(answer, QStringLiteral("orderId")).value_or(QString());
    read.amount = readOptionalInt(answer, QStringLiteral("amount"));
    return read;
}

// The price at a tile's end, with the list price struck through below it.
QWidget *makePriceTrailing(qint64 price, std::optional<qint64> listPrice)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("tilePrice"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *priceLabel = new KitLabel(formatPersianNumber(price) + kToman);
    priceLabel->setObjectName(QStringLiteral("tilePriceValue"));
    priceLabel->setTextStyle(st::tilePrice);
    priceLabel->setColor(paletteSlot(&AppPalette::text));
    priceLabel->setAlignment(Qt::AlignTrailing);
    column->addWidget(priceLabel, 0, Qt::AlignTrailing);
    // A list price counts only when it is higher: 120 is struck through under a price of 90, while
    // 90 or 80 would show no saving and is left out.
    if (listPrice && *listPrice > price) {
        auto *struck = new KitLabel(formatPersianNumber(*listPrice));
        struck->setObjectName(QStringLiteral("tileListPrice"));
        struck->setTextStyle(st::tileListPrice);
        // Works on a copy of the label's current font and changes the strike-out alone, so the
        // rest of that font stays as it was.
        QFont font = struck->font();
        font.setStrikeOut(true);
        struck->setFont(font);
        struck->setColor(paletteSlot(&AppPalette::textFaint));
        column->addWidget(struck, 0, Qt::AlignTrailing);
    }
    return box;
}

QWidget *makeNoteTrailing(const QString &note)
{
    auto *label = new KitLabel(note);
    label->setObjectName(QStringLiteral("tileNote"));
    label->setTextStyle(st::tileNote);
    label->setColor(paletteSlot(&AppPalette::textMuted));
    return label;
}

// A centred dialog over the context's window; none when it has no layers.
StoreDialog *pushDialog(QWidget *context, StoreDialog *dialog)
{
    WindowLayers *layers = WindowLayers::of(context);
    if (!layers) {
        // Without layers nothing would own the dialog, so it is deleted here, and null tells the
        // caller that its pointer is no longer valid.
        delete dialog;
        return nullptr;
    }
    ModalOptions options;
    options.placement = ModalPlacement::centre;
    layers->pushModal(dialog, options);
    return dialog;
}

void closeDialog(QWidget *dialog, const QVariant &result = {})
{
    // An empty result is what a plain close gives; a caller that waits for an answer must take it
    // as no answer.
    if (WindowLayers *layers = WindowLayers::of(dialog))
        layers->closeRoute(dialog, result);
}

// Closes the handler's busy flag whichever way the handler ends, and never
// on a flow that went away with its page.
class BusyScope
{
public:
    // The flag is passed by reference and lives inside the flow, so the QPointer has to watch the
    // same flow that holds the flag.
    BusyScope(QPointer<CheckoutFlow> flow, bool &busy)
        : m_flow(std::move(flow))
        , m_busy(busy)
    {
        m_busy = true;
    }
    ~BusyScope()
    {
        // If the flow is gone, the reference points into freed memory and must not be written.
        if (m_flow)
            m_busy = false;
    }
    // A copy would clear the flag when it was destroyed, while the handler was still at work.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<CheckoutFlow> m_flow;
    bool &m_busy;
};

} // namespace

// With the page as QObject parent, the flow is deleted along with it, which is why coroutines
// started here can outlive their own object.
CheckoutFlow::CheckoutFlow(ApiClient &api, QWidget *page, Sleep sleep)
    : QObject(page)
    , m_api(api)
    , m_page(page)
    , m_sleep(std::move(sleep))
{
}

CheckoutFlow::~CheckoutFlow() = default;

void CheckoutFlow::showInfo(const QString &message)
{
    if (!isMounted())
        return;
    auto *dialog = new StoreDialog;
    dialog->setObjectName(QStringLiteral("checkoutInfo"));
    // Two forms of the text are needed: the label gets line separators, while the width below is
    // measured on the original newlines.
    const QString shown = shownBody(message);
    // The label breaks lines at the Unicode line separator only.
    auto *label = new KitLabel(QString(shown).replace(QLatin1Char('\n'), QChar::LineSeparator));
    label->setObjectName(QStringLiteral("infoMessage"));
    label->setTextStyle(st::infoMessage);
    label->setLineHeight(st::infoLineHeight);
    label->setColor(paletteSlot(&AppPalette::text));
    dialog->column()->addWidget(label);
    auto *ok = new PanelButton(kOk, PanelButtonVariant::ghost, PanelButtonSize::md);
    ok->setObjectName(QStringLiteral("infoOk"));
    ok->setExpand(true);
    ok->setAction([dialog] { closeDialog(dialog); });
    dialog->column()->addWidget(ok);
    // As wide as the longest line wants, within the dialog limits.
    const QFontMetrics metrics(KitLabel::kitFont(st::infoMessage));
    int widest = 0;
    // Only the first kShownLineChars characters in all are measured, so text beyond them cannot
    // widen the dialog. Lines of 120 and 200 pixels give 200, plus the gap added below.
    for (const QString &line : shown.left(kShownLineChars).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    dialog->setPreferredWidth(widest + st::actionsGap);
    pushDialog(m_page, dialog);
    // Its one button holds the focus, so Enter and Space close it as Escape does.
    ok->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<PayMethod>> CheckoutFlow::showPayMethodSheet(qint64 amount, qint64 balance, QString title)
{
    if (!isMounted())
        co_return std::nullopt;
    // An exact match is enough: a balance of 50,000 pays 50,000 and leaves 0.
    const bool enough = balance >= amount;
    // The numbers are captured by value, so the builder depends on neither the flow nor this
    // coroutine's frame.
    const PanelSheetBuilder builder = [amount, balance, enough](QWidget *) {
        auto *gateway = new OptionTile(kGatewayTitle, kGatewaySubtitle);
        gateway->setObjectName(QStringLiteral("gatewayTile"));
        gateway->setTrailing(new ChevronIcon);
        gateway->setAction([gateway] { closePanelSheet(gateway, kGatewayValue); });

        auto *wallet = new OptionTile(kWalletTitle);
        wallet->setObjectName(QStringLiteral("walletTile"));
        if (enough) {
            wallet->setSubtitle(kBalance + formatToman(balance) + kAfterPayment + formatToman(balance - amount));
            wallet->setTrailing(new ChevronIcon);
            wallet->setAction([wallet] { closePanelSheet(wallet, kWalletValue); });
        } else {
            // This tile gets no action and no chevron, so the wallet is shown with its balance but
            // cannot be chosen.
            wallet->setSubtitle(kBalance + formatToman(balance) + kNotEnough);
        }
        return QList<QWidget *>{gateway, wallet};
    };
    const QString subtitle = kPayableAmount + formatToman(amount);
    // Named: g++ 12 destroys a temporary made inside a co_await expression twice.
    const QString shownTitle = shownLine(title);
    // After this wait only the returned variant is used and no member is read, so the flow may be
    // gone by then.
    const QVariant chosen = co_await showPanelSheet(m_page, shownTitle, builder, subtitle);
    co_return payMethodFrom(chosen);
}

// Settles the payment method and asks only when there is a real choice. An amount of zero or less,
// an empty wallet and a failed balance look-up all lead to the gateway without a sheet; an empty
// result means that the user chose nothing or the page went away.
QCoro::Task<std::optional<PayMethod>> CheckoutFlow::choosePayMethod(qint64 amount, QString title)
{
    if (amount <= 0)
        co_return PayMethod::gateway;
    QPointer self(this);
    // Taken before the first wait: the client is used later through this reference, without going
    // through the flow, and must outlive the request.
    ApiClient &api = m_api;
    BlockingLoader loader = showBlockingLoader(m_page);
    // Stays 0 when the look-up throws, which sends the purchase to the gateway below instead of
    // failing it.
    qint64 balance = 0;
    try {
        WalletService wallet(api);
        balance = (co_await wallet.fetchWallet()).balance;
    } catch (const std::exception &e) {
        qCDebug(lcCheckout) << "wallet look-up failed, paying by gateway:" << e.what();
    } catch (...) {
        qCDebug(lcCheckout) << "wallet look-up failed, paying by gateway";
    }
    // Closed before the checks that follow, so the sheet does not open under the loader and an
    // early return does not leave it up.
    loader.close();
    if (!self || !self->isMounted())
        co_return std::nullopt;
    if (balance <= 0)
        co_return PayMethod::gateway;
    co_return co_await showPayMethodSheet(amount, balance, title);
}

// Gives back an index into product.plans rather than the plan, because checkout takes the product
// id together with a plan index.
QCoro::Task<std::optional<int>> CheckoutFlow::pickPlan(Product product)
{
    if (!isMounted())
        co_return std::nullopt;
    // The builder captures this copy, and the bounds check after the wait uses it too, so tiles
    // and check agree on the same list.
    const QList<ProductPlan> plans = product.plans;
    const PanelSheetBuilder builder = [plans](QWidget *) {
        QList<QWidget *> tiles;
        for (int i = 0; i < plans.size(); ++i) {
            const ProductPlan &plan = plans[i];
            auto *tile = new OptionTile(formatPersianNumber(plan.days) + kDaysLong,
                                        formatPersianNumber(plan.days) + kDays);
            tile->setObjectName(QStringLiteral("planTile"));
            tile->setTrailing(makePriceTrailing(plan.price, std::nullopt));
            tile->setAction([tile, i] { closePanelSheet(tile, i); });
            tiles << tile;
        }
        return tiles;
    };
    const QString title = kPickPlanTitle + shownLine(product.name);
    const QVariant chosen = co_await showPanelSheet(m_page, title, builder, kPickPlanSubtitle);
    // The type is tested first because an empty variant converts to 0, which would pick the first
    // plan after a cancelled sheet. With three plans only 0 to 2 pass.
    if (chosen.typeId() != QMetaType::Int || chosen.toInt() < 0 || chosen.toInt() >= plans.size())
        co_return std::nullopt;
    co_return chosen.toInt();
}

// Shows one tile for each tier in the product's order and returns a copy of the chosen one. Tiers
// that are coming soon or already waited for stay visible with a note but have no action, so they
// cannot be the result.
QCoro::Task<std::optional<ProductTier>> CheckoutFlow::pickTier(Product product, QSet<QString> waitingTierIds)
{
    if (!isMounted())
        co_return std::nullopt;
    const QList<ProductTier> tiers = product.tiers;
    const QString productName = shownLine(product.name);
    const PanelSheetBuilder builder = [tiers, productName, waitingTierIds](QWidget *) {
        QList<QWidget *> tiles;
        for (int i = 0; i < tiers.size(); ++i) {
            const ProductTier &tier = tiers[i];
            // The parts are joined with the separator, so a 30-day preorder tier with a tagline
            // reads as days, preorder mark and tagline, and a plain tier shows the days alone.
            QStringList parts{formatPersianNumber(tier.durationDays) + kDays};
            if (tier.preorder)
                parts << kPreorder;
            if (tier.tagline)
                parts << shownLine(*tier.tagline);
            // A tier without a title of its own goes by the product's name.
            auto *tile = new OptionTile(tier.title.isEmpty() ? productName : shownLine(tier.title),
                                        parts.join(kPartsSeparator));
            tile->setObjectName(QStringLiteral("tierTile"));
            // The order matters when both apply: a tier that is coming soon says so even if its id
            // is among the waiting ones.
            if (tier.comingSoon) {
                tile->setTrailing(makeNoteTrailing(kSoon));
            } else if (waitingTierIds.contains(tier.id)) {
                tile->setTrailing(makeNoteTrailing(kWaiting));
            } else {
                tile->setTrailing(makePriceTrailing(tier.price, tier.listPrice));
                tile->setAction([tile, i] { closePanelSheet(tile, i); });
            }
            tiles << tile;
        }
        return tiles;
    };
    const QString title = kPickTierTitle + productName;
    const QVariant chosen = co_await showPanelSheet(m_page, title, builder, kPickTierSubtitle);
    // As in pickPlan, an empty variant would otherwise count as index 0 and select the first tier.
    if (chosen.typeId() != QMetaType::Int || chosen.toInt() < 0 || chosen.toInt() >= tiers.size())
        co_return std::nullopt;
    co_return ProductTier(tiers[chosen.toInt()]);
}

QCoro::Task<bool> CheckoutFlow::confirmPreorder(ProductTier tier)
{
    if (!isMounted())
        co_return false;
    auto *dialog = new StoreDialog;
    dialog->setObjectName(QStringLiteral("preorderDialog"));
    auto *notice = new NoticeBox(Tone::info);
    notice->setObjectName(QStringLiteral("preorderNotice"));
    setPreorderNotice(*notice, shownLine(tier.title), tier.durationDays);
    dialog->column()->addWidget(notice);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(st::actionsGap);
    auto *proceed = new PanelButton(kContinuePreorder, PanelButtonVariant::primary, PanelButtonSize::md);
    proceed->setObjectName(QStringLiteral("preorderContinue"));
    proceed->setExpand(true);
    proceed->setAction([dialog] { closeDialog(dialog, true); });
    auto *cancel = new PanelButton(kCancel, PanelButtonVariant::ghost, PanelButtonSize::md);
    cancel->setObjectName(QStringLiteral("preorderCancel"));
    cancel->setAction([dialog] { closeDialog(dialog, false); });
    actions->addWidget(proceed, 1);
    actions->addWidget(cancel, 0);
    dialog->column()->addLayout(actions);
    dialog->setPreferredWidth(tokens::store::checkout::dialogMaxWidth);

    // Not tested here: pushDialog looks up the same layers and returns null without them, so past
    // that check the pointer is valid.
    WindowLayers *layers = WindowLayers::of(m_page);
    if (!pushDialog(m_page, dialog))
        co_return false;
    const QVariant result = co_await layers->result(dialog);
    // Only an explicit true goes on. Cancel sends false, and a dialog closed without a value gives
    // no bool at all; both count as a refusal.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// Acts on the server's answer in a fixed order: an activated order is done even if it also carries
// a link, a link leads to the gateway and the poll, and with neither the order is only reported as
// registered. Exceptions other than UrlOpenError pass to the caller, whose catch blocks show the
// message.
QCoro::Task<> CheckoutFlow::handleCheckoutResult(QJsonObject answer, qint64 fallbackAmount)
{
    // All fields are read before the first effect, so a malformed answer fails before a message is
    // shown or a link is opened.
    const CheckoutAnswer read = readCheckoutAnswer(answer);
    if (read.activated) {
        showPaymentDone();
        co_return;
    }
    if (!read.paymentUrl.isEmpty()) {
        QPointer self(this);
        try {
            co_await openExternalUrl(read.paymentUrl);
        } catch (const UrlOpenError &) {
            if (self)
                self->showInfo(kGatewayOpenFailed);
            co_return;
        }
        if (!self || !self->isMounted())
            co_return;
        // Detached rather than awaited: the handler can end and release m_busy while the user is
        // still paying, instead of holding it for up to 20 minutes.
        startDetached(pollOrderPayment(read.orderId), lcCheckout, "following a gateway payment");
        co_return;
    }
    const qint64 amount = read.amount.value_or(fallbackAmount);
    showInfo(kOrderRegistered + formatToman(amount) + QStringLiteral(").") + QLatin1Char('\n') + kGatewaySoon);
}

QCoro::Task<> CheckoutFlow::pollOrderPayment(QString orderId)
{
    if (orderId.isEmpty())
        co_return;
    QPointer self(this);
    // Starting a poll retires the one before it. If poll 1 sleeps while poll 2 starts, the member
    // becomes 2, and poll 1 finds that its own number no longer matches when it wakes.
    const int generation = ++m_pollGeneration;
    // Copied: the flow may go with its page while the poll waits.
    const Sleep sleep = m_sleep;
    ApiClient &api = m_api;
    // self is tested first, since the other two conditions read the flow. Capturing it by
    // reference works because both live in this coroutine's frame.
    const auto stillWanted = [&self, generation] {
        return self && self->isMounted() && self->m_pollGeneration == generation;
    };

    for (int attempt = 0; attempt < kPollAttempts; ++attempt) {
        // Attempts 0 to 59 wait 3 s and 60 to 127 wait 15 s. The wait comes before the look, so
        // the first request goes out 3 s after the poll starts.
        const std::chrono::milliseconds wait = attempt < kQuickAttempts ? kQuickWait : kSlowWait;
        if (sleep)
            co_await sleep(wait);
        else
            co_await QCoro::sleepFor(wait);
        if (!stillWanted())
            co_return;

        // Stays empty when the request throws. A failed look uses up its attempt and the loop goes
        // on, so a short loss of connection does not end the poll.
        std::optional<QList<PurchaseOrder>> orders;
        try {
            PurchasesService purchases(api);
            const std::optional<QString> wanted = orderId;
            orders = co_await purchases.fetchMyOrders(wanted);
        } catch (const std::exception &e) {
            qCDebug(lcCheckout) << "order look-up failed, trying again:" << e.what();
        } catch (...) {
            qCDebug(lcCheckout) << "order look-up failed, trying again";
        }
        // Tested again because the request was a second wait, during which the page may have
        // closed or a newer poll begun.
        if (!stillWanted())
            co_return;
        if (!orders)
            continue;

        // The id is compared here as well, so an answer with other orders in it cannot settle this
        // one.
        const auto found = std::find_if(orders->cbegin(), orders->cend(),
                                        [&orderId](const PurchaseOrder &order) { return order.id == orderId; });
        if (found == orders->cend())
            continue;
        const QString &status = found->status;
        if (status == QLatin1String("paid")) {
            self->showPaymentDone(found->delivery);
            co_return;
        }
        // The money went back to the wallet, so pages that follow the refresh tick are told before
        // the message appears.
        if (status == QLatin1String("refunded")) {
            refreshTick().bump();
            self->showInfo(kRefunded);
            co_return;
        }
        // Other statuses count as still open and lead to the next attempt. When the attempts run
        // out, the poll ends without a message.
        if (status == QLatin1String("failed") || status == QLatin1String("canceled")) {
            self->showInfo(kPaymentIncomplete);
            co_return;
        }
    }
}

void CheckoutFlow::showPaymentDone(std::optional<QString> delivery)
{
    // Comes before the mounted check: the purchase is a fact even if this page is no longer there
    // to show it, and pages elsewhere still need to reload.
    refreshTick().bump();
    if (!isMounted())
        return;
    // A missing or unknown delivery kind falls through to the plain success message.
    const QString kind = delivery.value_or(QString());
    if (kind == QLatin1String("queued"))
        showInfo(kDoneQueued);
    else if (kind == QLatin1String("preorder"))
        showInfo(kDonePreorder);
    else if (kind == QLatin1String("gift"))
        showInfo(kDoneGift);
    else
        showInfo(kDone);
}

// Runs a purchase in order: choose a tier or plan, confirm a preorder, choose the payment method,
// send the order, handle the answer. An empty choice or a vanished flow at any step ends it
// quietly, before an order is sent.
QCoro::Task<> CheckoutFlow::buyProduct(Product product, QSet<QString> waitingTierIds)
{
    // A second tap during a purchase is dropped, not queued.
    if (m_busy)
        co_return;
    QPointer self(this);
    // Lives in the coroutine frame, so the flag stays set across the waits and is cleared on each
    // way out, early returns included.
    const BusyScope busy(self, m_busy);
    ApiClient &api = m_api;

    // These five values describe the purchase as it stands with nothing to choose; the branches
    // below overwrite what a choice changes.
    QString productId = product.id;
    int planIndex = 0;
    qint64 amount = product.price;
    QString displayName = product.name;
    bool preorder = product.preorder;

    // Tiers take precedence over plans. A single tier or a single plan opens no sheet: the
    // product's own id and price are used, with plan index 0.
    if (product.tiers.size() < 2) {
        if (product.plans.size() >= 2) {
            const std::optional<int> chosen = co_await pickPlan(product);
            if (!chosen || !self)
                co_return;
            planIndex = *chosen;
            amount = product.plans[planIndex].price;
        }
    } else {
        const std::optional<ProductTier> tier = co_await pickTier(product, waitingTierIds);
        if (!tier || !self || !self->isMounted())
            co_return;
        if (tier->preorder) {
            const bool confirmed = co_await confirmPreorder(*tier);
            if (!confirmed || !self)
                co_return;
        }
        // From here on the tier stands in for the product: its id is what gets ordered, and
        // planIndex stays 0.
        productId = tier->id;
        amount = tier->price;
        displayName = tier->title.isEmpty() ? product.name : tier->title;
        preorder = tier->preorder;
    }
    // The branches above can end with a flow that exists but is no longer mounted, so both
    // conditions are tested once more before the payment step.
    if (!self || !self->isMounted())
        co_return;

    const QString title = (preorder ? kPreorder : kBuy) + QLatin1Char(' ') + displayName;
    const std::optional<PayMethod> method = co_await choosePayMethod(amount, title);
    if (!method || !self || !self->isMounted())
        co_return;

    BlockingLoader loader = showBlockingLoader(m_page);
    try {
        QJsonObject answer;
        if (*method == PayMethod::wallet) {
            WalletService wallet(api);
            answer = co_await wallet.checkoutWithWallet(productId, planIndex);
        } else {
            PurchasesService purchases(api);
            answer = co_await purchases.checkout(productId, planIndex);
        }
        // Closed before the answer is handled, so the result dialog does not appear behind the
        // loader. The catch blocks close it too, for errors thrown before this point.
        loader.close();
        if (!self || !self->isMounted())
            co_return;
        // Awaited inside the try block, so a malformed answer ends in the same error messages as a
        // failed request.
        co_await self->handleCheckoutResult(answer, amount);
    } catch (const ApiError &e) {
        loader.close();
        if (self) {
            // An error without a status code means that no response came back. With a wallet
            // payment the user is then warned not to simply repeat the purchase; an error with a
            // status, or one on the gateway path, shows its own message.
            if (*method == PayMethod::wallet && !e.statusCode()) {
                // No answer arrived: the purchase may have gone through, so
                // the money pages read again before the user tries twice.
                refreshTick().bump();
                self->showInfo(kUnknownOutcome);
            } else {
                self->showInfo(shownLine(e.message()));
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcCheckout) << "purchase failed:" << e.what();
        loader.close();
        if (self)
            self->showInfo(kPurchaseFailed);
    } catch (...) {
        loader.close();
        if (self)
            self->showInfo(kPurchaseFailed);
    }
}

// The shorter sibling of buyProduct: the subscription already fixes what is bought, so only the
// payment method is asked for. It shares m_busy with buyProduct, so neither can start while the
// other runs.
QCoro::Task<> CheckoutFlow::renewSubscription(Subscription subscription)
{
    if (m_busy)
        co_return;
    QPointer self(this);
    const BusyScope busy(self, m_busy);
    ApiClient &api = m_api;

    const QString title = kRenew + serviceTitle(subscription);
    // Serves as the price to pay and as the fallback for the message if the answer names no
    // amount. With 0, choosePayMethod goes straight to the gateway.
    const qint64 amount = subscription.renewPrice;
    const std::optional<PayMethod> method = co_await choosePayMethod(amount, title);
    if (!method || !self || !self->isMounted())
        co_return;

    BlockingLoader loader = showBlockingLoader(m_page);
    try {
        PurchasesService purchases(api);
        // Renewal has one service call for both methods and takes the method as text, unlike
        // buying, which has a call for each.
        const QString methodText = methodName(*method);
        const QJsonObject answer = co_await purchases.renew(subscription.id, methodText);
        loader.close();
        if (!self || !self->isMounted())
            co_return;
        co_await self->handleCheckoutResult(answer, amount);
    } catch (const ApiError &e) {
        // A renewal that got no answer is told as it is: no reload.
        loader.close();
        if (self)
            self->showInfo(shownLine(e.message()));
    } catch (const std::exception &e) {
        qCDebug(lcCheckout) << "renewal failed:" << e.what();
        loader.close();
        if (self)
            self->showInfo(kRenewalFailed);
    } catch (...) {
        loader.close();
        if (self)
            self->showInfo(kRenewalFailed);
    }
}

} // namespace tarovel
