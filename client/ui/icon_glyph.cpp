/*
 * Paints one font icon in a fixed square widget that lets mouse events through. The colour is kept
 * as a function of the palette and resolved at each paint.
 */
#include "icon_glyph.h"

#include <QPainter>

#include <cmath>

namespace tarovel {

IconGlyph::IconGlyph(Icon icon, qreal size, PaletteColor colour, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(std::move(colour))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void IconGlyph::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconGlyph::setGlyphSize(qreal size)
{
    m_size = size;
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    // Needed even when the box stays the same: 17.2 and 17.8 both give 18, but the icon is drawn
    // at 17 and then 18.
    update();
}

void IconGlyph::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    update();
}

QColor IconGlyph::currentColor() const
{
    const AppPalette &p = AppPalette::current();
    return m_color ? m_color(p) : p.textMuted;
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, m_icon, rect(), m_size, currentColor());
}

} // namespace tarovel
