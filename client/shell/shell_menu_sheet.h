#pragma once

#include "panel_section.h"

#include "client/ui/sheet_surface.h"

#include <array>
#include <optional>

namespace tarovel {

class KitLabel;
class MenuTile;

// The phone layout's menu: a bottom sheet whose header on the brand gradient
// carries the handle, the logo, the user's name and phone, followed by the
// eight secondary sections and the sign-out row.
class ShellMenuSheet : public SheetSurface
{
    Q_OBJECT
public:
    explicit ShellMenuSheet(QWidget *parent = nullptr);

    void setUser(const QString &name, const std::optional<QString> &phone);
    void setBadges(int gifts, int invites, int unread, bool proxyOn);

    // The secondary sections' rows, by section index 4..11.
    MenuTile *tile(int index) const;
    MenuTile *signOutTile() const { return m_signOut; }
    QList<MenuTile *> tiles() const;
    KitLabel *nameLabel() const { return m_name; }
    KitLabel *phoneLabel() const { return m_phone; }

private:
    std::array<MenuTile *, kPanelSectionCount - kMainSectionCount> m_tiles{};
    MenuTile *m_signOut;
    KitLabel *m_name;
    KitLabel *m_phone;
};

} // namespace tarovel
