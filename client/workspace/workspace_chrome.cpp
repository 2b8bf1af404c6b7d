/*
 * Assembles the widgets around the workspace's pages and the picker shown in a blank tab, both
 * driven by the WorkspacePageOps passed in. The picker does not hold the page itself: it gets
 * callbacks that look up tabs, place them, name them and open a pick.
 */
#include "workspace_chrome.h"

#include "client/core/start_detached.h"
#include "client/workspace/new_tab_picker.h"
#include "client/workspace/progress_line.h"
#include "client/workspace/tab_strip.h"
#include "client/workspace/toast_bar.h"
#include "client/workspace/workspace_page_ops.h"
#include "client/workspace/workspace_toolbar.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcChrome, "tarovel.workspace.chrome")

} // namespace

void buildWorkspaceChrome(WorkspacePageOps &page, bool wide, QVBoxLayout &into)
{
    // The order of these calls is the order on screen. No parent is given, so the widgets pass to
    // whichever widget the layout is installed on.
    into.addWidget(new TabStrip(page, wide));
    if (wide)
        into.addWidget(new WorkspaceToolbar(page));
    into.addWidget(new ProgressLine(page));
    into.addWidget(new ToastBar);
}

QWidget *makeNewTabPicker(ApiClient &api, WorkspacePageOps &page, WorkspaceTabId blank, QWidget *parent)
{
    // The callbacks may run after the page is gone. Each then falls back: no tab found, the
    // workspace as given, an empty title, or nothing opened.
    const QPointer<WorkspacePageOps> ops(&page);
    auto *picker = new NewTabPicker(
        api,
        [ops](const QString &subscriptionId) -> std::optional<WorkspaceTabId> {
            return ops ? ops->tabModel().findTabOf(subscriptionId) : std::nullopt;
        },
        [ops](const Subscription &subscription, const Workspace &workspace) {
            return ops ? ops->tabModel().placeTab(subscription, workspace) : TabPlacement{workspace, {}, true};
        },
        [ops](WorkspaceTabId id) {
            const WorkspaceTab *tab = ops ? ops->tabModel().tab(id) : nullptr;
            return tab ? tabTitle(*tab) : QString();
        },
        [ops, blank](const Subscription &subscription, const Workspace &workspace) {
            if (ops)
                startDetached(ops->openOrActivateTab(blank, subscription, workspace), lcChrome, "opening a picked service");
        },
        parent);
    QObject::connect(&page, &WorkspacePageOps::tabsChanged, picker, &NewTabPicker::refreshStatuses);
    return picker;
}

} // namespace tarovel
