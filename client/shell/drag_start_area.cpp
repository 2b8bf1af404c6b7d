#include "client/shell/drag_start_area.h"

#include <QMouseEvent>

namespace tarovel {

namespace {
// A move as small as a precise pointer's slop starts the drag: the system's
// move loop needs the button still held when the host receives the call.
constexpr int kDragSlop = 2;
} // namespace

DragStartArea::DragStartArea(QWidget *parent) : QWidget(parent) {}

void DragStartArea::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void DragStartArea::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < kDragSlop)
        return;
    // One drag per press: the window follows the pointer from here on.
    m_pressed = false;
    dragPastSlop();
}

void DragStartArea::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = false;
}

void DragStartArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Taken here so a double click does not reach the widgets below.
    event->accept();
}

} // namespace tarovel
