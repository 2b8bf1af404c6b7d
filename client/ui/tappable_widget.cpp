#include "tappable_widget.h"

#include "ink_ripple.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <utility>

namespace tarovel {

TappableWidget::TappableWidget(QWidget *parent)
    : QWidget(parent)
    , m_ink(new InkRipple(this))
{
}

TappableWidget::~TappableWidget() = default;

void TappableWidget::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!isInteractive())
        m_pressed = false;
    followInteractivity();
    actionChanged();
    update();
}

void TappableWidget::clearAction()
{
    setAction({});
}

bool TappableWidget::isInteractive() const
{
    return m_action && !m_held;
}

void TappableWidget::setTapsHeld(bool held)
{
    m_held = held;
    if (!isInteractive())
        m_pressed = false;
    followInteractivity();
}

void TappableWidget::setDisabledWhileInert(bool on)
{
    m_disabledWhileInert = on;
    if (on)
        followInteractivity();
    else
        setEnabled(true);
}

void TappableWidget::followInteractivity()
{
    if (!m_disabledWhileInert)
        return;
    const bool interactive = isInteractive();
    if (!interactive && hasFocus()) {
        // Qt would hand the focus on to the next widget, where a second
        // Return meant for this one would land; nobody holds it meanwhile.
        m_refocus = true;
        clearFocus();
    }
    setEnabled(interactive);
    if (interactive && std::exchange(m_refocus, false) && isVisible() && !window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

bool TappableWidget::isInTapArea(const QPointF &pos) const
{
    return rect().contains(pos.toPoint());
}

void TappableWidget::activate()
{
    if (!isInteractive())
        return;
    // The action may delete this widget (a screen closing itself); a copy
    // keeps the function alive while it runs even if it replaces itself.
    QPointer<TappableWidget> self(this);
    const auto action = m_action;
    action();
    if (self)
        emit clicked();
}

void TappableWidget::paintInk(QPainter &painter, const QPainterPath &clip, const QColor &colour) const
{
    m_ink->paint(painter, clip, colour);
}

void TappableWidget::mousePressEvent(QMouseEvent *event)
{
    if (!isInteractive() || event->button() != Qt::LeftButton || !isInTapArea(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_ink->press(event->position());
}

void TappableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_ink->release();
    if (isInTapArea(event->position()))
        activate();
}

void TappableWidget::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_keyActivation && isInteractive() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarovel
