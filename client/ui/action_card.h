#pragma once

#include "icons.h"
#include "panel_card.h"

namespace tarovel {

class IconBox;
class KitLabel;

// A tappable card: a leading icon tile, a title over an optional subtitle and
// a forward chevron.
class ActionCard : public PanelCard
{
    Q_OBJECT
public:
    explicit ActionCard(Icon icon = Icon::none, const QString &title = {}, const QString &subtitle = {},
                        QWidget *parent = nullptr);

    // The leading tile, for its icon, fill and ink.
    IconBox *iconBox() const { return m_icon; }
    void setTitle(const QString &title);
    // Empty = left out.
    void setSubtitle(const QString &subtitle);
    QString title() const;
    bool showsSubtitle() const;

private:
    IconBox *m_icon;
    KitLabel *m_title;
    KitLabel *m_subtitle;
};

} // namespace tarovel
