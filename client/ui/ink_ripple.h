#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace tarovel {

// The ink of a pressable surface: a circle that spreads from the press point
// over 200 ms and fades once the press ends. The host paints it, clipped to
// its own shape, and is repainted on every frame.
class InkRipple : public QObject
{
    Q_OBJECT
public:
    explicit InkRipple(QWidget *host);

    void press(const QPointF &at);
    void release();
    bool isActive() const;

    void paint(QPainter &painter, const QPainterPath &clip, const QColor &colour) const;

private:
    QWidget *m_host;
    QPointF m_center;
    QVariantAnimation m_spread;
    QVariantAnimation m_fade;
    bool m_pressed = false;
};

} // namespace tarovel
