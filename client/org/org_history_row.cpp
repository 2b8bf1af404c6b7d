/*
 * Builds one history row: a title line over a faint meta line, with a chevron button at the end
 * when the chat has something to open. The constructor creates and lays out the labels once;
 * afterwards only the button changes, through its action and its icon. Server text passes through
 * shownLine before it reaches a label. The button pointer stays null for a chat without openSub,
 * so the methods that touch it check it first.
 */
#include "org_history_row.h"

#include "client/core/persian_format.h"
#include "client/store/gift_product_row.h"
#include "client/ui/app_palette.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarovel {

namespace {

namespace st = tokens::orgHistory;

const QString kSeparator = QStringLiteral(" · ");
const QString kOpen = QStringLiteral("مشاهده");

// A server's part of a Persian line, kept as one unit in its own direction;
// an empty part stays empty.
QString part(const QString &text)
{
    return text.isEmpty() ? QString() : isolatedName(shownLine(text));
}

KitLabel *makeLine(const QString &text, TextStyle style, QColor AppPalette::*colour)
{
    KitLabel *label = makeKitLabel(text, style, nullptr, colour);
    label->setLineHeight(st::rowLineHeight);
    label->setMaxLines(st::rowMaxLines);
    // An unbroken word (a code, an address) is cut at the row's edge instead
    // of setting the page's width.
    label->setMinimumWidth(1);
    return label;
}

} // namespace

QString OrgHistoryRow::metaText(const OrgChat &chat)
{
    // Both names are joined even when empty: an empty account gives the member, two separators in
    // a row, then the date. Without a date only one separator remains.
    QStringList parts{part(chat.memberName), part(chat.accountLabel)};
    if (chat.at)
        parts << formatJalaliDate(*chat.at);
    return parts.join(kSeparator);
}

OrgHistoryRow::OrgHistoryRow(const OrgChat &chat, bool dividerAbove, QWidget *parent)
    : QWidget(parent)
    , m_dividerAbove(dividerAbove)
    , m_title(makeLine(shownLine(chat.title), st::rowTitle, &AppPalette::text))
    , m_meta(makeLine(metaText(chat), st::rowMeta, &AppPalette::textFaint))
{
    m_title->setObjectName(QStringLiteral("chatTitle"));
    m_meta->setObjectName(QStringLiteral("chatMeta"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, st::rowPadV, 0, st::rowPadV);
    row->setSpacing(st::rowActionGap);
    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    text->addWidget(m_title);
    text->addWidget(m_meta);
    row->addLayout(text, 1);
    if (chat.openSub) {
        m_open = new IconAction(Icon::chevronLeft, kOpen);
        m_open->setObjectName(QStringLiteral("openChat"));
        m_open->setAccessibleName(kOpen);
        m_open->setTabStop(true);
        row->addWidget(m_open, 0, Qt::AlignVCenter);
        // The icon given above is only a start; this picks the one that fits the row's direction
        // now.
        refreshIcon();
    }
}

void OrgHistoryRow::setOpenAction(std::function<void()> action)
{
    if (m_open)
        m_open->setAction(std::move(action));
}

void OrgHistoryRow::refreshIcon()
{
    // Forward, in the reading direction.
    if (m_open)
        m_open->setIcon(isRightToLeft() ? Icon::chevronLeft : Icon::chevronRight);
}

void OrgHistoryRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chevron depends on the direction, so a switch between right-to-left and left-to-right
    // has to choose it again.
    if (event->type() == QEvent::LayoutDirectionChange)
        refreshIcon();
}

void OrgHistoryRow::paintEvent(QPaintEvent *)
{
    if (!m_dividerAbove)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), tokens::hairline::width), AppPalette::current().divider);
}

} // namespace tarovel
