#pragma once

#include "app_palette.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarovel {

// Paints a component's shadow or glow outside the component's own rectangle.
// A child widget cannot draw beyond its bounds, so the shadow lives in a
// sibling that follows the owner's geometry and sits just beneath it; it
// takes no mouse input and is not part of any layout.
class ShadowUnderlay : public QWidget
{
    Q_OBJECT
public:
    struct Shape
    {
        QRectF box; // in the owner's coordinates
        qreal radius = 0;
        BoxShadow shadow;
    };
    // Returns no shape while the owner casts no shadow.
    using ShapeFn = std::function<std::optional<Shape>()>;

    ShadowUnderlay(QWidget *owner, ShapeFn shape);
    ~ShadowUnderlay() override;

    // Call when the owner's look changes (variant, enabled state, theme).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_owner;
    ShapeFn m_shape;
    std::optional<Shape> m_current;
};

} // namespace tarovel
