/*
 * Draws focus rings and tracks whether a widget's current focus came by keyboard. The watch
 * filters the widget's focus events, stores the result and requests a repaint; the widget's own
 * painting can then ask isOn() and call one of the two paint functions.
 */
#include "focus_ring.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tarovel {

bool isKeyboardTravel(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

void paintFocusRing(QPainter &painter, const QRectF &line, qreal radius, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.isValid() ? colour : AppPalette::current().accent, tokens::focusRing::width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, radius, radius);
    painter.restore();
}

void paintFocusRingInside(QPainter &painter, const QRectF &box, qreal radius, qreal borderWidth,
                          const QColor &colour)
{
    // One stroke's width of the surface between the border and the ring.
    constexpr qreal ring = tokens::focusRing::width;
    // The stroke is centred on its line, hence the extra half width. With a 2 px ring and a 1 px
    // border the inset is 4: the ring covers 3 to 5, leaving 1 to 3 clear.
    const qreal inset = borderWidth + ring + ring / 2;
    paintFocusRing(painter, box.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset), colour);
}

KeyboardFocusWatch::KeyboardFocusWatch(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

bool KeyboardFocusWatch::isOn() const
{
    return m_keyboard && m_widget->hasFocus();
}

bool KeyboardFocusWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // FocusOut clears the flag whatever its reason.
        m_keyboard = event->type() == QEvent::FocusIn
                     && isKeyboardTravel(static_cast<QFocusEvent *>(event)->reason());
        m_widget->update();
    }
    // Returning false lets the widget still handle its own focus event.
    return false;
}

} // namespace tarovel
