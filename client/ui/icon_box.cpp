#include "icon_box.h"

#include <QPainter>

namespace tarovel {

namespace {
constexpr qreal kBoxRadius = 12;
}

IconBox::IconBox(Icon icon, int size, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_radius(kBoxRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void IconBox::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconBox::setBoxSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void IconBox::setFill(PaletteColor fill)
{
    m_fill = std::move(fill);
    update();
}

void IconBox::setIconColor(PaletteColor colour)
{
    m_ink = std::move(colour);
    update();
}

void IconBox::setSoftGradientFill(bool on)
{
    m_softGradient = on;
    update();
}

void IconBox::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void IconBox::setGlyphSize(qreal size)
{
    m_glyph = size;
    update();
}

void IconBox::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    if (m_softGradient)
        p.setBrush(pal.softCardGradient.across(r));
    else
        p.setBrush(m_fill ? m_fill(pal) : pal.iconBoxFill);
    p.drawRoundedRect(r, m_radius, m_radius);
    Icons::paint(p, m_icon, r, m_glyph > 0 ? m_glyph : m_size / 2.0, m_ink ? m_ink(pal) : pal.iconBoxInk);
}

} // namespace tarovel
