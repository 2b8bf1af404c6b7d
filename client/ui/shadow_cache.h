#pragma once

#include "app_palette.h"

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tarovel {

// Blurred rounded-rectangle shadows and glows, blurred once per box size,
// radius, shadow and pixel ratio and then reused. Where a box's straight
// sides are longer than the blur reaches, only a picture with one line across
// each side is kept and that line is repeated when painted, so large and
// resized boxes cost no more memory than small ones.
class ShadowCache
{
public:
    // How far the shadow of a box reaches beyond it on each side, offset included.
    static qreal extent(const BoxShadow &shadow);

    // Paints the shadow that the rounded box would cast; the box itself is not filled.
    static void paint(QPainter &painter, const QRectF &box, qreal radius, const BoxShadow &shadow);

    // The shadow picture; it covers box grown by extent() on every side.
    static QPixmap pixmap(const QSizeF &boxSize, qreal radius, const BoxShadow &shadow, qreal devicePixelRatio);
};

} // namespace tarovel
