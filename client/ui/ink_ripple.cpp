/*
 * Draws a press ripple from two animations. press() restarts the spread, and the fade begins once
 * the press has ended and the spread is complete, whichever comes last. Both animations ask the
 * host to repaint, and paint() derives the circle from their current state.
 */
#include "ink_ripple.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace tarovel {

namespace {
constexpr int kInkMs = 200;
}

InkRipple::InkRipple(QWidget *host)
    : QObject(host)
    , m_host(host)
{
    for (QVariantAnimation *a : {&m_spread, &m_fade}) {
        a->setDuration(kInkMs);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        connect(a, &QVariantAnimation::valueChanged, m_host, qOverload<>(&QWidget::update));
    }
    m_spread.setEasingCurve(QEasingCurve::OutCubic);
    // If the press is still held here, the full circle stays until release() starts the fade.
    connect(&m_spread, &QVariantAnimation::finished, this, [this] {
        if (!m_pressed)
            m_fade.start();
    });
}

void InkRipple::press(const QPointF &at)
{
    m_center = at;
    m_pressed = true;
    m_fade.stop();
    m_fade.setCurrentTime(0);
    m_spread.stop();
    m_spread.start();
}

void InkRipple::release()
{
    // A second release without a press would otherwise fade in full ink again.
    if (!m_pressed)
        return;
    m_pressed = false;
    // A quick tap still shows the whole spread before it fades.
    if (m_spread.state() != QAbstractAnimation::Running)
        m_fade.start();
}

bool InkRipple::isActive() const
{
    return m_pressed || m_spread.state() == QAbstractAnimation::Running
        || m_fade.state() == QAbstractAnimation::Running;
}

void InkRipple::paint(QPainter &painter, const QPainterPath &clip, const QColor &colour) const
{
    if (!isActive())
        return;
    const QRectF r = clip.boundingRect();
    // Distance to the farthest corner of the clip's bounds, so a full spread covers the shape. A
    // press at (20, 10) in a 100 x 40 box at the origin gives hypot(80, 30), about 85.4.
    const qreal far = std::hypot(qMax(m_center.x() - r.left(), r.right() - m_center.x()),
                                 qMax(m_center.y() - r.top(), r.bottom() - m_center.y()));
    // A finished spread counts as full size, and a fade that is not running as full opacity.
    const qreal spread = m_spread.state() == QAbstractAnimation::Running ? m_spread.currentValue().toReal() : 1.0;
    const qreal fade = m_fade.state() == QAbstractAnimation::Running ? 1.0 - m_fade.currentValue().toReal() : 1.0;
    QColor c = colour;
    c.setAlphaF(c.alphaF() * fade);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawEllipse(m_center, far * spread, far * spread);
    painter.restore();
}

} // namespace tarovel
