#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace tarovel {

// A 0..1 look value (selection, hover) that eases to its target and repaints
// its host on every step; a new target starts from wherever it is now. A
// host not on screen takes the target at once, so a first show never fades in.
class EasedValue : public QObject
{
    Q_OBJECT
public:
    EasedValue(int durationMs, const QEasingCurve &curve, QWidget *host);

    qreal value() const;
    qreal target() const { return m_target; }
    void animateTo(qreal target);
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    static QColor mix(const QColor &from, const QColor &to, qreal t);
    static qreal lerp(qreal from, qreal to, qreal t) { return from + (to - from) * t; }

signals:
    void stepped();

private:
    QWidget *m_host;
    QVariantAnimation m_animation;
    qreal m_target = 0;
};

} // namespace tarovel
