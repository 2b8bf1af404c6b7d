#pragma once

#include "client/ui/icon_action.h"
#include "client/ui/tone.h"

#include <functional>

namespace tarovel {

class IconGlyph;

// The workspace chrome's small icon button: a bare icon in a 42 x 42 square,
// drawn in the outline colour and disabled while it has no action.
class CompactIconButton : public IconAction
{
    Q_OBJECT
public:
    CompactIconButton(Icon icon, const QString &tooltip, std::function<void()> action = {},
                      QWidget *parent = nullptr);

    void setGlyphSize(qreal size);
    // The icon's colour while enabled; empty = the muted text colour.
    void setGlyphColor(PaletteColor colour);
    IconGlyph *glyph() const { return m_icon; }

protected:
    void actionChanged() override;

private:
    IconGlyph *m_icon;
    PaletteColor m_colour;
};

} // namespace tarovel
