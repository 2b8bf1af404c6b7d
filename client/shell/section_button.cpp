/*
 * Gives section entries their shared behaviour: selection, keyboard focus, ink and the tapped
 * signal. Selection is set from outside through setSelected, and a tap is only reported.
 * Subclasses do the painting, using selection() for the blend and selectionChanged for what
 * switches at once.
 */
#include "section_button.h"

#include "eased_value.h"

#include "client/ui/focus_ring.h"
#include "client/ui/ink_ripple.h"
#include "client/ui/selectable_button_accessible.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace tarovel {

SectionButton::SectionButton(const QString &label, int durationMs, const QEasingCurve &curve, QWidget *parent)
    : QAbstractButton(parent)
{
    announceAsSelectableButton(this);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    m_selection = new EasedValue(durationMs, curve, this);
    m_ink = new InkRipple(this);
    // clicked comes from the mouse and the keyboard alike, but not from setChecked, so selecting
    // an entry in code never reports a tap.
    connect(this, &QAbstractButton::clicked, this, &SectionButton::tapped);
}

void SectionButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    m_selection->animateTo(selected ? 1.0 : 0.0);
    // Called last, so an override finds the new state already set; selection() may still be on its
    // way.
    selectionChanged();
}

qreal SectionButton::selection() const
{
    return m_selection->value();
}

void SectionButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_keyboardFocus = isKeyboardTravel(event->reason());
    update();
}

void SectionButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

void SectionButton::mousePressEvent(QMouseEvent *event)
{
    // Other buttons start no ink, just as they cause no click.
    if (event->button() == Qt::LeftButton)
        m_ink->press(event->position());
    QAbstractButton::mousePressEvent(event);
}

void SectionButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_ink->release();
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace tarovel
