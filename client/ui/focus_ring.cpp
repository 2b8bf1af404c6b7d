#include "focus_ring.h"

#include "app_palette.h"

#include <QPainter>

namespace tarovel {

namespace {
constexpr qreal kRingWidth = 1.5;
} // namespace

bool isKeyboardTravel(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

void paintFocusRing(QPainter &painter, const QRectF &line, qreal radius)
{
    painter.save();
    painter.setPen(QPen(AppPalette::current().accent, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
    painter.restore();
}

} // namespace tarovel
