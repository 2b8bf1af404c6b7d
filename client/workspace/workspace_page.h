#pragma once

#include "client/workspace/tab_web_view_args.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/workspace_page_ops.h"
#include "client/workspace/workspace_tabs.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace tarovel {

class AuthController;
class ShellProxy;
class TabUiState;
class WebViewEnvironment;
class WindowLayers;

// The tabbed service workspace of one session. Each tab shows one service in
// its own web view, or the new-tab picker while blank. The page keeps its
// tabs as long as the session lives, hidden or shown, and closes itself when
// its last tab goes, when the proxy route flips or when the user is signed out.
class WorkspacePage : public QWidget, public ServiceTabTarget
{
    Q_OBJECT

public:
    using ShortcutHook = std::function<void(int code)>;
    // The content of a blank tab: the picker, which opens its pick through the page.
    using PickerFactory = std::function<QWidget *(WorkspacePageOps &page, WorkspaceTabId blankTab, QWidget *parent)>;
    // The confirmation before a service takes over a tab's page.
    using ReplaceConfirmation = std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message)>;

    struct Services
    {
        WorkspaceController &controller;
        AuthController &auth;
        // Its connected flag and changed(): the page's web views are bound to one route.
        ShellProxy &proxy;
        std::function<bool()> proxyBusy;
        // The environment for the route now in use; nullptr when none can be made.
        std::function<WebViewEnvironment *()> chooseEnvironment;
        TabContentFactory makeTabContent;
        PickerFactory makePicker;
        // The window channel's shortcut slot; the owner lets a newer page keep its own.
        std::function<void(const QObject *owner, ShortcutHook hook)> setShortcutHook;
        std::function<void(const QObject *owner)> clearShortcutHook;
        // The page's chrome; none in tests that only check the tabs.
        std::function<void(WorkspacePageOps &page, bool wide, QVBoxLayout &into)> buildChrome = {};
        ReplaceConfirmation confirmReplace = {};
    };

    static constexpr int kWideWidth = 720;

    WorkspacePage(Services services, const Subscription &subscription, const Workspace &workspace,
                  QWidget *parent = nullptr);
    ~WorkspacePage() override;

    WorkspacePageOps &ops() const;
    const WorkspaceTabs &tabs() const { return m_tabs; }
    TabUiState *uiState(WorkspaceTabId id) const;
    // The widget a tab's layer holds: its web view's content or the picker.
    QWidget *tabContent(WorkspaceTabId id) const;
    bool isClosed() const { return m_closed; }
    // A dialog, sheet or page lies above the route that holds the page.
    bool routeCovered() const;
    bool isWide() const { return m_wide; }

    void openSubscriptionTab(const Subscription &subscription, const Workspace &workspace,
                             const std::optional<QString> &path) override;
    QCoro::Task<> openOrActivateTab(std::optional<WorkspaceTabId> from, Subscription subscription,
                                    Workspace workspace);
    void activateTab(WorkspaceTabId id);
    void closeTab(WorkspaceTabId id, const std::optional<QString> &message = std::nullopt);
    void closeWorkspace(const std::optional<QString> &message = std::nullopt);
    void newBlankTab();
    void reloadCurrentTab();
    void cycleTab(int delta);
    void reorderTab(int oldIndex, int newIndex);
    void syncPauseStates();
    void runWorkspaceAction(int code);
    // From the window channel: keys that already reached the page here do not run twice.
    void runShortcutFromHost(int code);
    bool handleWorkspaceKey(const QKeyEvent &event);
    void handleWorkspaceBack();

    // Every tab of the page shares one environment, chosen once and wiped before any tab writes.
    QCoro::Task<WebViewEnvironment *> environment();

signals:
    void tabsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Ops;

    bool shownWithSession() const;
    bool isActive() const;
    bool isCurrentTab(WorkspaceTabId id) const;
    void addLayer(WorkspaceTabId id);
    void removeLayer(WorkspaceTabId id);
    void showCurrentLayer();
    void changedTabs();
    void publishOpenTabs();
    void rebuildChrome();
    void onControllerChanged();
    void onProxyChanged();
    void onAuthChanged();
    void updateRouteCovered();
    void deleteChoiceCookie(const WorkspaceTab &tab);
    bool actionsAllowed() const;
    void watchLayers();

    Services m_services;
    WorkspaceTabs m_tabs;
    Ops *m_ops;
    QHash<WorkspaceTabId, TabUiState *> m_uiStates;
    QHash<WorkspaceTabId, QPointer<QWidget>> m_layers;
    QStackedWidget *m_stack;
    QVBoxLayout *m_chromeLayout;
    QWidget *m_chrome = nullptr;
    QPointer<WindowLayers> m_windowLayers;
    QMetaObject::Connection m_routesLink;

    bool m_closed = false;
    bool m_wide = false;
    bool m_routeCovered = false;
    bool m_shownFlag = false;
    bool m_proxyOnSnapshot = false;
    int m_generationSnapshot = 0;
    bool m_environmentChosen = false;
    QPointer<WebViewEnvironment> m_environment;
    bool m_publishQueued = false;
    // The last action a key ran here, so the host's copy of the same key is dropped.
    std::optional<int> m_lastKeyCode;
    QDeadlineTimer m_lastKeyWindow;
};

// Where a conversation opens in a tab that already shows its service: the
// tab's own address with the path, or for a pinned copy the pinned address
// with the path; none where the tab's page cannot take a path.
std::optional<QUrl> conversationLoadTarget(const Workspace &tabWorkspace, const Workspace &given, const QString &path);

// The dialog that asks before a service replaces an open tab's page.
QCoro::Task<bool> confirmReplaceTab(QWidget *context, const WorkspaceTab &tab, const Subscription &subscription,
                                    WorkspacePage::ReplaceConfirmation confirm = {});

} // namespace tarovel
