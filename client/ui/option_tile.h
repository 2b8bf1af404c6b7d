#pragma once

#include "icons.h"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QHBoxLayout;

namespace tarovel {

class IconBox;
class InkRipple;
class KitLabel;

// A selectable tile: an optional icon tile, a title over an optional subtitle
// and an optional trailing component. Without a tap action it is drawn at
// half opacity and ignores taps.
class OptionTile : public QWidget
{
    Q_OBJECT
public:
    explicit OptionTile(const QString &title = {}, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setIcon(Icon icon);
    void setTitle(const QString &title);
    // Empty = no subtitle.
    void setSubtitle(const QString &subtitle);
    // Takes ownership; replaces (and deletes) the previous one; nullptr removes it.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return m_trailing; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setAction(std::function<void()> action);
    void clearAction();
    bool hasAction() const { return bool(m_action); }
    qreal paintOpacity() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF tileRect() const;

    std::function<void()> m_action;
    bool m_selected = false;
    bool m_pressed = false;
    IconBox *m_icon;
    KitLabel *m_title;
    KitLabel *m_subtitle;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_row;
    InkRipple *m_ink;
    QGraphicsOpacityEffect *m_opacity;
};

} // namespace tarovel
