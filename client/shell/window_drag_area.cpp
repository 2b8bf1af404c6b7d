/*
 * Reports a drag past the base class's slop as dragStarted and a left double click as
 * doubleClicked, cancelling the press first.
 */
#include "client/shell/window_drag_area.h"

#include <QMouseEvent>

namespace tarovel {

WindowDragArea::WindowDragArea(QWidget *parent) : DragStartArea(parent) {}

void WindowDragArea::dragPastSlop()
{
    emit dragStarted();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    cancelPress();
    emit doubleClicked();
}

} // namespace tarovel
