/*
 * Builds one product's card from the product and the user's own standing with it, and counts an
 * open presale down. Free functions choose the button, badge and price from the inputs and a
 * presaleOpen flag, and rebuild() turns those choices into widgets. The constructor and update()
 * store the inputs, call rebuild() and only then the countdown code, because the countdown label
 * is made blank and gets its text afterwards. From then on the timer drives tick(), which reads
 * the injected clock, keeps the time left in m_remaining and, once the presale's end has passed,
 * asks for a single reload through the actions.
 */
#include "product_card.h"
#include "preorder_notice.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/icon_action.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/info_panel.h"
#include "client/ui/kit_label.h"
#include "client/ui/labeled_value.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

namespace st = tokens::store::productCard;

const QString kBuyOtherTier = QStringLiteral("خرید پلن دیگر");
const QString kWaitingDelivery = QStringLiteral("در انتظار تایید و تحویل");
const QString kWaitingAllocation = QStringLiteral("در انتظار تخصیص اکانت");
const QString kSoon = QStringLiteral("بزودی");
const QString kBuyAnother = QStringLiteral("خرید اشتراک دیگر");
const QString kChooseTier = QStringLiteral("انتخاب پلن و خرید");
const QString kBuy = QStringLiteral("خرید");
const QString kChoosePlan = QStringLiteral("انتخاب پکیج و خرید");
const QString kPresalePreorder = QStringLiteral("پیش\u200cخرید با قیمت ویژه");
const QString kPreorder = QStringLiteral("پیش\u200cخرید");
const QString kInQueue = QStringLiteral("در صف انتظار");
const QString kPresale = QStringLiteral("پیش\u200cفروش");
const QString kTierPrices = QStringLiteral("قیمت پلن\u200cها");
// Ends with a space because productPriceCell() appends the amount directly.
const QString kFrom = QStringLiteral("از ");
const QString kPresalePrice = QStringLiteral("قیمت پیش\u200cفروش");
const QString kPrice = QStringLiteral("قیمت");
const QString kDuration = QStringLiteral("مدت");
const QString kOneActive = QStringLiteral("یک اشتراک فعال از این سرویس دارید");
// Begins with a space because the formatted count is put directly before it; the count 1 has its
// own sentence in kOneActive.
const QString kActiveCount = QStringLiteral(" اشتراک فعال از این سرویس دارید");
const QString kManage = QStringLiteral("مدیریت");
const QString kUntilPresaleEnd = QStringLiteral("تا پایان پیش\u200cفروش");
const QString kDaysAnd = QStringLiteral(" روز و ");
const QString kReviewTooltip = QStringLiteral("ثبت نظر و امتیاز");
const QString kThisProduct = QStringLiteral("این محصول");
const QString kQueueText = QStringLiteral("پرداخت شما ثبت شد و در صف انتظار هستید. به\u200cمحض آزاد شدن ظرفیت، اکانت "
                                          "تخصیص داده می\u200cشود و ");
const QString kQueueBold = QStringLiteral("زمان اشتراک از همان لحظه شروع می\u200cشود");
const QString kQueueTail = QStringLiteral(" (انتظار از اعتبار شما کم نمی\u200cکند).");
const QString kWaitingPreorderText =
    QStringLiteral("پیش\u200cخرید شما ثبت و پرداخت شد. اکانت در حال آماده\u200cسازی و تست است؛ به\u200cمحض تایید، "
                   "برای شما فعال می\u200cشود و ");
// Begins with a space because the number of days, as formatDays() writes it, is joined on in
// front.
const QString kWaitingPreorderBold = QStringLiteral(" اعتبار از همان لحظه شروع می\u200cشود");
const QString kWaitingPreorderTail = QStringLiteral(". مدت انتظار از اشتراک شما کم نمی\u200cشود.");

// Bidi isolates: the clock keeps its digits left to right, the day count
// keeps its Persian order around it.
constexpr QChar kLeftToRightIsolate(0x2066);
// Each isolate that is opened needs its own kPopIsolate, so the two nested ones in
// isolatedCountdown() end with two pops.
constexpr QChar kRightToLeftIsolate(0x2067);
constexpr QChar kPopIsolate(0x2069);

// A single tier counts as no tiers, and the card then works from the product's own price.
// ProductsPage::buy() and ProductsPage::cardFor() test for the same two when they pass on the
// waiting tier ids, so the limit has to change in all of these places together.
bool hasTiers(const Product &product)
{
    return product.tiers.size() >= 2;
}

// A tier can be chosen when it is neither coming soon nor already waited for. With tiers A and B,
// where A is waiting and B is coming soon, the answer is false; an empty list gives false too.
bool hasSelectableTier(const ProductCardInputs &in)
{
    return std::any_of(in.product.tiers.cbegin(), in.product.tiers.cend(), [&in](const ProductTier &tier) {
        return !tier.comingSoon && !in.waitingTierIds.contains(tier.id);
    });
}

// The countdown as the label draws it: the clock an LTR isolate inside the
// day phrase's RTL isolate, in a label laid out left to right.
QString isolatedCountdown(qint64 seconds)
{
    // A negative time would give negative remainders below, so it is raised to zero first.
    const qint64 whole = std::max<qint64>(0, seconds);
    const qint64 days = whole / 86400;
    // Passing only the part under a day makes presaleCountdownText() return the bare clock, so the
    // day phrase can be added here outside the clock's isolate. For 90061 seconds, days is 1 and
    // the remainder 3661 gives 01:01:01.
    const QString clock = presaleCountdownText(whole % 86400);
    const QString isolatedClock = kLeftToRightIsolate + clock + kPopIsolate;
    if (days < 1)
        return isolatedClock;
    // The first pop, already inside isolatedClock, closes the clock's isolate; the last one closes
    // the day phrase's.
    return kRightToLeftIsolate + formatPersianNumber(days) + kDaysAnd + isolatedClock + kPopIsolate;
}

// A tinted rounded box behind a row of the card.
class TintedRow : public QWidget
{
public:
    // bordered draws only a hairline outline, and dangerTint draws only a translucent fill.
    enum class Look { bordered, dangerTint };

    TintedRow(Look look, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_look(look)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Read at each paint and not stored, so a repaint uses whatever palette is current by
        // then.
        const AppPalette &pal = AppPalette::current();
        if (m_look == Look::bordered) {
            // A stroke is centred on its path, so the rectangle is moved in by half the line's
            // width. Without that the outer half of the line would fall outside the widget and be
            // cut off.
            constexpr qreal half = tokens::hairline::width / 2.0;
            p.setPen(QPen(pal.divider, tokens::hairline::width));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), st::rowRadius, st::rowRadius);
        } else {
            QColor fill = pal.danger;
            fill.setAlphaF(st::stripFillAlpha);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), st::stripRadius, st::stripRadius);
        }
    }

private:
    Look m_look;
};

// The logo's square on the soft card gradient.
class LogoBox : public QWidget
{
public:
    explicit LogoBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(st::logoBox, st::logoBox);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::current().softCardGradient.across(box));
        p.drawRoundedRect(box, st::logoBoxRadius, st::logoBoxRadius);
    }
};

// The label comes back without a parent, so the caller has to put it into a layout, which gives it
// one. The name becomes its object name.
KitLabel *makeLabel(const QString &text, TextStyle style, PaletteColor colour, const QString &name)
{
    auto *label = new KitLabel(text);
    label->setObjectName(name);
    label->setTextStyle(style);
    label->setColor(std::move(colour));
    return label;
}

// Lays the value and, if there is one, the struck list price side by side in a box that has no
// parent yet.
QWidget *makePriceValue(const PriceCellLook &look)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(st::listPriceGap);
    row->addWidget(makeLabel(look.value, st::price, paletteSlot(&AppPalette::text), QStringLiteral("priceValue")),
                   0, Qt::AlignVCenter);
    if (look.listPrice) {
        // The colour is a function of the palette and not a fixed QColor, so the faded tone is
        // worked out from the palette it is given.
        KitLabel *struck = makeLabel(formatPersianNumber(*look.listPrice), st::listPrice,
                                     [](const AppPalette &p) {
                                         QColor c = p.danger;
                                         c.setAlphaF(st::listPriceAlpha);
                                         return c;
                                     },
                                     QStringLiteral("listPrice"));
        // font() gives a value, so the changed copy has to be set back on the label for the
        // strike-out to show.
        QFont font = struck->font();
        font.setStrikeOut(true);
        struck->setFont(font);
        row->addWidget(struck, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the two prices stay together at the start of the row.
    row->addStretch(1);
    return box;
}

} // namespace

// The rules run from the most specific to the most general and the first that holds returns, so
// their order is part of the result. A waiting subscription outranks the rest, then come the
// reasons why nothing can be bought, then the labels for the ways to buy.
ProductButtonLook productActionButton(const ProductCardInputs &in, bool presaleOpen)
{
    const Product &product = in.product;
    if (in.waiting) {
        // Waiting for one tier doesn't block the others. With tiers A and B and A waiting, the
        // button stays enabled for B; if B is coming soon, the code falls through to one of the
        // disabled waiting labels.
        if (hasTiers(product) && hasSelectableTier(in))
            return {kBuyOtherTier, true, Icon::none};
        if (in.waiting->isWaitingPreorder())
            return {kWaitingDelivery, false, Icon::hourglassTop};
        return {kWaitingAllocation, false, Icon::none};
    }
    if (product.comingSoon)
        return {kSoon, false, Icon::none};
    // ProductsPage fills waiting and waitingTierIds from the same subscriptions, so for its cards
    // this line is reached only with no waiting tiers, and it holds when each tier is coming soon.
    if (hasTiers(product) && !hasSelectableTier(in))
        return {kSoon, false, Icon::none};
    // Stands before the tier and preorder rules, so a user with an active subscription sees this
    // label whichever of those would apply.
    if (in.activeCount >= 1)
        return {kBuyAnother, true, Icon::none};
    if (hasTiers(product))
        return {kChooseTier, true, Icon::none};
    // The plan list is never empty, so fewer than two means exactly one and there is nothing to
    // choose. presaleOpen has no effect on this label; it matters only for the preorder texts
    // below.
    if (!product.preorder)
        return {product.plans.size() < 2 ? kBuy : kChoosePlan, true, Icon::none};
    return {presaleOpen ? kPresalePreorder : kPreorder, true, Icon::none};
}

// Active subscriptions play no part here. A product with two or more tiers can get only the first
// two badges, since the presale and preorder rules leave it out.
std::optional<ProductBadgeLook> productStatusBadge(const ProductCardInputs &in, bool presaleOpen)
{
    if (in.waiting)
        return ProductBadgeLook{kInQueue, Tone::warning, true, Icon::none};
    if (in.product.comingSoon)
        return ProductBadgeLook{kSoon, Tone::neutral, false, Icon::none};
    // Comes before the preorder rule, so a product that is both shows the presale badge while its
    // button still speaks of a preorder.
    if (!hasTiers(in.product) && presaleOpen)
        return ProductBadgeLook{kPresale, Tone::danger, false, Icon::localFireDepartment};
    if (!hasTiers(in.product) && in.product.preorder)
        return ProductBadgeLook{kPreorder, Tone::accent, false, Icon::none};
    return std::nullopt;
}

// With two or more tiers the cell shows the lowest price on sale, with a "from" in front and no
// list price. Otherwise, or when each tier is coming soon, it shows the product's own price.
PriceCellLook productPriceCell(const Product &product, bool presaleOpen)
{
    if (hasTiers(product)) {
        std::optional<qint64> lowest;
        for (const ProductTier &tier : product.tiers) {
            // value_or() compares the first tier with itself, so no starting value is needed.
            // Prices of 300 and 200, with a coming-soon tier at 100, give 200.
            if (!tier.comingSoon)
                lowest = std::min(lowest.value_or(tier.price), tier.price);
        }
        if (lowest)
            return {kTierPrices, kFrom + formatToman(*lowest), std::nullopt};
    }
    // A list price is struck only when it is strictly higher than the price. A price of 90 with a
    // list price of 120 shows 120 struck through; a list price of 90 shows nothing.
    std::optional<qint64> struck;
    if (product.listPrice && *product.listPrice > product.price)
        struck = product.listPrice;
    return {presaleOpen ? kPresalePrice : kPrice, formatToman(product.price), struck};
}

QString presaleCountdownText(qint64 seconds)
{
    const qint64 whole = std::max<qint64>(0, seconds);
    const qint64 days = whole / 86400;
    // Each remainder takes off the larger units first, so hours stays within 0 to 23 and the other
    // two within 0 to 59, which fits an int. For 200000 seconds, days is 2 and the clock reads
    // 07:33:20.
    const int hours = int(whole % 86400 / 3600);
    const int minutes = int(whole % 3600 / 60);
    const int secs = int(whole % 60);
    const QString clock = formatTwoDigits(hours) + QLatin1Char(':') + formatTwoDigits(minutes) + QLatin1Char(':')
        + formatTwoDigits(secs);
    if (days < 1)
        return clock;
    return formatPersianNumber(days) + kDaysAnd + clock;
}

// An empty clock is replaced by currentInstant, so m_clock can be called without a check
// everywhere else.
ProductCard::ProductCard(ProductCardInputs inputs, ProductCardActions actions, InstantClock clock, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
    , m_clock(clock ? std::move(clock) : InstantClock(currentInstant))
    , m_holder(new QWidget)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("productCard"));
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The holder stays the card's child for good; rebuild() swaps only the content inside it.
    setChild(m_holder);
    setRadius(PanelCard::kRadius);
    // The padding is the content's own, so the action button's glow, drawn
    // beside it within the content, has room to fall.
    setPadding(0, 0);
    m_timer->setInterval(kCountdownStep);
    connect(m_timer, &QTimer::timeout, this, &ProductCard::tick);
    // Has to run before startCountdown(), whose first tick writes to the label made here. The
    // other way round, the label would stay blank until the timer's next step.
    rebuild();
    startCountdown();
}

// The timer is the card's child and the queued reload has the card as its context, so neither runs
// after the card is gone.
ProductCard::~ProductCard() = default;

void ProductCard::update(ProductCardInputs inputs, ProductCardActions actions)
{
    // Compared here because the next line overwrites the old end.
    const bool presaleMoved = inputs.product.presaleUntil != m_inputs.product.presaleUntil;
    m_inputs = std::move(inputs);
    m_actions = std::move(actions);
    rebuild();
    if (presaleMoved) {
        // A new end may ask for its own reload. With an unchanged end the flag stays set, so a
        // reload that brings the same end back doesn't ask for another.
        m_reloadedOnce = false;
        startCountdown();
    } else {
        // The timer is left as it is, but rebuild() has just made a blank label. This writes the
        // last known m_remaining into it without waiting for the next tick.
        showRemaining();
    }
}

bool ProductCard::isCountdownRunning() const
{
    return m_timer->isActive();
}

// Stops the timer first, so a presale that has closed or moved leaves no old countdown running.
void ProductCard::startCountdown()
{
    m_timer->stop();
    // Tiers are not tested here although rebuild() shows them no strip: for such a product the
    // timer still runs, so that the page reloads when the presale ends.
    if (m_inputs.product.isPresaleOpen(m_clock) && !m_inputs.waiting) {
        // Called directly so the label has its text at once and not one step later.
        tick();
        // tick() reads the clock again, and the presale may have ended since the test above. It
        // has then asked for the reload and stopped the timer, which must not be started again.
        if (!m_reloadedOnce)
            m_timer->start();
    }
}

// Measures against the clock each time and doesn't count steps, so late or skipped timer events
// add no drift.
void ProductCard::tick()
{
    const std::optional<Instant> until = m_inputs.product.presaleUntil;
    if (!until)
        return;
    const std::chrono::microseconds left(until->microsSinceEpoch - m_clock().microsSinceEpoch);
    // Only the stored value is held at zero; left keeps its sign for the test below.
    m_remaining = std::max(left, std::chrono::microseconds(0));
    showRemaining();
    // The end must be strictly past. With 0.4 seconds left the label shows zero and nothing else
    // happens; the next tick, at about -0.6 seconds, asks for the reload.
    if (left.count() < 0 && !m_reloadedOnce) {
        m_reloadedOnce = true;
        m_timer->stop();
        // Queued: the first tick runs while the page lays its cards out.
        QTimer::singleShot(0, this, [this] {
            // Runs a copy, because the reload can lead back to update(), which replaces m_actions
            // while the function may still be running.
            if (const std::function<void()> reload = m_actions.onReload)
                reload();
        });
    }
}

// Does nothing when the card has no strip. The cast cuts off the fraction, so 1.9 seconds shows as
// 1.
void ProductCard::showRemaining()
{
    if (m_countdown)
        m_countdown->setText(
            isolatedCountdown(std::chrono::duration_cast<std::chrono::seconds>(m_remaining).count()));
}

// Makes the whole content anew from m_inputs and points the part members at the new widgets. It
// leaves the countdown label blank, so each caller must follow it with startCountdown() or
// showRemaining().
void ProductCard::rebuild()
{
    const Product &product = m_inputs.product;
    // Read once and passed on, so button, badge, price and strip agree even if the presale ends
    // while the card is being built.
    const bool presaleOpen = product.isPresaleOpen(m_clock);
    const bool tiers = hasTiers(product);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    column->setSpacing(st::partGap);

    // 1. Logo, name and type, badge and the review star.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto *logoBox = new LogoBox;
    auto *logoRow = new QHBoxLayout(logoBox);
    logoRow->setContentsMargins(0, 0, 0, 0);
    // The type label names the logo when there is one, and the product's name stands in when it is
    // empty.
    const QString logoName = product.typeLabel.isEmpty() ? product.name : product.typeLabel;
    auto *logo = new ServiceLogo(product.slug, logoName, st::logoSize);
    logo->setObjectName(QStringLiteral("productLogo"));
    logo->setSvg(product.iconSvg);
    logoRow->addWidget(logo, 0, Qt::AlignCenter);
    header->addWidget(logoBox, 0, Qt::AlignTop);
    header->addSpacing(st::logoGap);

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->setContentsMargins(0, 0, 0, 0);
    KitLabel *name = makeLabel(shownLine(product.name), st::name, paletteSlot(&AppPalette::text),
                               QStringLiteral("productName"));
    name->setLineHeight(st::nameLineHeight);
    name->setMaxLines(2);
    names->addWidget(name);
    if (!product.typeLabel.isEmpty()) {
        KitLabel *type = makeLabel(shownLine(product.typeLabel), st::typeLabel, paletteSlot(&AppPalette::textFaint),
                                   QStringLiteral("productType"));
        type->setMaxLines(2);
        names->addWidget(type);
    }
    names->addStretch(1);
    header->addLayout(names, 1);

    // Cleared first because the old badge belongs to content that is about to go, and
    // statusBadge() must return nullptr when no badge applies. The same holds for the review
    // button, the strip and the countdown below.
    m_badge = nullptr;
    if (const std::optional<ProductBadgeLook> look = productStatusBadge(m_inputs, presaleOpen)) {
        m_badge = new StatusBadge(look->label, look->tone);
        m_badge->setObjectName(QStringLiteral("productBadge"));
        m_badge->setDot(look->dot);
        if (look->icon != Icon::none)
            m_badge->setIcon(look->icon);
        header->addSpacing(st::badgeGap);
        header->addWidget(m_badge, 0, Qt::AlignTop);
    }
    m_review = nullptr;
    // Both are needed: an offer without an action would give a star that does nothing.
    if (m_inputs.offersReview && m_actions.onReview) {
        m_review = new IconAction(Icon::starBorder, kReviewTooltip);
        m_review->setObjectName(QStringLiteral("reviewButton"));
        m_review->setTabStop(true);
        // The handler looks in m_actions when clicked, so it finds the latest action, and it runs
        // a copy that stays alive if update() replaces the original. The manage and buy buttons do
        // the same.
        m_review->setAction([this] {
            if (const std::function<void()> review = m_actions.onReview)
                review();
        });
        header->addWidget(m_review, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    // 2. The description.
    if (!product.description.isEmpty()) {
        KitLabel *description = makeLabel(shownBody(product.description), st::description,
                                          paletteSlot(&AppPalette::textMuted), QStringLiteral("productDescription"));
        description->setLineHeight(st::descriptionLineHeight);
        column->addWidget(description);
    }

    // 3. Price and duration.
    auto *prices = new InfoPanel;
    prices->setObjectName(QStringLiteral("priceBlock"));
    const PriceCellLook priceLook = productPriceCell(product, presaleOpen);
    auto *priceCell = new LabeledValue(Icon::payments, priceLook.label, makePriceValue(priceLook));
    priceCell->setObjectName(QStringLiteral("priceCell"));
    prices->addChild(priceCell);
    auto *durationBadge = new StatusBadge(formatDays(product.durationDays), Tone::accent);
    durationBadge->setObjectName(QStringLiteral("durationBadge"));
    auto *durationCell = new LabeledValue(Icon::calendarToday, kDuration, durationBadge);
    durationCell->setObjectName(QStringLiteral("durationCell"));
    prices->addChild(durationCell);
    column->addWidget(prices);

    // 4. The active subscriptions and the way to them.
    if (m_inputs.activeCount > 0) {
        auto *active = new TintedRow(TintedRow::Look::bordered);
        active->setObjectName(QStringLiteral("activeRow"));
        auto *row = new QHBoxLayout(active);
        // The right padding is halved on the side where the ghost button sits.
        row->setContentsMargins(st::rowPadH, st::rowPadV, st::rowPadH / 2, st::rowPadV);
        row->setSpacing(st::badgeGap);
        const QString text = m_inputs.activeCount == 1
            ? kOneActive
            : formatPersianNumber(m_inputs.activeCount) + kActiveCount;
        row->addWidget(makeLabel(text, st::rowText, paletteSlot(&AppPalette::text), QStringLiteral("activeText")),
                       1, Qt::AlignVCenter);
        auto *manage = new PanelButton(kManage, PanelButtonVariant::ghost, PanelButtonSize::sm);
        manage->setObjectName(QStringLiteral("manageButton"));
        manage->setColor(paletteSlot(&AppPalette::accent));
        manage->setAction([this] {
            if (const std::function<void()> manageAction = m_actions.onManage)
                manageAction();
        });
        row->addWidget(manage, 0, Qt::AlignVCenter);
        column->addWidget(active);
    }

    // 5. The presale's countdown.
    m_strip = nullptr;
    m_countdown = nullptr;
    // A user who is already waiting sees the queue notice below instead, and a product with tiers
    // shows no strip even while its timer runs.
    if (presaleOpen && !m_inputs.waiting && !tiers) {
        auto *strip = new TintedRow(TintedRow::Look::dangerTint);
        strip->setObjectName(QStringLiteral("presaleStrip"));
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(st::stripPadH, st::stripPadV, st::stripPadH, st::stripPadV);
        row->setSpacing(st::badgeGap);
        row->addWidget(makeLabel(kUntilPresaleEnd, st::stripLabel, paletteSlot(&AppPalette::danger),
                                 QStringLiteral("presaleLabel")),
                       1, Qt::AlignVCenter);
        m_countdown = makeLabel({}, st::countdown, paletteSlot(&AppPalette::danger), QStringLiteral("countdown"));
        // Fixed to left to right, so the isolates set in isolatedCountdown() decide the order and
        // not the direction of the page around it.
        m_countdown->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(m_countdown, 0, Qt::AlignVCenter);
        m_strip = strip;
        column->addWidget(strip);
    }

    // 6. What a preorder means.
    if (product.preorder && !m_inputs.waiting && !tiers) {
        auto *notice = new NoticeBox(Tone::info);
        notice->setObjectName(QStringLiteral("preorderNotice"));
        setPreorderNotice(*notice, kThisProduct, product.durationDays);
        column->addWidget(notice);
    }

    // 7. Where the user stands in the queue.
    if (const std::optional<Subscription> &waiting = m_inputs.waiting) {
        // With several tiers the product's name doesn't say which subscription is waiting, so the
        // notice starts with that subscription's title and a colon.
        const QString prefix = tiers ? shownLine(serviceTitle(*waiting)) + QStringLiteral(": ") : QString();
        auto *notice = new NoticeBox(waiting->isWaitingPreorder() ? Tone::info : Tone::warning);
        notice->setObjectName(QStringLiteral("queueNotice"));
        if (waiting->isWaitingPreorder()) {
            // The product's own duration holds unless the waiting plan's id matches a tier. With
            // 30 days on the product and 90 on the matching tier, the notice says 90.
            qint64 days = product.durationDays;
            for (const ProductTier &tier : product.tiers) {
                if (waiting->planId && tier.id == *waiting->planId) {
                    days = tier.durationDays;
                    break;
                }
            }
            notice->setText(prefix + kWaitingPreorderText, formatDays(days) + kWaitingPreorderBold,
                            kWaitingPreorderTail);
        } else {
            notice->setText(prefix + kQueueText, kQueueBold, kQueueTail);
        }
        column->addWidget(notice);
    }

    // 8. The one action.
    column->addStretch(1);
    const ProductButtonLook look = productActionButton(m_inputs, presaleOpen);
    m_button = new PanelButton(look.label, look.enabled ? PanelButtonVariant::primary : PanelButtonVariant::ghost,
                               PanelButtonSize::md);
    m_button->setObjectName(QStringLiteral("productAction"));
    m_button->setExpand(true);
    if (look.icon != Icon::none)
        m_button->setIcon(look.icon);
    // A look that isn't enabled gets no action, so its button only tells the state.
    if (look.enabled) {
        m_button->setAction([this] {
            if (const std::function<void()> buy = m_actions.onBuy)
                buy();
        });
    }
    column->addWidget(m_button);

    // Later, not now: the old content may be running the handler that led here.
    if (m_content) {
        // Taken out and hidden at once, since deleteLater() waits for the event loop and the old
        // content would otherwise show next to the new until then.
        m_holder->layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // Adding it to the layout gives the new content its parent, the holder, which owns it from
    // here on.
    m_holder->layout()->addWidget(content);
}

} // namespace tarovel
