#pragma once

#include "announcement.h"

#include "client/ui/app_tokens.h"
#include "client/ui/panel_card.h"

namespace tarovel {

// One announcement: its kind's glyph and colours, the title with a "new"
// badge, the body and the publication time. A new one carries an accent
// strip along its start edge.
class AnnouncementCard : public PanelCard
{
    Q_OBJECT
public:
    static constexpr int kStripWidth = tokens::announcementCard::stripWidth;

    AnnouncementCard(const Announcement &announcement, bool isNew, QWidget *parent = nullptr);

    const Announcement &announcement() const { return m_announcement; }
    bool isNew() const { return m_isNew; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Announcement m_announcement;
    bool m_isNew;
};

} // namespace tarovel
