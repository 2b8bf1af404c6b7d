/*
 * Builds the workspace host and hands it a factory that makes one page per session. The factory
 * packs the long-lived services and a set of callbacks into the page's services, so the page
 * reaches the proxy, the web views and the window's shortcut hook only through what is passed in
 * here. The host receives the factory by move, and the references inside it must stay valid for as
 * long as the host may build pages.
 */
#include "workspace_wiring.h"

#include "client/core/auth_controller.h"
#include "client/proxy/proxy_controller.h"
#include "client/shell/window_chrome.h"
#include "client/ui/app_palette.h"
#include "client/workspace/tab_web_view.h"
#include "client/workspace/web_engine_flags.h"
#include "client/workspace/web_view_environment.h"
#include "client/workspace/workspace_chrome.h"
#include "client/workspace/workspace_host.h"
#include "client/workspace/workspace_page.h"

namespace tarovel {

QWidget *makeWorkspaceHost(WorkspaceController &controller, AuthController &auth, ProxyController &proxy,
                           ApiClient &api, SettingsStore &settings, WindowChrome &chrome, QWidget *parent)
{
    // Everything is captured by reference because the factory outlives this call; capturing a
    // local here would leave it dangling. The session is only a call argument, so its subscription
    // and workspace are passed to the page's constructor and not kept in the callbacks.
    auto makePage = [&controller, &auth, &proxy, &api, &settings, &chrome](const WorkspaceSession &session,
                                                                           QWidget *pageParent) -> QWidget * {
        WorkspacePage::Services services{
            .controller = controller,
            .auth = auth,
            .proxy = proxy,
            .proxyBusy = [&proxy] { return proxy.busy(); },
            .chooseEnvironment =
                [&proxy] {
                    // Before the first profile: the engine reads its switches once.
                    prepareWebEngineStart(AppPalette::current().isDark);
                    // Asked at the time of the call, so the environment follows the proxy's state
                    // at that moment and not its state when the host was built.
                    return WebViewEnvironments::instance().environmentForProxyState(proxy);
                },
            .makeTabContent = [&api, &settings](TabWebViewArgs args, QWidget *tabParent) -> QWidget * {
                return new TabWebView(std::move(args), TabWebViewServices{.api = api, .settings = settings}, tabParent);
            },
            .makePicker = [&api](WorkspacePageOps &page, WorkspaceTabId blank, QWidget *pickerParent) {
                return makeNewTabPicker(api, page, blank, pickerParent);
            },
            .setShortcutHook = [&chrome](const QObject *owner, WorkspacePage::ShortcutHook hook) {
                // The owner goes along with the hook so that the clearing callback below can name
                // whose hook to remove.
                chrome.setWorkspaceShortcutHook(owner, std::move(hook));
            },
            .clearShortcutHook = [&chrome](const QObject *owner) { chrome.clearWorkspaceShortcutHook(owner); },
            .buildChrome = buildWorkspaceChrome,
        };
        return new WorkspacePage(std::move(services), session.subscription, session.workspace, pageParent);
    };
    return new WorkspaceHost(controller, std::move(makePage), parent);
}

} // namespace tarovel
