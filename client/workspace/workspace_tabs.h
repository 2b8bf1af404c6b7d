#pragma once

#include "client/store/subscription.h"
#include "client/store/workspace_record.h"
#include "client/workspace/workspace_controller.h"

#include <QList>
#include <QString>

#include <optional>

class QKeyEvent;

namespace tarovel {

// Two tabs with one key would share one browser session: pinned URLs are
// bound to their subscription, everything else to the choice cookie.
QString workspaceTabKey(const Subscription &subscription, const Workspace &workspace);

// Tabs are told apart by identity, never by what they show.
using WorkspaceTabId = quint64;

// One tab of the workspace page: a service, or the new-tab picker while blank.
struct WorkspaceTab
{
    WorkspaceTabId id = 0;
    std::optional<Subscription> subscription;
    std::optional<Workspace> workspace;

    bool isBlank() const { return !subscription; }
};

QString tabTitle(const WorkspaceTab &tab);

// Where a service would open: the workspace to load (the given one or its
// pinned copy), the tab whose page it would take over, and whether the
// service-tab limit stands in the way.
struct TabPlacement
{
    Workspace workspace;
    std::optional<WorkspaceTabId> replaceTab;
    bool limitReached = false;
};

// The outcome of opening a placed service.
struct OpenedTab
{
    WorkspaceTabId id = 0;
    // The tab whose place the new one took; its page goes with it.
    std::optional<WorkspaceTab> replaced;
    // The blank tab the pick came from, now to be closed like any tab.
    std::optional<WorkspaceTabId> closeAfter;
};

enum class TabClose { notListed, closesWorkspace, removed };

// The tab bookkeeping of one workspace page, with no widget in it. Tabs keep
// two orders: the strip's, which the user rearranges, and the order they were
// made in, which the stacked web views follow so that reordering never moves
// or rebuilds a view.
class WorkspaceTabs
{
public:
    static constexpr int kMaxServiceTabs = 6;

    WorkspaceTabs(const Subscription &subscription, const Workspace &workspace);

    // Strip order.
    const QList<WorkspaceTab> &tabs() const { return m_tabs; }
    // Creation order.
    const QList<WorkspaceTabId> &views() const { return m_views; }
    WorkspaceTabId current() const { return m_current; }
    const WorkspaceTab *tab(WorkspaceTabId id) const;
    const WorkspaceTab &currentTab() const;
    bool isListed(WorkspaceTabId id) const { return indexOf(id) >= 0; }
    int serviceTabCount() const;

    std::optional<WorkspaceTabId> findTabOf(const QString &subscriptionId) const;
    TabPlacement placeTab(const Subscription &subscription, const Workspace &workspace) const;
    // After the confirmation: the tabs may have changed meanwhile, and a
    // different tab must never be replaced on the strength of that answer.
    static bool placementStillHolds(const TabPlacement &confirmed, const TabPlacement &now);

    // When the pick came from a blank tab and the service was already open,
    // the blank tab has done its job.
    std::optional<WorkspaceTabId> blankToCloseAfterActivating(std::optional<WorkspaceTabId> from) const;
    // Opens the service as placed; the placement must not be at the limit.
    OpenedTab openTab(std::optional<WorkspaceTabId> from, const Subscription &subscription,
                      const TabPlacement &placement);

    // False when the tab is not listed or already current.
    bool activateTab(WorkspaceTabId id);
    // The last tab is not removed: closing it closes the workspace.
    TabClose closeTab(WorkspaceTabId id);
    // There is never more than one blank tab; an existing one is activated.
    WorkspaceTabId newBlankTab();
    // Wraps around both ends; false with a single tab.
    bool cycleTab(int delta);
    // newIndex is the slot the tab is dropped before, as a strip reports a drag.
    bool reorderTab(int oldIndex, int newIndex);

    // The service tabs as the title bar lists them.
    QList<OpenTabInfo> openTabInfos() const;

private:
    int indexOf(WorkspaceTabId id) const;
    WorkspaceTabId makeTab(std::optional<Subscription> subscription, std::optional<Workspace> workspace,
                           int stripIndex);

    QList<WorkspaceTab> m_tabs;
    QList<WorkspaceTabId> m_views;
    WorkspaceTabId m_current = 0;
    WorkspaceTabId m_nextId = 1;
};

// The toast shown when a seventh service would open.
QString tabLimitText();

// Codes shared with the window channel's "shortcut" call.
enum class WorkspaceAction {
    newTab = 1,
    closeTab = 2,
    nextTab = 3,
    previousTab = 4,
    reloadTab = 5,
};

std::optional<WorkspaceAction> workspaceActionFromCode(int code);

// The action a key press asks for. Letters are matched as the current
// keyboard layout produces them, so a non-Latin layout gives none. Held keys
// repeat only the tab cycling.
std::optional<WorkspaceAction> workspaceActionForKey(const QKeyEvent &event);

} // namespace tarovel
