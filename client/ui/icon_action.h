#pragma once

#include "icons.h"

#include <QWidget>

#include <functional>

namespace tarovel {

class IconGlyph;
class InkRipple;

// A square icon button with a tooltip; without a press action it is disabled.
class IconAction : public QWidget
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
    void setAction(std::function<void()> action);
    void clearAction();
    bool hasAction() const { return bool(m_action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::function<void()> m_action;
    IconGlyph *m_glyph;
    QWidget *m_custom = nullptr;
    InkRipple *m_ink;
    bool m_pressed = false;
};

} // namespace tarovel
