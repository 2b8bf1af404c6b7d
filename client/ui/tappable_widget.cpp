#include "tappable_widget.h"

#include "focus_ring.h"
#include "ink_ripple.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <utility>

namespace tarovel {

namespace {

// Clicks the button it watches on Return and Enter.
class ReturnClicks : public QObject
{
public:
    explicit ReturnClicks(QAbstractButton *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto *button = static_cast<QAbstractButton *>(watched);
        // Held down, Return would click again and again.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        return true;
    }
};

// Space, Return and Enter: the keys that press the kit's pressables.
bool isPressKey(const QKeyEvent &event)
{
    const int key = event.key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void clickOnReturn(QAbstractButton *button)
{
    new ReturnClicks(button);
}

TappableWidget::TappableWidget(QWidget *parent)
    : QWidget(parent)
    , m_ink(new InkRipple(this))
    , m_focusWatch(new KeyboardFocusWatch(this))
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

void TappableWidget::setFocusableWhileInteractive(bool on)
{
    m_focusableWhileInteractive = on;
    m_keyActivation = on;
    if (on)
        followInteractivity();
    else
        setFocusPolicy(Qt::NoFocus);
}

bool TappableWidget::showsFocusRing() const
{
    return isInteractive() && m_focusWatch->isOn();
}

void TappableWidget::followInteractivity()
{
    const bool interactive = isInteractive();
    // Not StrongFocus: a tap on a card must not take the focus from a field.
    if (m_focusableWhileInteractive)
        setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
    if (!m_disabledWhileInert)
        return;
    if (!interactive && hasFocus()) {
        // Qt would hand the focus on to the next widget, where a second
        // Return meant for this one would land; nobody holds it meanwhile.
        m_refocus = true;
        m_refocusRing = m_focusWatch->isOn();
        clearFocus();
    }
    setEnabled(interactive);
    // Back as it left: a keyboard user who pressed the control still sees where the focus is.
    if (interactive && std::exchange(m_refocus, false) && isVisible() && !window()->focusWidget())
        setFocus(m_refocusRing ? Qt::TabFocusReason : Qt::OtherFocusReason);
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
    if (m_keyActivation && isInteractive() && isPressKey(*event)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarovel
