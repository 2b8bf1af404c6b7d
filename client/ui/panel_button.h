#pragma once

#include "icons.h"
#include "tone.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QHBoxLayout;

namespace tarovel {

class IconGlyph;
class InkRipple;
class KitLabel;
class LoadingSpinner;
class ShadowUnderlay;

// The kit's button. Without a press action, or while loading, it is disabled:
// it ignores taps and is drawn at half opacity.
class PanelButton : public QWidget
{
    Q_OBJECT
public:
    explicit PanelButton(const QString &label = {}, PanelButtonVariant variant = PanelButtonVariant::primary,
                         PanelButtonSize size = PanelButtonSize::md, QWidget *parent = nullptr);
    ~PanelButton() override;

    void setLabel(const QString &label);
    QString label() const;
    // The press action; an empty function disables the button.
    void setAction(std::function<void()> action);
    void clearAction();
    bool hasAction() const { return bool(m_action); }
    void setVariant(PanelButtonVariant variant);
    PanelButtonVariant variant() const { return m_variant; }
    void setButtonSize(PanelButtonSize size);
    PanelButtonSize buttonSize() const { return m_size; }
    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }
    void setIconAfter(bool after);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Fill the available width instead of hugging the content.
    void setExpand(bool expand);
    // Label and icon colour of quiet and ghost buttons; empty = the variant's own.
    void setColor(PaletteColor colour);

    // Has an action and is not loading.
    bool isInteractive() const;
    QColor labelColor() const;
    bool hasGlow() const;
    qreal paintOpacity() const;

signals:
    // After the action ran.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void activate();
    QColor pressColor() const;
    qreal radius() const;

    std::function<void()> m_action;
    PanelButtonVariant m_variant;
    PanelButtonSize m_size;
    Icon m_icon = Icon::none;
    bool m_iconAfter = false;
    bool m_loading = false;
    bool m_expand = false;
    bool m_pressed = false;
    PaletteColor m_color;

    QHBoxLayout *m_row;
    LoadingSpinner *m_spinner;
    IconGlyph *m_iconBefore;
    KitLabel *m_label;
    IconGlyph *m_iconAfterGlyph;
    InkRipple *m_ink;
    QGraphicsOpacityEffect *m_opacity;
    ShadowUnderlay *m_glow = nullptr;
};

} // namespace tarovel
