#pragma once

#include "icons.h"
#include "tappable_widget.h"

class QGraphicsOpacityEffect;
class QHBoxLayout;

namespace tarovel {

class IconBox;
class KitLabel;

// A selectable tile: an optional icon tile, a title over an optional subtitle
// and an optional trailing component. Without a tap action it is disabled:
// drawn at half opacity, and it ignores taps.
class OptionTile : public TappableWidget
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
    qreal paintOpacity() const;

protected:
    void actionChanged() override;
    // The gap below the tile is not part of it.
    bool isInTapArea(const QPointF &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF tileRect() const;

    bool m_selected = false;
    IconBox *m_icon;
    KitLabel *m_title;
    KitLabel *m_subtitle;
    QWidget *m_trailing = nullptr;
    QHBoxLayout *m_row;
    QGraphicsOpacityEffect *m_opacity;
};

} // namespace tarovel
