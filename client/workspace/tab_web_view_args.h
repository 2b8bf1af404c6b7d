#pragma once

#include "client/store/subscription.h"
#include "client/store/workspace_record.h"
#include "client/workspace/workspace_tabs.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarovel {

class TabUiState;
class WebViewEnvironment;

// What the workspace page hands the content of one service tab.
struct TabWebViewArgs
{
    Subscription subscription;
    Workspace workspace;
    WorkspaceTabId key = 0;
    // Every tab of the page gets the one environment the page chose, after its
    // cookies were wiped; nullptr when none could be made. Each call may be
    // awaited on its own.
    std::function<QCoro::Task<WebViewEnvironment *>()> environment;
    QPointer<TabUiState> uiState;
    // Closes this tab, with the message shown for it or none.
    std::function<void(std::optional<QString>)> requestClose;
    // The pause rule depends on the tab's overlay and on its view existing.
    std::function<void()> requestPauseSync;
    // The tab is current and the workspace is shown.
    std::function<bool()> isActive;
    // A link to the panel's own pages: back to the panel, or on to its chat backups.
    std::function<void()> hideWorkspace;
    std::function<void()> openChatBackups;
};

// Makes the content of a service tab: the real web view in the app, something
// light in the page's own tests.
using TabContentFactory = std::function<QWidget *(TabWebViewArgs args, QWidget *parent)>;

} // namespace tarovel
