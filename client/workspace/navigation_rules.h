#pragma once

#include "client/store/workspace_record.h"

#include <QUrl>

namespace tarovel {

// What a service tab does with an address.
enum class LinkKind {
    allow,    // stays in the tab
    external, // the system browser
    leave,    // a page of the panel itself
    relogin,  // the panel's sign-in: the tab's session is over
    block,
};

// Schemes and hosts compare in lower case, the workspace's domain as it stands.
LinkKind classifyLink(const QUrl &url, const Workspace &workspace);

// The workspace's own hosts over https: the panel host and every subdomain of
// the domain except "www". The domain itself is the service's public site.
bool isOwnHost(const QUrl &url, const Workspace &workspace);

// What the tab does beside allowing or cancelling a navigation.
enum class NavigationEffect { none, openExternal, closeTab, hideWorkspace, openChatBackups, endTabSession };

struct NavigationDecision
{
    bool allow = false;
    NavigationEffect effect = NavigationEffect::none;

    friend bool operator==(const NavigationDecision &, const NavigationDecision &) = default;
};

struct NavigationRequest
{
    QUrl url;
    bool mainFrame = true;
    bool redirect = false;
    // The tab is current and the workspace is shown.
    bool tabActive = false;
};

NavigationDecision decideNavigation(const NavigationRequest &request, const Workspace &workspace);

// A permission is granted only for the microphone alone, and only to the
// workspace's own hosts under a real domain.
enum class PermissionResource { microphone, camera, screen, location, notifications, pointerLock, other };

bool decidePermission(const Workspace &workspace, const QUrl &origin, const QList<PermissionResource> &resources);

} // namespace tarovel
