#pragma once

#include "section_pages.h"

#include "client/core/clock.h"
#include "client/ui/screen_kind.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QStackedWidget;

namespace tarovel {

class AnnouncementsService;
class ApiClient;
class AuthController;
class BottomBar;
class InboxCounts;
class RefreshTick;
class ShellAppBar;
class ShellMenuSheet;
class ShellProxy;
class SideRail;
class ThemeController;
class UpdateChecker;
class UpdatePrompt;
class WindowChrome;
class WindowLayers;
class WorkspaceController;
enum class PanelLinkTarget;

// The signed-in home: the twelve sections with their lazily built pages, the
// side rail (tablet and desktop) or the app bar, bottom bar and menu sheet
// (phone), the badges, the shell's half of the title bar, the workspace layer
// above the panel, and the listeners that run while a user is signed in.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    // Everything the shell talks to; the composition root passes the app-wide
    // instances, tests their own.
    struct Services
    {
        AuthController &auth;
        ApiClient &api;
        ShellProxy &proxy;
        WorkspaceController &workspace;
        WindowChrome &chrome;
        ThemeController &theme;
        UpdateChecker &updates;
        InboxCounts &inbox;
        RefreshTick &tick;
        // Reads the inbox counts from the server; never throws.
        std::function<QCoro::Task<>()> refreshInboxCounts;
        // The workspace layer drawn above the panel; none gives an empty layer.
        std::function<QWidget *(QWidget *parent)> workspaceHost;
        SectionPages pages;
        Clock now = systemNow;
    };

    // More than this since the last counted resume, and a resume reads the counts again.
    static constexpr qint64 kResumeRefreshAfterMs = 20000;

    explicit HomeShell(Services services, QWidget *parent = nullptr);
    ~HomeShell() override;

    int section() const { return m_section; }
    // The layout of the last build, by the window's width.
    ScreenKind layoutKind() const { return m_kind; }
    int unreadAnnouncements() const { return m_unread; }
    bool isVisited(int index) const;
    // The section's page as the stack holds it (inside its scope for the
    // secondary sections); nullptr before the section's first visit.
    QWidget *stackedPage(int index) const;
    QStackedWidget *pageStack() const { return m_stack; }
    SideRail *sideRail() const { return m_rail; }
    ShellAppBar *appBar() const { return m_appBar; }
    BottomBar *bottomBar() const { return m_bottomBar; }
    QWidget *workspaceLayer() const { return m_workspaceLayer; }
    // The menu sheet while it is open.
    ShellMenuSheet *menuSheet() const;
    QDateTime lastResumeRefresh() const { return m_lastResumeRefresh; }
    UpdatePrompt *updatePrompt() const { return m_updatePrompt; }

    // The one factory of section pages: a new page on every call, with the
    // shell's callbacks in its arguments. Any index outside 0..10 is support.
    QWidget *buildSectionPage(int index);

    // The account section re-reads the profile on every selection.
    void selectSection(int index);
    // Phone: pushes the section's page on its own; otherwise selects it.
    void goSection(int index);
    // The workspace's way into the chat backups.
    void openChatBackup(PanelLinkTarget target);
    // Pushes the page under an app bar with the title.
    void pushTitledPage(const QString &title, QWidget *page);
    void openMenuSheet();
    // Counts read without waiting; the unread announcements awaited.
    QCoro::Task<> refreshBadges();
    void openAnnouncementsPage();
    QCoro::Task<> signOutFromShell();

    // The application's lifecycle: only becoming active counts as a resume.
    void onAppStateChanged(Qt::ApplicationState state);
    void onShellResumed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SectionPageArgs pageArgs();
    void buildInterface();
    void start();
    void watchWindow();
    // The "rebuild" of the shell: layout, stack, navigation and badges in
    // place, then the title bar's actions.
    void rebuild();
    void relayout();
    void ensurePage(int index);
    void refreshUser();
    void publishTitleBarActions();
    void setUnread(int unread);
    void onShellStateChanged();
    void onAuthStatusChanged();
    void popToFirstRoute();
    // The panel itself in front: the routes above it closed, the workspace
    // hidden. False when the shell went with them.
    bool returnToPanel();
    void pushPage(QWidget *page);
    void runMenuChoice(int choice);
    void startRefreshInboxCounts();
    QString userName() const;
    QCoro::Task<> runMenuSheet();
    QCoro::Task<> runAnnouncementsPage();

    Services m_services;
    std::shared_ptr<AnnouncementsService> m_announcements;
    UpdatePrompt *m_updatePrompt = nullptr;

    int m_section = 0;
    int m_unread = 0;
    QDateTime m_lastResumeRefresh;
    std::array<bool, kPanelSectionCount> m_visited{};
    std::array<bool, kPanelSectionCount> m_built{};
    ScreenKind m_kind = ScreenKind::desktop;
    bool m_signingOut = false;

    QWidget *m_panel = nullptr;
    SideRail *m_rail = nullptr;
    ShellAppBar *m_appBar = nullptr;
    BottomBar *m_bottomBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::array<QWidget *, kPanelSectionCount> m_slots{};
    QWidget *m_workspaceLayer = nullptr;
    QPointer<ShellMenuSheet> m_menuSheet;
    QPointer<QWidget> m_watchedWindow;

    QMetaObject::Connection m_lifecycleLink;
    QMetaObject::Connection m_inboxLink;
    QMetaObject::Connection m_tickLink;
    QMetaObject::Connection m_proxyLink;
    QMetaObject::Connection m_workspaceLink;
    QMetaObject::Connection m_authLink;
};

} // namespace tarovel
