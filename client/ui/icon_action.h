#pragma once

#include "icons.h"
#include "tappable_widget.h"

namespace tarovel {

class IconGlyph;

// A square icon button with a tooltip; without a press action it is disabled.
// Not a Tab stop unless asked: most sit beside a control that already is one
// (a card's copy button).
class IconAction : public TappableWidget
{
    Q_OBJECT
public:
    explicit IconAction(Icon icon = Icon::none, const QString &tooltip = {}, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    // Shows this widget instead of the plain icon (a glyph with a badge dot,
    // a logo); takes ownership. nullptr goes back to the icon.
    void setIconWidget(QWidget *widget);
    QWidget *iconWidget() const { return m_custom; }
    void setTooltipText(const QString &text);
    // A Tab stop while it has an action: a ring for keyboard travel, and
    // Return, Enter and Space press it.
    void setTabStop(bool on) { setFocusableWhileInteractive(on); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void actionChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    IconGlyph *m_glyph;
    QWidget *m_custom = nullptr;
};

} // namespace tarovel
