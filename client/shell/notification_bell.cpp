/*
 * Paints the bell and, for a positive count, a pill over its upper left. setCount stores the raw
 * number and schedules a repaint; pillText turns it into what is shown, and paintEvent takes an
 * empty text to mean no pill.
 */
#include "client/shell/notification_bell.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"

#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::notificationBell;
} // namespace

NotificationBell::NotificationBell(QWidget *parent) : QWidget(parent)
{
    setFixedSize(st::boxWidth, st::boxHeight + st::pillRise);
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
    // Zero and negative counts both give no pill. A count of 12 gives the digit for 9, while
    // count() still returns 12.
    if (m_count <= 0)
        return {};
    return formatPersianNumber(qMin(m_count, kMaxShownCount));
}

void NotificationBell::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box(0, st::pillRise, st::boxWidth, st::boxHeight);
    // The bell hangs from the box's bottom right corner. With QRectF, right() and bottom() are the
    // true edges, so no one-pixel correction is needed.
    const QRectF bell(box.right() - st::bellInset - st::bellSize, box.bottom() - st::bellSize, st::bellSize,
                      st::bellSize);
    Icons::paint(painter, Icon::notifications, bell, st::bellSize, p.text);

    const QString text = pillText();
    if (text.isEmpty())
        return;
    const QFont font = KitLabel::kitFont(st::pillText);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // The top works out at 0, the widget's own edge, which is why the fixed height includes
    // pillRise. Short text keeps the width equal to the height, and the half-height radius then
    // makes a circle.
    const QRectF pill(box.left(), box.top() - st::pillRise, qMax(st::pillMinSize, textWidth + 2 * st::pillPadding),
                      st::pillMinSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.danger);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace tarovel
