#include "client/shell/notification_bell.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"

#include <QPainter>

namespace tarovel {

namespace {
constexpr qreal kBellSize = 19;
constexpr int kBellInset = 1;
constexpr qreal kPillMinSize = 14;
constexpr qreal kPillPadding = 3;
constexpr qreal kPillTextSize = 8.5;
constexpr int kPillTextWeight = 800;
} // namespace

NotificationBell::NotificationBell(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kBoxSize.width(), kBoxSize.height() + kPillRise);
}

void NotificationBell::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QString NotificationBell::pillText() const
{
    if (m_count <= 0)
        return {};
    return formatPersianNumber(qMin(m_count, kMaxShownCount));
}

void NotificationBell::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box(0, kPillRise, kBoxSize.width(), kBoxSize.height());
    const QRectF bell(box.right() - kBellInset - kBellSize, box.bottom() - kBellSize, kBellSize, kBellSize);
    Icons::paint(painter, Icon::notifications, bell, kBellSize, p.text);

    const QString text = pillText();
    if (text.isEmpty())
        return;
    const QFont font = KitLabel::kitFont(kPillTextSize, kPillTextWeight);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const QRectF pill(box.left(), box.top() - kPillRise, qMax(kPillMinSize, textWidth + 2 * kPillPadding), kPillMinSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.danger);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace tarovel
