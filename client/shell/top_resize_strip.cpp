/*
 * Turns a drag past the base class's slop into resizeStarted, under a vertical resize cursor.
 */
#include "client/shell/top_resize_strip.h"

namespace tarovel {

TopResizeStrip::TopResizeStrip(QWidget *parent) : DragStartArea(parent)
{
    setCursor(Qt::SizeVerCursor);
}

void TopResizeStrip::dragPastSlop()
{
    emit resizeStarted();
}

} // namespace tarovel
