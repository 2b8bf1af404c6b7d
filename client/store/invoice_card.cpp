/*
 * Builds the card that shows one order, and the layout and status wording behind it. The
 * InvoiceCard constructor turns the order's id and status into display text, then buildMoneyCard
 * fills the card from top to bottom and returns pointers to the pieces. Those pointers let the
 * constructor adjust single labels afterwards; the widgets themselves belong to the Qt parent
 * tree.
 */
#include "invoice_card.h"

#include "card_content.h"
#include "card_value_text.h"

#include "client/core/persian_format.h"
#include "client/ui/info_panel.h"
#include "client/ui/kit_label.h"
#include "client/ui/labeled_value.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"
#include "client/ui/status_badge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::moneyCards;

constexpr qsizetype kShortIdLength = 8;

const QString kAmount = QStringLiteral("مبلغ");
const QString kDate = QStringLiteral("تاریخ");
const QString kNoDate = QStringLiteral("—");

} // namespace

// Dashes go first, so they don't use up the eight places: "3f2a-91bc-77d0" becomes "3f2a91bc77d0"
// and then "#3F2A91BC". A shorter id is kept whole, and an empty one gives just "#".
QString shortOrderId(const QString &id)
{
    QString compact = id;
    compact.remove(QLatin1Char('-'));
    return QLatin1Char('#') + compact.left(kShortIdLength).toUpper();
}

// The match is exact and case-sensitive, so "Paid" or a status added later on the server ends in
// the neutral fallback.
StatusLook invoiceStatusBadge(const QString &status)
{
    if (status == QLatin1String("paid"))
        return {QStringLiteral("پرداخت\u200cشده"), Tone::success};
    if (status == QLatin1String("pending"))
        return {QStringLiteral("در انتظار پرداخت"), Tone::warning};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("ناموفق"), Tone::danger};
    if (status == QLatin1String("canceled"))
        return {QStringLiteral("لغوشده"), Tone::neutral};
    return {QStringLiteral("نامشخص"), Tone::neutral};
}

MoneyCardParts buildMoneyCard(PanelCard &card, const QString &name, const QString &subLine, const StatusLook &status,
                              qint64 amount, const std::optional<QDateTime> &date)
{
    MoneyCardParts parts{};
    // Padding inside the content, so the badge's glow is not cut at its edges.
    parts.column = setPaddedContent(card, st::padding);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(st::badgeGap);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(st::subLineGap);
    // Only the name is passed through shownLine here; a caller has to prepare subLine itself, as
    // InvoiceCard does.
    parts.name = makeKitLabel(shownLine(name), st::name, nullptr);
    parts.name->setObjectName(QStringLiteral("cardName"));
    parts.name->setLineHeight(st::nameLineHeight);
    parts.name->setMaxLines(st::nameMaxLines);
    texts->addWidget(parts.name);
    parts.subLine = makeKitLabel(subLine, st::subLine, nullptr, &AppPalette::textFaint);
    parts.subLine->setObjectName(QStringLiteral("cardSubLine"));
    parts.subLine->setMaxLines(1);
    texts->addWidget(parts.subLine);
    // The texts take all spare width, while the badge keeps its own and stays at the top when the
    // name wraps.
    head->addLayout(texts, 1);
    parts.badge = new StatusBadge(status.label, status.tone);
    parts.badge->setObjectName(QStringLiteral("cardStatus"));
    parts.badge->setDot(true);
    head->addWidget(parts.badge, 0, Qt::AlignTop);
    parts.column->addLayout(head);

    parts.column->addSpacing(st::figuresGap);
    auto *figures = new InfoPanel;
    figures->setObjectName(QStringLiteral("cardFigures"));
    parts.amount = cardValueText(formatToman(amount));
    parts.amount->setObjectName(QStringLiteral("cardAmount"));
    figures->addChild(new LabeledValue(Icon::payments, kAmount, parts.amount));
    parts.date = cardValueText(date ? formatJalaliDate(*date) : kNoDate, false);
    parts.date->setObjectName(QStringLiteral("cardDate"));
    figures->addChild(new LabeledValue(Icon::calendarToday, kDate, parts.date));
    parts.column->addWidget(figures);
    return parts;
}

// The PanelCard base is complete before m_parts is initialised, so the builder may already fill
// this card.
InvoiceCard::InvoiceCard(const PurchaseOrder &order, QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_order(order)
    , m_parts(buildMoneyCard(*this, order.productName, shownLine(shortOrderId(order.id)),
                             invoiceStatusBadge(order.status), order.amount, order.createdAt))
{
    setObjectName(QStringLiteral("invoiceCard"));
    // An id reads left to right, from the card's left edge.
    m_parts.subLine->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors AlignLeft in right-to-left layouts, so it means the physical left only together
    // with the direction set above.
    m_parts.subLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

} // namespace tarovel
