#pragma once

#include "section_button.h"

#include "client/ui/icons.h"
#include "client/ui/tone.h"

#include <optional>

namespace tarovel {

class EasedValue;
class KitLabel;
class ShadowUnderlay;
class StatusBadge;

// One entry of the side rail. Full form: a row of the glyph, the label (up to
// two lines) and the badge at the end. Compact form: the glyph over a small
// label, the badge shrunk to a dot at the glyph's corner. The selected entry
// sits on the brand gradient with its glow; the others fill softly while
// hovered. A tap on the selected entry counts too: the account section
// re-reads the profile.
class RailItem : public SectionButton
{
    Q_OBJECT
public:
    RailItem(Icon icon, const QString &label, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }
    void setLabel(const QString &label);
    QString label() const;
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // Content colour instead of the muted text colour (the sign-out entry).
    void setColor(PaletteColor colour);

    void setBadge(const QString &text, Tone tone, bool dot = false);
    void clearBadge();
    // The full form's badge text, none when no badge shows.
    std::optional<QString> badgeText() const;
    // The compact form's dot in place of a badge.
    bool showsBadgeDot() const;
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void selectionChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor contentColor() const;
    QRectF iconRect() const;
    void place();
    void refreshLook();
    int labelWidth(int width) const;

    Icon m_icon;
    bool m_compact = false;
    bool m_hovered = false;
    bool m_hasBadge = false;
    PaletteColor m_color;
    KitLabel *m_label;
    StatusBadge *m_badge;
    EasedValue *m_hover;
    ShadowUnderlay *m_glow;
};

} // namespace tarovel
