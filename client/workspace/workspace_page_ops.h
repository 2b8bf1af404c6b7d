#pragma once

#include "client/workspace/workspace_tabs.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace tarovel {

class TabUiState;

// What the workspace's chrome (tab strip, toolbar, options menu, picker) may
// read of the page and ask of it. The chrome keeps no state of its own.
class WorkspacePageOps : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual const WorkspaceTabs &tabModel() const = 0;
    // Nullptr for a tab that is not listed.
    virtual TabUiState *uiState(WorkspaceTabId id) const = 0;

    virtual void activateTab(WorkspaceTabId id) = 0;
    virtual void closeTab(WorkspaceTabId id, const std::optional<QString> &message = std::nullopt) = 0;
    virtual void newBlankTab() = 0;
    virtual void reloadCurrentTab() = 0;
    // newIndex is the slot the tab is dropped before.
    virtual void reorderTab(int oldIndex, int newIndex) = 0;
    // Back to the panel; the session stays.
    virtual void hideWorkspace() = 0;
    // A pick of the new-tab picker of the blank tab from.
    virtual QCoro::Task<> openOrActivateTab(std::optional<WorkspaceTabId> from, Subscription subscription,
                                            Workspace workspace) = 0;

signals:
    // The strip order, the current tab or the set of tabs changed.
    void tabsChanged();
};

} // namespace tarovel
