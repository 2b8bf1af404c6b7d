// The client's entry point and its one composition root: it wires the
// subsystems together and builds the root of the interface into the host's window.

#include "engine/channels.h"
#include "engine/client_entry.h"
#include "engine/method_channel.h"

#include "panel_pages.h"
#include "workspace_wiring.h"
#include "standard_probes.h"

#include "client/core/api_client.h"
#include "client/core/auth_controller.h"
#include "client/core/device_public_key.h"
#include "client/core/web_view_cookie_files.h"
#include "client/core/inbox_counts.h"
#include "client/core/refresh_tick.h"
#include "client/core/session_hooks.h"
#include "client/core/settings_store.h"
#include "client/core/start_detached.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_controller.h"
#include "client/shell/home_shell.h"
#include "client/shell/panel_app.h"
#include "client/shell/title_bar.h"
#include "client/shell/update_checker.h"
#include "client/shell/window_chrome.h"
#include "client/signin/login_screen.h"
#include "client/signin/profile_completion_screen.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/ui/app_fonts.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/web_route_gate.h"
#include "client/workspace/web_view_environment.h"

#include <QApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using namespace tarovel;

Q_LOGGING_CATEGORY(lcEntry, "tarovel.entry")

// If the window is never exposed, the rest of the set-up still comes.
constexpr int kLateSetUpMs = 1000;

void setUpApplication()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The other faces come with finishSetUp(): registering them costs the first frame time.
    registerAppFonts(AppFontFaces::firstScreen);
    // Persian is the display locale only; JSON, queries and headers never go through QLocale.
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
}

// What the first frame can do without: the font faces it does not draw, Qt's
// own Persian texts (no stock dialog or menu is open yet) and the warm-up of
// the device key. Runs once, right after the first frame or before any later
// screen is built, whichever comes first.
void finishSetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerAppFonts(AppFontFaces::all);
    auto *translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral(":/translations/qtbase_fa.qm")))
        QApplication::installTranslator(translator);
    // Warms the host's device key so it exists before the first sign-in asks for it.
    startDetached(readDevicePublicKey(), lcEntry, "warming the device key");
}

// Calls finishSetUp() once the window has been exposed, and so painted, for the first time.
class FirstFrameWatch : public QObject
{
public:
    explicit FirstFrameWatch(QWidget *window) : QObject(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLateSetUpMs, this, [this] { done(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The native window exists from the widget's first show on.
        if (event->type() == QEvent::Show && watched == parent()) {
            QWindow *handle = static_cast<QWidget *>(parent())->windowHandle();
            if (handle && handle != m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
        } else if (event->type() == QEvent::Expose && watched == m_handle && m_handle->isExposed() && !m_exposed) {
            m_exposed = true;
            // Later, not now: the frame is painted after this event returns.
            QTimer::singleShot(0, this, [this] { done(); });
        }
        return false;
    }

private:
    void done()
    {
        finishSetUp();
        deleteLater();
    }

    QPointer<QWindow> m_handle;
    bool m_exposed = false;
};

QWidget *buildHomeShell(AuthController &auth, QWidget *parent)
{
    HomeShell::Services services{
        .auth = auth,
        .api = ApiClient::instance(),
        .proxy = ProxyController::instance(),
        .workspace = WorkspaceController::instance(),
        .chrome = WindowChrome::instance(),
        .theme = ThemeController::instance(),
        .updates = UpdateChecker::instance(),
        .inbox = inboxCounts(),
        .tick = refreshTick(),
        .refreshInboxCounts = [] { return refreshInboxCounts(); },
        .workspaceHost =
            [&auth](QWidget *p) {
                return makeWorkspaceHost(WorkspaceController::instance(), auth, ProxyController::instance(),
                                         ApiClient::instance(), SettingsStore::instance(), WindowChrome::instance(), p);
            },
        .pages = panelSectionPages(auth, ApiClient::instance(), ProxyController::instance()),
    };
    return new HomeShell(std::move(services), parent);
}

QCoro::Task<> startClient(engine::BinaryMessenger *messenger, QPointer<QWidget> parent)
{
    // Before any web profile or page: the engine reads its proxy setting lazily, once per profile.
    WebRouteGate::instance().install();
    // The cookies the last run left behind go before any web view exists.
    co_await deleteWebViewCookieFiles();
    if (!parent)
        co_return;

    // Lives as long as the process, like the messenger it speaks through.
    static engine::MethodChannel seal(*messenger, engine::channels::kSeal);
    setSealChannel(&seal);

    // Started, never awaited: the state is already what the user asked for, so
    // a failure (a refused settings write) is only logged.
    sessionHooks().disconnectProxyWithReset = [] {
        startDetached(ProxyController::instance().disconnect(true), lcEntry,
                      "switching the proxy off after the session ended");
    };
    sessionHooks().clearWebViewCookies = []() -> QCoro::Task<> {
        WebViewEnvironments::instance().clearAllCookies();
        co_return;
    };
    // The next signed-in session posts the device key again.
    sessionHooks().sessionEnded = [] { ProxyApi::resetDeviceKeyRegistration(); };

    sessionProbes() = standardSessionProbes();

    // No service opens while the proxy connection is being switched.
    WorkspaceController::instance().setProxyBusyCheck([] { return ProxyController::instance().busy(); });

    WindowChrome &chrome = WindowChrome::instance();
    chrome.listenToHost(*messenger);

    AuthController &auth = AuthController::instance();
    ThemeController &theme = ThemeController::instance();

    // Every screen after the first one finds the whole set-up in place.
    HomeGate::Builders builders;
    builders.login = [&auth](QWidget *p) {
        finishSetUp();
        return new LoginScreen(auth, vpnCheckFor(), p);
    };
    builders.profileCompletion = [&auth](QWidget *p) {
        finishSetUp();
        return new ProfileCompletionScreen(auth, ApiClient::instance(), p);
    };
    builders.home = [&auth](QWidget *p) {
        finishSetUp();
        return buildHomeShell(auth, p);
    };

    auto *titleBar = new TitleBar(chrome, WorkspaceController::instance(), theme);
    auto *app = new PanelApp(auth, theme, titleBar, std::move(builders), parent);
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    new FirstFrameWatch(parent->window());
}

} // namespace

void tarovelClientMain(engine::BinaryMessenger *messenger, QWidget *parent)
{
    setUpApplication();
    startDetached(startClient(messenger, parent), lcEntry, "starting the client");
}
