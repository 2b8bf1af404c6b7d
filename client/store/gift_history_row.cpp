/*
 * Turns one Gift into a history card. setGift chooses wording by direction: a sent gift names the
 * receiver's number and the amount, a received one names the giver. The badge text, tone and dot
 * come from the two free badge functions, and the product row draws the title and detail. The gift
 * and its direction are stored on the card because offersCancel works from them, both inside
 * setGift and for the page, which calls setCancelAction after setGift.
 */
#include "gift_history_row.h"

#include "gift_product_row.h"

#include "client/core/persian_format.h"
#include "client/ui/panel_button.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::gifts::historyRow;

// The connecting phrases carry their own spaces, since the titles and details are built by plain
// concatenation.
const QString kFor = QStringLiteral(" برای ");
const QString kFrom = QStringLiteral(" از ");
const QString kSeparator = QStringLiteral(" · ");
const QString kToman = QStringLiteral(" تومان");
const QString kWaitingUntil = QStringLiteral("منتظر تا ");
const QString kWaiting = QStringLiteral("منتظر");
const QString kClaimed = QStringLiteral("فعال شد");
const QString kExpired = QStringLiteral("فعال نشد؛ مبلغ برگشت");
const QString kCanceled = QStringLiteral("لغو شد؛ مبلغ برگشت");
const QString kReceived = QStringLiteral("هدیه گرفتید");
const QString kCancel = QStringLiteral("لغو");

} // namespace

GiftBadge sentGiftBadge(const Gift &gift)
{
    // Waiting is tested first, then claimed; whatever is left counts as closed. Without a claimBy
    // date the label is the bare waiting word.
    if (gift.isWaiting()) {
        const QString label = gift.claimBy ? kWaitingUntil + formatJalaliDate(*gift.claimBy) : kWaiting;
        return {label, Tone::warning, true};
    }
    if (gift.isClaimed())
        return {kClaimed, Tone::success, true};
    // "expired" is the one reason with its own label; another reason, or an empty one, reads as
    // cancelled.
    const bool expired = gift.closeReason == QLatin1String("expired");
    return {expired ? kExpired : kCanceled, Tone::neutral, false};
}

GiftBadge receivedGiftBadge()
{
    return {kReceived, Tone::info, false};
}

GiftHistoryRow::GiftHistoryRow(QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_row(new GiftProductRow)
    , m_badge(new StatusBadge)
    , m_cancel(new PanelButton(kCancel, PanelButtonVariant::ghost, PanelButtonSize::sm))
{
    setPadding(st::padH, st::padV);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_row);
    column->addSpacing(st::badgeGap);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    m_badge->setObjectName(QStringLiteral("giftBadge"));
    second->addWidget(m_badge, 0, Qt::AlignLeading | Qt::AlignVCenter);
    // The stretch takes the spare width, so the badge stays at the leading edge and the button at
    // the far end.
    second->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("giftCancel"));
    second->addWidget(m_cancel, 0, Qt::AlignVCenter);
    column->addLayout(second);
    setChild(content);
}

void GiftHistoryRow::setGift(const Gift &gift, bool sent)
{
    // Stored before the rest because offersCancel, called at the end, reads both fields.
    m_gift = gift;
    m_sent = sent;
    const QString name = shownLine(gift.productName);
    m_row->setLogo(gift.type, gift.icon, name);
    GiftBadge badge;
    if (sent) {
        m_row->setTitle(isolatedName(name) + kFor + isolatedNumber(shownLine(gift.phone)));
        // The separator belongs to the date: without sentAt the line is just the amount, with no
        // stray dot in front.
        const QString date = gift.sentAt ? formatJalaliDate(*gift.sentAt) + kSeparator : QString();
        m_row->setDetail(date + formatPersianNumber(gift.amount) + kToman);
        badge = sentGiftBadge(gift);
    } else {
        m_row->setTitle(isolatedName(name) + kFrom + isolatedName(shownLine(gift.fromName)));
        // An empty detail hides the line in GiftProductRow, so a missing claim date leaves no gap.
        m_row->setDetail(gift.claimedAt ? formatJalaliDate(*gift.claimedAt) : QString());
        badge = receivedGiftBadge();
    }
    m_badge->setLabel(badge.label);
    m_badge->setTone(badge.tone);
    m_badge->setDot(badge.dot);
    // Set in both directions on each call, because a kept card may be given a gift that has
    // stopped waiting since the last load.
    m_cancel->setVisible(offersCancel());
}

bool GiftHistoryRow::offersCancel() const
{
    return m_sent && m_gift.isWaiting();
}

void GiftHistoryRow::setCancelAction(std::function<void()> action)
{
    m_cancel->setAction(std::move(action));
}

} // namespace tarovel
