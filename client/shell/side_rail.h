#pragma once

#include "panel_section.h"

#include "client/ui/app_tokens.h"

#include <QWidget>

#include <array>

class QScrollArea;
class QVBoxLayout;

namespace tarovel {

class KitLabel;
class RailItem;

// The navigation of tablet and desktop windows: the four main sections, a
// line, the eight secondary ones with their badges, and a footer with the
// user's name (full form only) and the sign-out entry. Compact on tablets.
class SideRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFullWidth = tokens::sideRail::fullWidth;
    static constexpr int kCompactWidth = tokens::sideRail::compactWidth;

    explicit SideRail(QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    void setSelectedSection(int index);
    // The badge inputs: waiting gifts and invitations, unread announcements, the proxy.
    void setBadges(int gifts, int invites, int unread, bool proxyOn);
    void setUserName(const QString &name);

    RailItem *item(int index) const { return m_items[std::size_t(indexOf(panelSectionAt(index)))]; }
    RailItem *signOutItem() const { return m_signOut; }
    KitLabel *nameLabel() const { return m_name; }

signals:
    void sectionTapped(int index);
    void signOutTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fitName();

    std::array<RailItem *, kPanelSectionCount> m_items{};
    RailItem *m_signOut;
    KitLabel *m_name;
    QString m_userName;
    QScrollArea *m_scroll;
    QVBoxLayout *m_list;
    QVBoxLayout *m_footer;
    bool m_compact = false;
    int m_selected = 0;
    int m_gifts = 0;
    int m_invites = 0;
    int m_unread = 0;
    bool m_proxyOn = false;
};

} // namespace tarovel
