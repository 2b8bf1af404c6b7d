#include "client/shell/window_drag_area.h"

#include <QMouseEvent>

namespace tarovel {

namespace {
// A move as small as a precise pointer's slop starts the drag: the system's
// move loop needs the button still held when the host receives the call.
constexpr int kDragSlop = 2;
} // namespace

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < kDragSlop)
        return;
    // One drag per press: the window follows the pointer from here on.
    m_pressed = false;
    emit dragStarted();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = false;
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    emit doubleClicked();
}

} // namespace tarovel
