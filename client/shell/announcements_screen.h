#pragma once

#include "announcement.h"
#include "announcements_service.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarovel {

class ApiClient;
class PageBody;
class SectionPage;

// The announcements page: loads when it is created, marks the shown unread
// ones read and then calls onRead.
class AnnouncementsScreen : public QWidget
{
    Q_OBJECT
public:
    // onRead runs after the server accepted the mark-read, even when the page
    // was closed meanwhile: it must guard whatever it reaches.
    AnnouncementsScreen(ApiClient &api, std::function<void()> onRead, QWidget *parent = nullptr);
    ~AnnouncementsScreen() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<Announcement> &items() const { return m_items; }
    // The ids the last load reported unread: their cards show as new.
    const QSet<QString> &unreadIds() const { return m_unreadIds; }
    SectionPage *sectionPage() const { return m_page; }
    PageBody *body() const { return m_body; }

    // Reads the feed again (pull-to-refresh, F5, the error look's retry).
    QCoro::Task<> loadAnnouncements();

signals:
    // After every change of the look: loading started, a list or an error shown.
    void changed();

private:
    QCoro::Task<> markShownAnnouncementsRead();
    void rebuild();
    QWidget *buildContent();

    AnnouncementsService m_service;
    std::function<void()> m_onRead;
    QList<Announcement> m_items;
    bool m_loading = true;
    std::optional<QString> m_error;
    QSet<QString> m_unreadIds;

    PageBody *m_body;
    SectionPage *m_page;
    QWidget *m_content = nullptr;
};

} // namespace tarovel
