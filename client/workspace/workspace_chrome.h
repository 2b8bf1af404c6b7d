#pragma once

#include "client/workspace/workspace_tabs.h"

class QVBoxLayout;
class QWidget;

namespace tarovel {

class ApiClient;
class WorkspacePageOps;

// The workspace's chrome from the top: the tab strip, on wide windows the
// toolbar, the progress line and the toast bar.
void buildWorkspaceChrome(WorkspacePageOps &page, bool wide, QVBoxLayout &into);

// The content of a blank tab: the picker, whose pick opens in that tab.
QWidget *makeNewTabPicker(ApiClient &api, WorkspacePageOps &page, WorkspaceTabId blankTab, QWidget *parent);

} // namespace tarovel
