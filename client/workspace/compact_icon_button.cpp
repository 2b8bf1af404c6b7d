/*
 * Draws its own glyph in place of the base class's icon and picks the glyph's colour from whether
 * an action is set.
 */
#include "compact_icon_button.h"

#include "client/ui/app_tokens.h"
#include "client/ui/icon_glyph.h"

namespace tarovel {

namespace {
namespace st = tokens::workspace::compactButton;
} // namespace

CompactIconButton::CompactIconButton(Icon icon, const QString &tooltip, std::function<void()> action,
                                     QWidget *parent)
    : IconAction(Icon::none, tooltip, parent)
    , m_icon(new IconGlyph(icon, st::iconPx))
{
    setFixedSize(st::side, st::side);
    setIconWidget(m_icon);
    setTabStop(true);
    setAction(std::move(action));
}

void CompactIconButton::setGlyphSize(qreal size)
{
    m_icon->setGlyphSize(size);
    // The size is set first because the centring uses the new width: in a 42 pixel square, a glyph
    // 20 wide starts at 11.
    m_icon->move((width() - m_icon->width()) / 2, (height() - m_icon->height()) / 2);
}

void CompactIconButton::setGlyphColor(PaletteColor colour)
{
    m_colour = std::move(colour);
    actionChanged();
}

void CompactIconButton::actionChanged()
{
    if (!m_icon)
        return;
    // Having no action outranks a chosen colour, which stays stored until there is one.
    if (!hasAction())
        m_icon->setColor(paletteSlot(&AppPalette::outline));
    else
        m_icon->setColor(m_colour ? m_colour : paletteSlot(&AppPalette::textMuted));
}

} // namespace tarovel
