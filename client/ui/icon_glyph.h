#pragma once

#include "app_tokens.h"
#include "icons.h"
#include "tone.h"

#include <QWidget>

namespace tarovel {

// One icon of the icon font in a square of its size, in a palette colour.
class IconGlyph : public QWidget
{
    Q_OBJECT
public:
    explicit IconGlyph(Icon icon = Icon::none, qreal size = tokens::iconGlyph::defaultSize, PaletteColor colour = {},
                       QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setGlyphSize(qreal size);
    void setColor(PaletteColor colour);
    Icon icon() const { return m_icon; }
    QColor currentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    qreal m_size;
    PaletteColor m_color;
};

} // namespace tarovel
