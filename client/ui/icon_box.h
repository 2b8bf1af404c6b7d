#pragma once

#include "icons.h"
#include "tone.h"

#include <QWidget>

namespace tarovel {

// A rounded square tile with an icon centred in it at half its size.
class IconBox : public QWidget
{
    Q_OBJECT
public:
    explicit IconBox(Icon icon = Icon::none, int size = 40, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setBoxSize(int size);
    // Empty = iconBoxFill.
    void setFill(PaletteColor fill);
    // Empty = iconBoxInk.
    void setIconColor(PaletteColor colour);
    // For the empty state's tile: softCardGradient instead of a flat fill.
    void setSoftGradientFill(bool on);
    void setCornerRadius(qreal radius);
    // 0 = half the box size.
    void setGlyphSize(qreal size);

    Icon icon() const { return m_icon; }
    int boxSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    int m_size;
    PaletteColor m_fill;
    PaletteColor m_ink;
    bool m_softGradient = false;
    qreal m_radius;
    qreal m_glyph = 0;
};

} // namespace tarovel
