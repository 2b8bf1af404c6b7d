#pragma once

#include "client/ui/icons.h"
#include "client/ui/tappable_widget.h"
#include "client/ui/tone.h"

#include <optional>

namespace tarovel {

class IconGlyph;
class KitLabel;
class StatusBadge;

// One row of the phone menu sheet: the glyph, the label and an optional
// badge at the end, with an ink in the row's colour.
class MenuTile : public TappableWidget
{
    Q_OBJECT
public:
    MenuTile(Icon icon, const QString &label, QWidget *parent = nullptr);

    QString label() const;
    Icon icon() const;
    void setIcon(Icon icon);
    // Glyph and label in this colour instead of the muted and text colours.
    void setColor(PaletteColor colour);
    void setBadge(const QString &text, Tone tone, bool dot = false);
    void clearBadge();
    std::optional<QString> badgeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    PaletteColor m_color;
    bool m_keyboardFocus = false;
    IconGlyph *m_glyph;
    KitLabel *m_label;
    StatusBadge *m_badge;
};

} // namespace tarovel
