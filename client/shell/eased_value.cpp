/*
 * Eases one number towards a target, repainting the host widget and emitting stepped() as it
 * moves. value() can be read at any moment, mid-run or at rest. With a hidden host, animateTo()
 * jumps straight to the target.
 */
#include "eased_value.h"

#include <QWidget>

namespace tarovel {

EasedValue::EasedValue(int durationMs, const QEasingCurve &curve, QWidget *host)
    : QObject(host)
    , m_host(host)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(0.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this, host] {
        host->update();
        emit stepped();
    });
}

qreal EasedValue::value() const
{
    return isRunning() ? m_animation.currentValue().toReal() : m_target;
}

void EasedValue::animateTo(qreal target)
{
    if (target == m_target && !isRunning())
        return;
    // Read before m_target changes, because at rest value() returns m_target. A run interrupted at
    // 0.4 continues from 0.4 instead of jumping.
    const qreal from = value();
    m_target = target;
    m_animation.stop();
    if (!m_host->isVisible()) {
        m_host->update();
        emit stepped();
        return;
    }
    m_animation.setStartValue(from);
    m_animation.setEndValue(target);
    m_animation.start();
}

QColor EasedValue::mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(lerp(from.redF(), to.redF(), t), lerp(from.greenF(), to.greenF(), t),
                            lerp(from.blueF(), to.blueF(), t), lerp(from.alphaF(), to.alphaF(), t));
}

} // namespace tarovel
