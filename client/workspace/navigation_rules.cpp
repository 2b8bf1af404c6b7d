/*
 * Decides what a service tab may open and which permission it may grant, from the arguments alone
 * and without stored state. classifyLink sorts an address by scheme, host and path, and
 * decideNavigation turns that kind into allow or cancel plus an effect for the tab.
 * decidePermission relies on the narrower isOwnHost, which accepts https only.
 */
#include "navigation_rules.h"

#include <algorithm>

namespace tarovel {

namespace {

bool isWorkspaceDomain(const QString &host, const QString &domain)
{
    return host == domain || host == QStringLiteral("www.") + domain;
}

bool isBelowDomain(const QString &host, const QString &domain)
{
    // The added dot ties the match to a whole label: for "example.com", "chat.example.com" passes
    // and "notexample.com" does not.
    return host.endsWith(u'.' + domain);
}

} // namespace

LinkKind classifyLink(const QUrl &url, const Workspace &workspace)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"about" || scheme == u"blob" || scheme == u"data")
        return LinkKind::allow;
    if (scheme != u"https" && scheme != u"http")
        return LinkKind::block;
    const QString host = url.host().toLower();
    const QString domain = workspace.domain();
    // Tested before the domain rules, so a panel host lying below the domain still gets the path
    // rules.
    if (host == workspace.panelHost()) {
        const QString path = url.path();
        if (path.startsWith(QStringLiteral("/api/workspace/")))
            return LinkKind::allow;
        if (path.startsWith(QStringLiteral("/login")))
            return LinkKind::relogin;
        return LinkKind::leave;
    }
    // Past the panel host, plain http leaves the tab even for a subdomain.
    if (scheme == u"http" || isWorkspaceDomain(host, domain))
        return LinkKind::external;
    return isBelowDomain(host, domain) ? LinkKind::allow : LinkKind::external;
}

bool isOwnHost(const QUrl &url, const Workspace &workspace)
{
    if (url.scheme().toLower() != u"https")
        return false;
    const QString host = url.host().toLower();
    if (host == workspace.panelHost())
        return true;
    const QString domain = workspace.domain();
    return !isWorkspaceDomain(host, domain) && isBelowDomain(host, domain);
}

NavigationDecision decideNavigation(const NavigationRequest &request, const Workspace &workspace)
{
    const LinkKind kind = classifyLink(request.url, workspace);
    // Comes before the frame test, so a blocked scheme is cancelled in subframes too.
    if (kind == LinkKind::block)
        return {};
    // Effects such as closing the tab belong to main-frame navigation; a subframe just loads.
    if (!request.mainFrame || kind == LinkKind::allow)
        return {.allow = true};
    switch (kind) {
    case LinkKind::external:
        return {.effect = NavigationEffect::openExternal};
    case LinkKind::relogin:
        return {.effect = NavigationEffect::endTabSession};
    case LinkKind::leave: {
        // A redirect into the panel closes the tab whatever its path; the two special pages count
        // only when reached directly.
        if (request.redirect)
            return {.effect = NavigationEffect::closeTab};
        const QString path = request.url.path();
        if (path == u"/panel" || path == u"/panel/")
            return {.effect = request.tabActive ? NavigationEffect::hideWorkspace : NavigationEffect::none};
        if (path == u"/panel/backup" || path == u"/panel/backup/")
            return {.effect = request.tabActive ? NavigationEffect::openChatBackups : NavigationEffect::none};
        return {.effect = NavigationEffect::closeTab};
    }
    case LinkKind::allow:
    case LinkKind::block:
        break;
    }
    return {};
}

bool decidePermission(const Workspace &workspace, const QUrl &origin, const QList<PermissionResource> &resources)
{
    // A domain without a dot, such as "localhost", is refused. The empty list needs its own test
    // because all_of is true for it.
    return workspace.domain().contains(u'.') && isOwnHost(origin, workspace) && !resources.isEmpty()
        && std::all_of(resources.cbegin(), resources.cend(),
                       [](PermissionResource r) { return r == PermissionResource::microphone; });
}

} // namespace tarovel
