#include "focus_ring.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QPainter>

namespace tarovel {

bool isKeyboardTravel(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

void paintFocusRing(QPainter &painter, const QRectF &line, qreal radius)
{
    painter.save();
    painter.setPen(QPen(AppPalette::current().accent, tokens::focusRing::width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
    painter.restore();
}

} // namespace tarovel
