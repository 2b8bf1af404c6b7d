/*
 * Keeps the tab list of a workspace page, works out where a service would open, and maps key
 * presses and codes to tab actions. Opening a service takes two steps: placeTab() only computes a
 * placement, and openTab() carries it out; placementStillHolds() compares an earlier placement
 * with a newer one in between. Tabs enter and leave m_tabs and m_views together, so both lists
 * hold the same ids in different orders. The strip is never empty and m_current names a listed tab
 * between calls, which is why currentTab() dereferences without a check.
 */
#include "client/workspace/workspace_tabs.h"

#include "client/core/persian_format.h"

#include <QKeyEvent>

#include <algorithm>

namespace tarovel {

namespace {

// Dereferences both optionals, so a caller must rule out blank tabs first, as placeTab() does in
// the same condition.
QString keyOf(const WorkspaceTab &tab)
{
    return workspaceTabKey(*tab.subscription, *tab.workspace);
}

} // namespace

QString workspaceTabKey(const Subscription &subscription, const Workspace &workspace)
{
    // The prefixes keep the two kinds of key apart even when the texts match: subscription id "7"
    // gives "sub:7", choice cookie "7" gives "ck:7".
    if (isPinnedProxyUrl(workspace))
        return QStringLiteral("sub:") + subscription.id;
    return QStringLiteral("ck:") + workspace.choiceCookie;
}

QString tabTitle(const WorkspaceTab &tab)
{
    if (tab.isBlank())
        return QStringLiteral("تب جدید");
    return serviceTitle(*tab.subscription);
}

WorkspaceTabs::WorkspaceTabs(const Subscription &subscription, const Workspace &workspace)
{
    // The first tab gets id 1, since m_nextId starts there, so the default id 0 never names a tab.
    m_current = makeTab(subscription, workspace, -1);
}

// The pointer leads into m_tabs and is good only until the list next changes.
const WorkspaceTab *WorkspaceTabs::tab(WorkspaceTabId id) const
{
    const int index = indexOf(id);
    return index < 0 ? nullptr : &m_tabs.at(index);
}

const WorkspaceTab &WorkspaceTabs::currentTab() const
{
    return *tab(m_current);
}

int WorkspaceTabs::serviceTabCount() const
{
    return int(std::count_if(m_tabs.cbegin(), m_tabs.cend(), [](const WorkspaceTab &t) { return !t.isBlank(); }));
}

std::optional<WorkspaceTabId> WorkspaceTabs::findTabOf(const QString &subscriptionId) const
{
    for (const WorkspaceTab &t : m_tabs) {
        if (!t.isBlank() && t.subscription->id == subscriptionId)
            return t.id;
    }
    return std::nullopt;
}

TabPlacement WorkspaceTabs::placeTab(const Subscription &subscription, const Workspace &workspace) const
{
    // Blank tabs don't count towards the limit, so turning one into a service tab still needs
    // room.
    const bool room = serviceTabCount() < kMaxServiceTabs;
    const QString key = workspaceTabKey(subscription, workspace);
    const auto sharing = std::find_if(m_tabs.cbegin(), m_tabs.cend(),
                                      [&](const WorkspaceTab &t) { return !t.isBlank() && keyOf(t) == key; });
    if (sharing == m_tabs.cend())
        return {workspace, std::nullopt, !room};
    // The pinned copy is keyed by the subscription, so it lives beside the
    // other tab instead of taking its session.
    if (const std::optional<Workspace> pinned = pinnedCopy(workspace))
        return {*pinned, std::nullopt, !room};
    // Taking over a tab leaves the number of service tabs as it was, so the limit doesn't apply:
    // with six open, replacing one still leaves six.
    return {workspace, sharing->id, false};
}

bool WorkspaceTabs::placementStillHolds(const TabPlacement &confirmed, const TabPlacement &now)
{
    // A placement that now replaces nothing holds whatever was confirmed. Otherwise the ids must
    // match: confirmed 3 against 5 now fails, and so does nothing confirmed against 5 now. The
    // limit isn't compared here, so the caller has to look at now.limitReached itself.
    return !now.replaceTab || now.replaceTab == confirmed.replaceTab;
}

std::optional<WorkspaceTabId> WorkspaceTabs::blankToCloseAfterActivating(std::optional<WorkspaceTabId> from) const
{
    // With a single tab, closing the blank one would mean closing the workspace.
    if (!from || m_tabs.size() <= 1)
        return std::nullopt;
    const WorkspaceTab *origin = tab(*from);
    if (!origin || !origin->isBlank())
        return std::nullopt;
    return from;
}

OpenedTab WorkspaceTabs::openTab(std::optional<WorkspaceTabId> from, const Subscription &subscription,
                                 const TabPlacement &placement)
{
    // Checked in debug builds only; callers must test limitReached before they get here.
    Q_ASSERT(!placement.limitReached);
    // The placement's tab comes first. Without one, the tab the pick came from is taken over,
    // blank or not, and if that is no longer listed the service gets a new tab at the end.
    std::optional<WorkspaceTabId> targetId = placement.replaceTab;
    if (!targetId && from && isListed(*from))
        targetId = from;

    OpenedTab opened;
    // Read before the old tab is taken out, so the new one can go into the same slot.
    const int targetIndex = targetId ? indexOf(*targetId) : -1;
    if (targetIndex >= 0) {
        opened.replaced = m_tabs.takeAt(targetIndex);
        m_views.removeOne(*targetId);
    }
    // The new tab has a new id and a new place in the view order. Replacing 2 in strip [1, 2, 3]
    // gives strip [1, 4, 3] and views [1, 3, 4].
    opened.id = makeTab(subscription, placement.workspace, targetIndex);
    m_current = opened.id;

    // A blank tab that was itself the target is gone already.
    if (from) {
        // Covers a pick from a blank tab that took over some other tab. The blank one is only
        // reported in closeAfter; it stays listed until the caller closes it.
        const WorkspaceTab *origin = tab(*from);
        if (origin && origin->isBlank() && m_tabs.size() > 1)
            opened.closeAfter = from;
    }
    return opened;
}

bool WorkspaceTabs::activateTab(WorkspaceTabId id)
{
    if (id == m_current || !isListed(id))
        return false;
    m_current = id;
    return true;
}

TabClose WorkspaceTabs::closeTab(WorkspaceTabId id)
{
    const int index = indexOf(id);
    if (index < 0)
        return TabClose::notListed;
    // Nothing is changed in this case; acting on the result is up to the caller.
    if (m_tabs.size() == 1)
        return TabClose::closesWorkspace;
    m_tabs.removeAt(index);
    m_views.removeOne(id);
    // The tab that slid into the freed slot becomes current, or the new last one if there is none.
    // Of three tabs, closing index 1 selects the former index 2, while closing index 2 selects
    // min(2, 1) = 1.
    if (id == m_current)
        m_current = m_tabs.at(std::min(index, int(m_tabs.size()) - 1)).id;
    return TabClose::removed;
}

WorkspaceTabId WorkspaceTabs::newBlankTab()
{
    const auto blank = std::find_if(m_tabs.cbegin(), m_tabs.cend(), [](const WorkspaceTab &t) { return t.isBlank(); });
    if (blank != m_tabs.cend()) {
        // The result can be ignored: if the blank tab was current already, m_current holds its id
        // anyway.
        activateTab(blank->id);
        return m_current;
    }
    m_current = makeTab(std::nullopt, std::nullopt, -1);
    return m_current;
}

bool WorkspaceTabs::cycleTab(int delta)
{
    const int n = int(m_tabs.size());
    if (n <= 1)
        return false;
    // Any delta, not only one step, lands inside the strip.
    const int next = ((indexOf(m_current) + delta) % n + n) % n;
    // In C++ % keeps the sign, hence the added n: with three tabs and index 0 current, a delta of
    // -4 gives -1, then 2. A delta that is a multiple of n lands on the current tab and returns
    // false.
    return activateTab(m_tabs.at(next).id);
}

bool WorkspaceTabs::reorderTab(int oldIndex, int newIndex)
{
    // The moved tab leaves its old slot before it is dropped.
    if (oldIndex < newIndex)
        --newIndex;
    const int n = int(m_tabs.size());
    // Dropping a tab just before its right neighbour, 0 to slot 1, has become 0 to 0 and is no
    // move. The slot past the end is valid for a tab moving right: with three tabs, 0 to 3 has
    // become 0 to 2.
    if (oldIndex == newIndex || oldIndex < 0 || newIndex < 0 || oldIndex >= n || newIndex >= n)
        return false;
    // m_views is left alone on purpose, as it follows creation order.
    m_tabs.move(oldIndex, newIndex);
    return true;
}

QList<OpenTabInfo> WorkspaceTabs::openTabInfos() const
{
    QList<OpenTabInfo> infos;
    for (const WorkspaceTab &t : m_tabs) {
        if (t.isBlank())
            continue;
        OpenTabInfo info;
        info.subscriptionId = t.subscription->id;
        info.title = serviceTitle(*t.subscription);
        info.product = t.subscription->product;
        // While a blank tab is current, no entry carries this flag.
        info.isCurrent = t.id == m_current;
        infos.append(info);
    }
    return infos;
}

int WorkspaceTabs::indexOf(WorkspaceTabId id) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).id == id)
            return i;
    }
    return -1;
}

// Ids are never reused, so one kept after its tab closed finds nothing rather than another tab.
// m_current is left to the callers.
WorkspaceTabId WorkspaceTabs::makeTab(std::optional<Subscription> subscription, std::optional<Workspace> workspace,
                                      int stripIndex)
{
    WorkspaceTab created{m_nextId++, std::move(subscription), std::move(workspace)};
    const WorkspaceTabId id = created.id;
    if (stripIndex < 0)
        m_tabs.append(std::move(created));
    else
        m_tabs.insert(stripIndex, std::move(created));
    m_views.append(id);
    return id;
}

QString tabLimitText()
{
    return QStringLiteral("حداکثر ") + formatPersianNumber(WorkspaceTabs::kMaxServiceTabs)
        + QStringLiteral(" سرویس همزمان باز می\u200cشود؛ اول یکی را ببندید.");
}

std::optional<WorkspaceAction> workspaceActionFromCode(int code)
{
    // Relies on the codes running without gaps from newTab to reloadTab; an action added outside
    // that range needs new bounds here.
    if (code < int(WorkspaceAction::newTab) || code > int(WorkspaceAction::reloadTab))
        return std::nullopt;
    return WorkspaceAction(code);
}

std::optional<WorkspaceAction> workspaceActionForKey(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return std::nullopt;
    // The keypad and group-switch flags say where a key sits, not what is held.
    const Qt::KeyboardModifiers held = event.modifiers()
        & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    // Alt is excluded also because Windows reports AltGr as Ctrl+Alt, which is used for typing
    // characters.
    const bool combination = held.testFlag(Qt::ControlModifier) && !held.testFlag(Qt::AltModifier)
        && !held.testFlag(Qt::MetaModifier);

    std::optional<WorkspaceAction> action;
    switch (event.key()) {
    case Qt::Key_F5:
        if (held == Qt::NoModifier)
            action = WorkspaceAction::reloadTab;
        break;
    case Qt::Key_T:
        if (combination && !shift)
            action = WorkspaceAction::newTab;
        break;
    case Qt::Key_W:
        if (combination && !shift)
            action = WorkspaceAction::closeTab;
        break;
    case Qt::Key_R:
        if (combination && !shift)
            action = WorkspaceAction::reloadTab;
        break;
    case Qt::Key_Tab:
        if (combination)
            action = shift ? WorkspaceAction::previousTab : WorkspaceAction::nextTab;
        break;
    case Qt::Key_Backtab:
        // What Shift+Tab arrives as.
        if (combination)
            action = WorkspaceAction::previousTab;
        break;
    default:
        break;
    }
    // Holding Ctrl+T opens one tab rather than one per repeat, while holding Ctrl+Tab keeps
    // cycling.
    if (action && event.isAutoRepeat() && action != WorkspaceAction::nextTab
        && action != WorkspaceAction::previousTab)
        return std::nullopt;
    return action;
}

} // namespace tarovel
