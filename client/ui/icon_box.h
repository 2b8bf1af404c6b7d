#pragma once

#include "app_tokens.h"
#include "icons.h"
#include "tone.h"

#include <QWidget>

namespace tarovel {

// A rounded square tile with an icon centred in it at half its size. The icon
// is a glyph of the icon font or a one-colour SVG drawing from the resources.
class IconBox : public QWidget
{
    Q_OBJECT
public:
    explicit IconBox(Icon icon = Icon::none, int size = tokens::iconBox::defaultSide, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    // Draws this SVG resource instead of the font icon, its shape filled with
    // the icon colour (the drawing's own colours are ignored). Empty goes back
    // to the font icon, and so does a drawing that cannot be read.
    void setSvgGlyph(const QString &resourcePath);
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
    QString svgGlyph() const { return m_svg; }
    int boxSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    QString m_svg;
    int m_size;
    PaletteColor m_fill;
    PaletteColor m_ink;
    bool m_softGradient = false;
    qreal m_radius;
    qreal m_glyph = 0;
};

} // namespace tarovel
