#pragma once

#include "client/ui/app_bar.h"

namespace tarovel {

class IconAction;
class KitLabel;

// The phone layout's app bar, under the window's title bar: the section's
// title, led by the menu button (with a dot while something waits) on the
// main sections, or by a back button on a secondary section.
class ShellAppBar : public AppBar
{
    Q_OBJECT
public:
    explicit ShellAppBar(QWidget *parent = nullptr);

    // A main section: the menu button leads.
    void showMain(const QString &title, bool menuDot);
    // A secondary section kept from a wider window: the back button leads.
    void showSecondary(const QString &title);

    QString title() const;
    bool showsBack() const { return m_back; }
    bool showsMenuDot() const;
    IconAction *leading() const { return m_leading; }

signals:
    void menuTapped();
    void backTapped();

private:
    IconAction *m_leading;
    QWidget *m_menuGlyph;
    KitLabel *m_title;
    bool m_back = false;
};

} // namespace tarovel
