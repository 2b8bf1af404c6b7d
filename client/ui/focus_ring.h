#pragma once

#include <qnamespace.h>

class QPainter;
class QRectF;

namespace tarovel {

// Whether focus came by keyboard travel (Tab, Backtab). Only that shows the
// ring: not the focus a window or a sheet hands a control as it opens.
bool isKeyboardTravel(Qt::FocusReason reason);

// The ring itself: the accent stroke centred on the rounded rectangle line.
void paintFocusRing(QPainter &painter, const QRectF &line, qreal radius);

} // namespace tarovel
