#pragma once

#include "icons.h"
#include "tappable_widget.h"
#include "tone.h"

class QGraphicsOpacityEffect;
class QHBoxLayout;

namespace tarovel {

class IconGlyph;
class KitLabel;
class LoadingSpinner;
class ShadowUnderlay;

// The kit's button. Without a press action, or while loading, it is disabled
// (QWidget's enabled state too): it ignores taps, leaves the Tab chain and is
// drawn at half opacity.
class PanelButton : public TappableWidget
{
    Q_OBJECT
public:
    explicit PanelButton(const QString &label = {}, PanelButtonVariant variant = PanelButtonVariant::primary,
                         PanelButtonSize size = PanelButtonSize::md, QWidget *parent = nullptr);
    ~PanelButton() override;

    void setLabel(const QString &label);
    QString label() const;
    void setVariant(PanelButtonVariant variant);
    PanelButtonVariant variant() const { return m_variant; }
    void setButtonSize(PanelButtonSize size);
    PanelButtonSize buttonSize() const { return m_size; }
    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }
    void setIconAfter(bool after);
    void setLoading(bool loading);
    bool isLoading() const { return tapsHeld(); }
    // Fill the available width instead of hugging the content.
    void setExpand(bool expand);
    // Label and icon colour of quiet and ghost buttons; empty = the variant's own.
    void setColor(PaletteColor colour);

    QColor labelColor() const;
    bool hasGlow() const;
    qreal paintOpacity() const;

protected:
    void actionChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QColor pressColor() const;
    QColor focusRingColor() const;
    qreal radius() const;

    PanelButtonVariant m_variant;
    PanelButtonSize m_size;
    Icon m_icon = Icon::none;
    bool m_iconAfter = false;
    bool m_expand = false;
    PaletteColor m_color;

    QHBoxLayout *m_row;
    LoadingSpinner *m_spinner;
    IconGlyph *m_iconBefore;
    KitLabel *m_label;
    IconGlyph *m_iconAfterGlyph;
    QGraphicsOpacityEffect *m_opacity;
    ShadowUnderlay *m_glow = nullptr;
};

} // namespace tarovel
