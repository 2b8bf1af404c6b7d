/*
 * Shows one subscription as a card and signals when the user wants to open or renew it. The
 * constructor builds the whole widget tree once, with blocks for every state; setSubscription then
 * stores the data and calls refresh, which fills in the texts and shows or hides the blocks. The
 * card is meant to be reused with new data, so refresh has to undo whatever an earlier state left
 * visible or clickable. The buttons do no work themselves: their actions only emit the card's
 * signals.
 */
#include "subscription_card.h"

#include "card_content.h"
#include "validity_bar.h"

#include "client/core/persian_format.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "client/ui/service_logo.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"
#include "client/ui/wrap_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tarovel {

namespace {

namespace st = tokens::subscriptions::card;

// The limit is inclusive: 5 days left counts as ending soon, 6 does not. It drives the status
// text, the warning colours and the renew button together.
constexpr qint64 kEndingSoonDays = 5;

const QString kPaused = QStringLiteral("paused");

const QString kStatusPaused = QStringLiteral("متوقف");
const QString kStatusQueued = QStringLiteral("در صف تخصیص");
const QString kStatusPreorder = QStringLiteral("در انتظار تحویل");
const QString kStatusActive = QStringLiteral("فعال");
const QString kDaysLeftSuffix = QStringLiteral(" مانده");

const QString kValidUntil = QStringLiteral("اعتبار تا ");
const QString kOrgAccess = QStringLiteral("دسترسی مدیر سازمان");
const QString kRemaining = QStringLiteral("اعتبار باقی\u200cمانده");

const QString kQueuedText = QStringLiteral("به\u200cمحض آزاد شدن ظرفیت، اکانت تخصیص داده می\u200cشود و");
const QString kQueuedBold = QStringLiteral(" زمان اشتراک از همان لحظه شروع می\u200cشود");
const QString kQueuedTail = QStringLiteral("؛ انتظار از اعتبار شما کم نمی\u200cکند.");
const QString kPreorderText =
    QStringLiteral("پیش\u200cخرید شما ثبت شده است. اکانت پس از تست و تایید فعال می\u200cشود و");
const QString kPreorderBoldTail = QStringLiteral(" اعتبار از همان لحظه شروع می\u200cشود");
const QString kPausedText = QStringLiteral(
    "سازمان این اکانت را هنوز تمدید نکرده؛ روزهای باقی\u200cماندهٔ شما محفوظ است و با تمدید برمی\u200cگردد.");

const QString kWaitOrganisation = QStringLiteral("منتظر تمدید سازمان");
const QString kWaitAccount = QStringLiteral("در انتظار تخصیص اکانت");
const QString kWaitDelivery = QStringLiteral("در انتظار تایید و تحویل");
const QString kOpen = QStringLiteral("ورود");
const QString kRenew = QStringLiteral("تمدید");
const QString kNumberPrefix = QStringLiteral("اشتراک ");

// A block that takes its gap above it only while it shows.
QWidget *spacedBlock(QWidget *content, int gapAbove)
{
    // The gap is the block's own top margin, not a spacing item in the card's column, because a
    // spacing item would stay behind when the block is hidden. The block has no parent yet; the
    // caller must add it to a layout.
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, gapAbove, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    return block;
}

} // namespace

// The widgets start without a parent and are adopted as the layouts holding them are attached to
// the card's content. Nothing is hidden here, so the card is only meaningful after setSubscription
// has run. The pointers missing from the initialiser list (m_meta, m_validity, m_waitingBlock and
// m_pausedBlock) are set in the body, and refresh relies on all of them.
SubscriptionCard::SubscriptionCard(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_logo(new ServiceLogo(QString(), QString(), st::logoSize))
    , m_title(makeKitLabel(QString(), st::title, nullptr))
    , m_typeLabel(makeKitLabel(QString(), st::typeLabel, nullptr, &AppPalette::textFaint))
    , m_orgBadge(new StatusBadge(QString(), Tone::brand))
    , m_numberBadge(new StatusBadge(QString(), Tone::accent))
    , m_status(new StatusBadge)
    , m_validityLabel(makeKitLabel(QString(), st::validity, nullptr, &AppPalette::textMuted))
    , m_daysLeft(makeKitLabel(QString(), st::daysLeft, nullptr))
    , m_bar(new ValidityBar)
    , m_waitingNotice(new NoticeBox)
    , m_waitButton(new PanelButton(QString(), PanelButtonVariant::ghost))
    , m_openButton(new PanelButton(kOpen, PanelButtonVariant::primary))
    , m_renewButton(new PanelButton(kRenew, PanelButtonVariant::ghost))
{
    setRadius(st::cornerRadius);
    QVBoxLayout *column = setPaddedContent(*this, st::padding);

    // The logo on the soft tile, the title over its small items, the status at the end.
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    auto *tile = new IconBox(Icon::none, st::logoBox);
    tile->setSoftGradientFill(true);
    tile->setCornerRadius(st::logoBoxRadius);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    head->addWidget(tile, 0, Qt::AlignTop);
    head->addSpacing(st::logoGap);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_title->setObjectName(QStringLiteral("subscriptionTitle"));
    m_title->setLineHeight(st::titleLineHeight);
    m_title->setMaxLines(st::titleMaxLines);
    texts->addWidget(m_title);
    m_meta = new QWidget;
    m_meta->setObjectName(QStringLiteral("subscriptionMeta"));
    auto *metaRow = new WrapRow(st::metaItemGap, st::metaGap, m_meta);
    // The gap under the title belongs to the row itself, so it disappears when refresh hides
    // m_meta.
    metaRow->setContentsMargins(0, st::metaGap, 0, 0);
    metaRow->setCentredRuns(true);
    m_typeLabel->setObjectName(QStringLiteral("subscriptionTypeLabel"));
    m_typeLabel->setMaxLines(1);
    m_orgBadge->setObjectName(QStringLiteral("subscriptionOrgBadge"));
    m_orgBadge->setIcon(Icon::business);
    m_numberBadge->setObjectName(QStringLiteral("subscriptionNumberBadge"));
    metaRow->addWidget(m_typeLabel);
    metaRow->addWidget(m_orgBadge);
    metaRow->addWidget(m_numberBadge);
    texts->addWidget(m_meta);
    // The stretch gives the texts all the width left over, so the logo tile and the status badge
    // keep their own size.
    head->addLayout(texts, 1);
    head->addSpacing(st::statusGap);
    m_status->setObjectName(QStringLiteral("subscriptionStatus"));
    m_status->setDot(true);
    head->addWidget(m_status, 0, Qt::AlignTop);
    column->addLayout(head);

    // Until when, how many days, and the bar of what is left.
    auto *validity = new QWidget;
    auto *validityColumn = new QVBoxLayout(validity);
    validityColumn->setContentsMargins(0, 0, 0, 0);
    validityColumn->setSpacing(st::barGap);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(st::statusGap);
    m_validityLabel->setObjectName(QStringLiteral("validityLabel"));
    m_daysLeft->setObjectName(QStringLiteral("daysLeft"));
    line->addWidget(m_validityLabel, 1);
    line->addWidget(m_daysLeft, 0, Qt::AlignTop);
    validityColumn->addLayout(line);
    m_bar->setObjectName(QStringLiteral("validityBar"));
    validityColumn->addWidget(m_bar);
    m_validity = spacedBlock(validity, st::validityGap);
    m_validity->setObjectName(QStringLiteral("validityBlock"));
    column->addWidget(m_validity);

    m_waitingNotice->setObjectName(QStringLiteral("waitingNotice"));
    m_waitingBlock = spacedBlock(m_waitingNotice, st::noticeGap);
    column->addWidget(m_waitingBlock);
    // The paused text never changes, so only its block is kept as a member; the waiting notice is
    // a member because refresh swaps its tone and text.
    auto *pausedNotice = new NoticeBox(Tone::warning, kPausedText);
    pausedNotice->setObjectName(QStringLiteral("pausedNotice"));
    m_pausedBlock = spacedBlock(pausedNotice, st::noticeGap);
    column->addWidget(m_pausedBlock);

    // Straight in the content, whose padding leaves room for the glow.
    column->addSpacing(st::buttonsGap);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(st::renewGap);
    m_waitButton->setObjectName(QStringLiteral("waitButton"));
    m_waitButton->setExpand(true);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_openButton->setIcon(Icon::login);
    m_openButton->setIconAfter(true);
    m_openButton->setExpand(true);
    m_renewButton->setObjectName(QStringLiteral("renewButton"));
    // Refresh shows either the wait button or the open button, so whichever is visible takes the
    // spare width, and the renew button keeps its natural width beside it.
    buttonRow->addWidget(m_waitButton, 1);
    buttonRow->addWidget(m_openButton, 1);
    buttonRow->addWidget(m_renewButton);
    column->addLayout(buttonRow);
}

SubscriptionCard::~SubscriptionCard() = default;

bool SubscriptionCard::isEndingSoon(const Subscription &subscription)
{
    // Zero or negative days count too, as long as the subscription is still active.
    return subscription.isActive && subscription.daysRemaining <= kEndingSoonDays;
}

bool SubscriptionCard::isPaused(const Subscription &subscription)
{
    return subscription.status == kPaused;
}

qreal SubscriptionCard::validityFraction(const Subscription &subscription)
{
    const qint64 duration = subscription.product.durationDays;
    // With 12 of 30 days left the share is 0.4. A balance of 45 days on a 30-day product gives 1.5
    // and is cut to 1, and 0 days is raised to the bar's minimum fill. A duration of 0 or less
    // shows a full bar and avoids the division.
    const qreal share = duration <= 0 ? 1.0 : qreal(subscription.daysRemaining) / qreal(duration);
    return std::clamp(share, st::barMinFill, qreal(1));
}

void SubscriptionCard::setSubscription(const Subscription &subscription, std::optional<int> number)
{
    m_subscription = subscription;
    m_number = number;
    refresh();
}

// Derives the whole look from m_subscription and m_number. Paused and waiting exclude each other
// because they need different status texts, and preorder here already implies waiting. Paused does
// not exclude active, however, so a paused card can show its validity bar as well as the pause
// notice.
void SubscriptionCard::refresh()
{
    const Subscription &s = m_subscription;
    const Product &product = s.product;
    const bool paused = isPaused(s);
    const bool waiting = s.isWaiting();
    const bool preorder = s.isWaitingPreorder();
    const bool endingSoon = isEndingSoon(s);

    m_logo->setSvg(product.iconSvg);
    m_logo->setServiceKey(product.slug);
    m_logo->setDisplayName(shownLine(product.typeLabel.isEmpty() ? product.name : product.typeLabel));
    m_title->setText(shownLine(serviceTitle(s)));

    m_typeLabel->setText(shownLine(product.typeLabel));
    m_typeLabel->setVisible(!product.typeLabel.isEmpty());
    m_orgBadge->setLabel(shownLine(s.orgName.value_or(QString())));
    m_orgBadge->setVisible(s.orgName.has_value());
    // Without a number the old label stays in the badge, which is harmless because the badge is
    // hidden just below.
    if (m_number)
        m_numberBadge->setLabel(kNumberPrefix + formatPersianNumber(*m_number));
    m_numberBadge->setVisible(m_number.has_value());
    m_meta->setVisible(!product.typeLabel.isEmpty() || s.orgName || m_number);

    // The order decides which state wins. Paused comes first, so a paused subscription that is
    // active with 3 days left reads as paused rather than as ending soon. A waiting preorder fails
    // the second test and lands in the third.
    if (paused) {
        m_status->setLabel(kStatusPaused);
        m_status->setTone(Tone::warning);
    } else if (waiting && !preorder) {
        m_status->setLabel(kStatusQueued);
        m_status->setTone(Tone::warning);
    } else if (preorder) {
        m_status->setLabel(kStatusPreorder);
        m_status->setTone(Tone::info);
    } else if (endingSoon) {
        m_status->setLabel(formatDays(s.daysRemaining) + kDaysLeftSuffix);
        m_status->setTone(Tone::warning);
    } else {
        m_status->setLabel(kStatusActive);
        m_status->setTone(Tone::success);
    }

    m_validity->setVisible(s.isActive);
    // An inactive subscription leaves the old validity texts untouched, since their block is
    // hidden.
    if (s.isActive) {
        if (s.expiresAt) {
            const QString date = formatJalaliDate(*s.expiresAt);
            m_validityLabel->setText(kValidUntil + date);
            // Only the date is emphasised: the run starts right after the prefix, at position 10
            // for the present text, and is as long as the date. Taking both from the strings keeps
            // it right if the prefix is reworded.
            m_validityLabel->setWeightRuns({{{int(kValidUntil.size()), int(date.size())}, st::validityBoldWeight}});
        } else {
            m_validityLabel->setText(s.orgName ? kOrgAccess : kRemaining);
        }
        m_daysLeft->setText(formatDaysLeft(s.daysRemaining));
        m_daysLeft->setColor(paletteSlot(endingSoon ? &AppPalette::warning : &AppPalette::accent));
        m_bar->setFraction(validityFraction(s));
        m_bar->setWarning(endingSoon);
    }

    m_waitingBlock->setVisible(waiting);
    if (waiting && preorder) {
        m_waitingNotice->setTone(Tone::info);
        // The duration comes from the product, not from daysRemaining, because the time has not
        // started to run. The middle part begins with a space since kPreorderText ends without
        // one.
        m_waitingNotice->setText(kPreorderText,
                                 QStringLiteral(" ") + formatDays(product.durationDays) + kPreorderBoldTail,
                                 QStringLiteral("."));
    } else if (waiting) {
        m_waitingNotice->setTone(Tone::warning);
        m_waitingNotice->setText(kQueuedText, kQueuedBold, kQueuedTail);
    }
    m_pausedBlock->setVisible(paused);

    // Paused and waiting cards offer nothing to press, only what they wait for.
    const bool waitsOnly = paused || waiting;
    m_waitButton->setVisible(waitsOnly);
    m_openButton->setVisible(!waitsOnly);
    // endingSoon already demands an active subscription. With canRenew set and no pause, 6 days
    // left offers only the open button, and 5 days left offers both.
    const bool offersRenewal = !waitsOnly && endingSoon && s.canRenew;
    m_renewButton->setVisible(offersRenewal);
    if (waitsOnly) {
        m_waitButton->setLabel(paused ? kWaitOrganisation : preorder ? kWaitDelivery : kWaitAccount);
        m_waitButton->setIcon(!paused && preorder ? Icon::event : Icon::none);
        // Actions from an earlier active state must go before the early return; otherwise a reused
        // card that is now waiting would keep them on its hidden buttons.
        m_waitButton->clearAction();
        m_openButton->clearAction();
        m_renewButton->clearAction();
        return;
    }
    // A feature product keeps the open button in view but gives it no action, so openRequested is
    // not emitted for it.
    if (product.isFeature)
        m_openButton->clearAction();
    else
        m_openButton->setAction([this] { emit openRequested(); });
    if (offersRenewal)
        m_renewButton->setAction([this] { emit renewRequested(); });
    else
        m_renewButton->clearAction();
}

} // namespace tarovel
