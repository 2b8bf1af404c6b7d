#include "client/shell/top_resize_strip.h"

#include <QMouseEvent>

namespace tarovel {

namespace {
constexpr int kDragSlop = 2;
}

TopResizeStrip::TopResizeStrip(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
}

void TopResizeStrip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->position().toPoint();
}

void TopResizeStrip::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < kDragSlop)
        return;
    m_pressed = false;
    emit resizeStarted();
}

void TopResizeStrip::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressed = false;
}

void TopResizeStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Taken here so a double click on the strip does not reach the bar below.
    event->accept();
}

} // namespace tarovel
