/*
 * Builds the whole row once, in the constructor, from a transaction it does not keep. The sign of
 * the amount picks the icon and the colours, and a note or a time adds a line only when the entry
 * has one. Texts and icon go into an IconTitleBody, the two figures into a column at its trailing
 * end. The child widgets draw themselves, so painting here is left with the divider alone.
 */
#include "wallet_transaction_row.h"

#include "client/core/persian_format.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::wallet::transactionRow;

// The trailing space parts the label from the number joined to it.
const QString kBalanceAfter = QStringLiteral("موجودی: ");
const QChar kMinusSign(0x2212);

IconTitleBodyStyle rowStyle()
{
    IconTitleBodyStyle style;
    style.iconSide = st::iconSide;
    style.iconGlyph = st::iconPx;
    style.iconGap = st::iconGap;
    style.title = st::title;
    style.titleDirection = LineDirection::byText;
    style.subtitle = st::detail;
    style.subtitleLineHeight = st::lineHeight;
    style.subtitleDirection = LineDirection::byText;
    return style;
}

// A server's text keeps to the row's width: an unbroken word in it (a code,
// an address) is cut at the row's edge instead of setting the page's width.
void keepToWidth(QWidget *label)
{
    // A minimum above 0 replaces the label's minimum size hint in a layout. With 0 it would count
    // as unset and the hint of a long word would rule again.
    label->setMinimumWidth(1);
}

} // namespace

QString WalletTransactionRow::signedAmountText(qint64 amount)
{
    // Zero takes the plus sign, in step with m_credit, which also counts 0 as a credit.
    if (amount >= 0)
        return QLatin1Char('+') + formatPersianNumber(amount);
    // The formatter writes a negative number's size exactly, even the lowest
    // one, after an ASCII "-" that gives way to the minus sign.
    return kMinusSign + formatPersianNumber(amount).sliced(1);
}

WalletTransactionRow::WalletTransactionRow(const WalletTransaction &entry, bool dividerAbove, QWidget *parent)
    : QWidget(parent)
    , m_credit(entry.amount >= 0)
    , m_dividerAbove(dividerAbove)
{
    // An entry without a title is named by its kind.
    const QString title = entry.title.isEmpty() ? entry.kind : entry.title;
    m_body = new IconTitleBody(rowStyle(), m_credit ? Icon::add : Icon::remove, shownLine(title));
    m_body->titleLabel()->setObjectName(QStringLiteral("entryTitle"));
    keepToWidth(m_body->titleLabel());
    IconBox *icon = m_body->iconBox();
    if (m_credit) {
        // The fill is the success colour made translucent, worked out from the palette it is given
        // rather than fixed here.
        icon->setFill([](const AppPalette &p) { return withAlpha(p.success, st::creditFillAlpha); });
        icon->setIconColor(paletteSlot(&AppPalette::success));
    } else {
        icon->setFill(paletteSlot(&AppPalette::surfaceMuted));
        icon->setIconColor(paletteSlot(&AppPalette::textMuted));
    }
    if (entry.note) {
        m_body->setSubtitle(shownLine(*entry.note));
        m_body->subtitleLabel()->setObjectName(QStringLiteral("entryNote"));
        keepToWidth(m_body->subtitleLabel());
    }
    if (entry.createdAt) {
        KitLabel *date = makeKitLabel(formatJalaliDateTime(*entry.createdAt), st::detail, nullptr,
                                      &AppPalette::textMuted);
        date->setObjectName(QStringLiteral("entryDate"));
        date->setLineHeight(st::lineHeight);
        m_body->addLine(date, 0);
    }

    auto *figures = new QWidget;
    auto *column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_amount = makeKitLabel(signedAmountText(entry.amount), st::amount, figures,
                            m_credit ? &AppPalette::success : &AppPalette::text);
    m_amount->setObjectName(QStringLiteral("entryAmount"));
    m_amount->setLineHeight(st::lineHeight);
    m_amount->setMaxLines(1);
    // The sign stands left of the digits; the figure still keeps to the row's end.
    m_amount->setLayoutDirection(Qt::LeftToRight);
    // The label is forced left to right, so the row's own direction has to pick the side: the left
    // edge in a right-to-left row. AlignAbsolute keeps Qt from mirroring that choice.
    m_amount->setAlignment((isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute);
    column->addWidget(m_amount);
    m_balanceAfter = makeKitLabel(kBalanceAfter + formatPersianNumber(entry.balanceAfter), st::balanceAfter,
                                  figures, &AppPalette::textMuted);
    m_balanceAfter->setObjectName(QStringLiteral("entryBalanceAfter"));
    m_balanceAfter->setLineHeight(st::lineHeight);
    m_balanceAfter->setMaxLines(1);
    // This label keeps the inherited direction, so the trailing side needs no choice between left
    // and right.
    m_balanceAfter->setAlignment(Qt::AlignTrailing);
    column->addWidget(m_balanceAfter);
    m_body->addTrailing(figures, st::amountGap);

    auto *frame = new QVBoxLayout(this);
    // The side margins are zero, so the body spans the same width as the divider.
    frame->setContentsMargins(0, st::padV, 0, st::padV);
    frame->addWidget(m_body);
}

void WalletTransactionRow::paintEvent(QPaintEvent *)
{
    if (!m_dividerAbove)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), tokens::hairline::width), AppPalette::current().divider);
}

} // namespace tarovel
