/*
 * Runs a service tab from sign-in to closing. A coroutine reads the access token, waits for the
 * browser environment, sets the session cookies and only then builds the page; from there page
 * signals, a watchdog and a heartbeat drive the state. Readiness, loading and errors live in
 * members that refreshLook() turns into one of three stacked looks, while updateOverlayFlag()
 * mirrors part of them into the shared TabUiState. Page navigations pass through decide(), whose
 * refusals are remembered so their failure reports stay quiet. After a wait, code must check that
 * the widget still exists before it touches a member.
 */
#include "tab_web_view.h"

#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/core/start_detached.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/app_palette.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/shown_text.h"
#include "client/ui/toast.h"
#include "client/core/open_external_url.h"
#include "client/workspace/heartbeat_service.h"
#include "client/workspace/injected_scripts.h"
#include "client/workspace/navigation_rules.h"
#include "client/workspace/tab_downloads.h"
#include "client/workspace/tab_panels.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/web_route_gate.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QStackedLayout>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScriptCollection>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcTab, "tarovel.workspace.tab")

const QString kSignInAgain = QStringLiteral("دوباره وارد شوید.");
const QString kNoWebViews = QStringLiteral("نمایش صفحه\u200cهای وب روی این دستگاه راه نیفتاد.");
const QString kPrepareFailed = QStringLiteral("آماده\u200cسازی ممکن نشد. دوباره تلاش کنید.");
const QString kStartFailedTitle = QStringLiteral("باز نشد");
const QString kLoadFailedTitle = QStringLiteral("صفحه باز نشد");
const QString kLoadFailedText = QStringLiteral("اتصال برقرار نشد. اینترنت را بررسی کنید و دوباره تلاش کنید.");
const QString kSessionEnded = QStringLiteral("نشست این سرویس تمام شد. دوباره باز کنید.");
const QString kSubscriptionEnded = QStringLiteral("اشتراک این سرویس دیگر فعال نیست.");

// noteCancelledNavigation() stores this key and onLoadFailed() looks it up; both need the same
// encoding, or a refused address would not match its failure.
QString cancelKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// Fills its rectangle with every child, in their stacking order.
class FillLayer : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent *event) override
    {
        // ChildAdded matters for the web view, which joins long after the layer got its size and
        // would otherwise stay unplaced until the next resize.
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) {
            for (QObject *child : children()) {
                if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
                    widget->setGeometry(rect());
            }
        }
        return QWidget::event(event);
    }
};

} // namespace

namespace {

// One feature may need several resources: combined audio and video capture gives microphone and
// camera together. A feature without a case falls past the switch and counts as other.
QList<PermissionResource> resourcesOf(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
        return {PermissionResource::microphone};
    case QWebEnginePage::MediaVideoCapture:
        return {PermissionResource::camera};
    case QWebEnginePage::MediaAudioVideoCapture:
        return {PermissionResource::microphone, PermissionResource::camera};
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
        return {PermissionResource::screen};
    case QWebEnginePage::Geolocation:
        return {PermissionResource::location};
    case QWebEnginePage::Notifications:
        return {PermissionResource::notifications};
    case QWebEnginePage::MouseLock:
        return {PermissionResource::pointerLock};
    }
    return {PermissionResource::other};
}

} // namespace

// A page the tab opens for a link with a target: its first navigation is
// decided as one of the tab's own, and it never shows.
class TabWebView::NewWindowPage : public QWebEnginePage
{
public:
    NewWindowPage(QWebEngineProfile *profile, TabWebView *tab) : QWebEnginePage(profile, tab), m_tab(tab) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // The flag is set before decide() runs, so a further request on this page, before its
        // deletion, cannot repeat an effect such as opening the browser.
        if (!m_decided && isMainFrame && m_tab) {
            m_decided = true;
            // An allowed address moves to the tab's own page. load() arrives there as a typed
            // navigation, so the rules do not run on it twice.
            if (m_tab->decide(url, true, false) && m_tab->webPage())
                m_tab->webPage()->load(url);
        }
        // The engine is still inside this call, so the page may only be deleted later, from the
        // event loop.
        deleteLater();
        return false;
    }

private:
    QPointer<TabWebView> m_tab;
    bool m_decided = false;
};

// What the app loads itself goes without a question; every navigation the
// page proposes, and every redirect, is decided by the tab's rules.
class TabWebView::WorkspacePage : public QWebEnginePage
{
public:
    WorkspacePage(QWebEngineProfile *profile, TabWebView *tab, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_tab(tab)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    // A request that comes after the tab is gone is denied. Each request gets an
                    // answer, so the site is not left waiting.
                    const bool granted = m_tab && decidePermission(m_tab->m_args.workspace, origin, resourcesOf(feature));
                    setFeaturePermission(origin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // load() reports as typed. A redirect met during such a load comes as a request of its own
        // with the redirect type, and so still reaches decide().
        switch (type) {
        case NavigationTypeTyped:
        case NavigationTypeReload:
        case NavigationTypeBackForward:
            return true;
        default:
            break;
        }
        return m_tab && m_tab->decide(url, isMainFrame, type == NavigationTypeRedirect);
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // A link with a target must not do nothing.
        return m_tab ? new NewWindowPage(profile(), m_tab) : nullptr;
    }

private:
    QPointer<TabWebView> m_tab;
};

// The panels are made without a parent and get one from m_stack or m_viewLayer. The session starts
// last, because its coroutine may run at once up to its first wait and needs panels and
// connections in place. The cancel time of the year 2000 keeps an early load failure far outside
// the cancelEcho window.
TabWebView::TabWebView(TabWebViewArgs args, TabWebViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_services(services)
    , m_lastCancelTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)
    , m_stack(new QStackedLayout(this))
    , m_spinnerLook(makeLoadingLook())
    , m_startError(new TabErrorPanel(Icon::errorOutline, kStartFailedTitle))
    , m_viewLayer(new FillLayer)
    , m_overlay(new LoadingOverlay)
    , m_loadErrorPanel(new TabErrorPanel(Icon::cloudOff, kLoadFailedTitle, kLoadFailedText))
{
    setObjectName(QStringLiteral("tabWebView"));
    m_stack->addWidget(m_spinnerLook);
    m_stack->addWidget(m_startError);
    m_stack->addWidget(m_viewLayer);
    // The overlay and the error panel share this layer with the web view, which is added later and
    // lowered beneath them.
    m_overlay->setParent(m_viewLayer);
    m_loadErrorPanel->setParent(m_viewLayer);
    m_loadErrorPanel->hide();

    connect(m_startError, &TabErrorPanel::retryRequested, this, &TabWebView::retryStart);
    connect(m_loadErrorPanel, &TabErrorPanel::retryRequested, this, &TabWebView::retryLoad);
    for (TabErrorPanel *panel : {m_startError, m_loadErrorPanel})
        connect(panel, &TabErrorPanel::closeRequested, this, [this] { closeTabFromView(); });

    refreshLook();
    startDetached(startTabSession(), lcTab, "starting a tab session");
}

TabWebView::~TabWebView()
{
    // A watchdog still waiting now holds an outdated number.
    ++m_watchdogGeneration;
    // The heartbeat's callback holds a bare this, so the timer goes while the tab's members still
    // exist.
    m_heartbeat.reset();
}

QWebEngineView *TabWebView::webView() const
{
    return m_controller;
}

QWebEnginePage *TabWebView::webPage() const
{
    return m_controller ? m_controller->page() : nullptr;
}

TabErrorPanel *TabWebView::startErrorPanel() const
{
    return m_fatalMessage ? m_startError : nullptr;
}

TabErrorPanel *TabWebView::loadErrorPanel() const
{
    return m_ready && m_loadError ? m_loadErrorPanel : nullptr;
}

// False as well when the state object itself is gone, so callbacks need only this one test before
// using uiState.
bool TabWebView::mounted() const
{
    return m_args.uiState && !m_args.uiState->disposed();
}

SessionCookieTarget TabWebView::cookieTarget() const
{
    SessionCookieTarget target;
    target.environment = m_environment;
    target.workspace = m_args.workspace;
    target.subscriptionId = m_args.subscription.id;
    target.settings = &m_services.settings;
    target.timers = &m_services.timers;
    target.confirmWait = m_services.timings.cookieConfirm;
    // The cookie work may still be waiting when the tab is destroyed, so the check goes through a
    // QPointer instead of a bare this.
    target.mounted = [self = QPointer<const TabWebView>(this)] { return self && self->mounted(); };
    return target;
}

// After each wait the widget pointer is tested before mounted(), which reads members. An ApiError
// shows its own message, any other exception kPrepareFailed; both leave a retry panel behind.
QCoro::Task<> TabWebView::startTabSession()
{
    QPointer self(this);
    try {
        const std::optional<QString> token = co_await m_services.settings.readAccessToken();
        if (!self || !mounted())
            co_return;
        if (!token || token->isEmpty())
            throw ApiError(kSignInAgain);

        // A copy: the wait must not depend on this tab outliving it.
        const std::function<QCoro::Task<WebViewEnvironment *>()> environmentOf = m_args.environment;
        // A missing environment function and a null result end the same way, as kNoWebViews.
        WebViewEnvironment *found = nullptr;
        if (environmentOf)
            found = co_await environmentOf();
        // Held weakly, because the environment may go during the cookie wait; it is tested again
        // after that.
        const QPointer<WebViewEnvironment> environment(found);
        if (!self || !mounted())
            co_return;
        if (!environment)
            throw ApiError(kNoWebViews);
        m_environment = environment;

        // The cookies come before createWebView(), which starts the first load: that request must
        // already carry the session.
        const SessionCookieTarget target = cookieTarget();
        co_await setSessionCookies(target, token);
        if (!self || !mounted())
            co_return;
        if (!environment)
            throw std::runtime_error("environment gone");

        m_ready = true;
        // markReady() comes after this call, so a listener that sees ready() also finds the view
        // in controller().
        createWebView(*environment);
        m_args.uiState->markReady();
        m_heartbeat = m_services.timers.every(m_services.timings.heartbeat, [this] {
            startDetached(heartbeatTick(), lcTab, "a heartbeat");
        });
        refreshLook();
    } catch (const ApiError &error) {
        // A tab that is gone or disposed has no panel to show the message on, so the error ends
        // here.
        if (self && mounted()) {
            m_fatalMessage = shownBody(error.message());
            refreshLook();
        }
    } catch (...) {
        if (self && mounted()) {
            m_fatalMessage = kPrepareFailed;
            refreshLook();
        }
    }
}

// Settings, request routing, scripts and the download watch are all set up before load(), so the
// first document already runs under them.
void TabWebView::createWebView(WebViewEnvironment &environment)
{
    auto *view = new QWebEngineView(m_viewLayer);
    // The page is a child of the view and goes with it; the tab is passed separately, for the
    // navigation and permission decisions.
    auto *page = new WorkspacePage(environment.profile(), this, view);
    emit pageCreated(page);
    applyWorkspacePageSettings(*page);
    routeWorkspacePage(*page, environment);
    // Scripts may put text on the clipboard, while pasting from it stays off.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    page->scripts().insert(workspacePageScripts());
    watchDownloads(environment, page);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // A new child starts on top of its siblings; lowered, the view lies under the overlay and the
    // error panel.
    view->lower();
    setFocusProxy(view);
    connect(page, &QWebEnginePage::loadingChanged, this, &TabWebView::onLoadingChanged);
    connect(page, &QWebEnginePage::loadProgress, this, &TabWebView::onProgress);

    m_controller = view;
    // followTheme() does nothing until this has a value, so it is set along with the first theme
    // given to the page.
    m_lastDark = AppPalette::current().isDark;
    applyThemeSettings(page, *m_lastDark);
    m_args.uiState->setController(view);
    page->load(QUrl(m_args.workspace.url));
    // The page appears under its overlay at once; only later changes fade.
    m_overlay->setShown(true, false);
    // m_loading already starts out true, so this changes no look: it starts the watchdog and
    // raises the shared overlay flag.
    setLoading(true);
    if (m_args.requestPauseSync)
        m_args.requestPauseSync();
}

void TabWebView::watchDownloads(WebViewEnvironment &environment, QWebEnginePage *page)
{
    // The port is looked up when asked for, not now; once the environment is gone the answer is
    // nullopt.
    const QPointer<WebViewEnvironment> route(&environment);
    m_downloads = new TabDownloads(
        TabDownloads::Context{
            .workspace = m_args.workspace,
            .subscriptionId = m_args.subscription.id,
            .api = m_services.api,
            .settings = m_services.settings,
            .timers = m_services.timers,
            .proxyPort = [route] { return route ? route->proxyPort() : std::nullopt; },
            .endLoading = [this] { setLoading(false); },
        },
        this);
    // The profile reports the downloads of all its pages; the request lives
    // only while it is reported, and the app fetches the file itself.
    connect(environment.profile(), &QWebEngineProfile::downloadRequested, this,
            [this, page = QPointer<QWebEnginePage>(page)](QWebEngineDownloadRequest *request) {
                // Without the page test, each tab on this profile would start the same download.
                if (!page || request->page() != page || !mounted())
                    return;
                m_downloads->onDownloadStart(page, {request->url(), request->mimeType(), request->suggestedFileName()});
            });
}

void TabWebView::setLoading(bool value)
{
    // The number rises even when the value stays the same, which ends any earlier wait. Example: a
    // start makes it 4 and its watchdog holds 4; the finish makes it 5, so the watchdog wakes,
    // finds 4 is not 5 and does nothing.
    const int generation = ++m_watchdogGeneration;
    if (!mounted())
        return;
    // Each start gets a full wait of its own: with the default 25 s, a second start at 10 s moves
    // the limit to 35 s.
    if (value)
        startDetached(runWatchdog(generation), lcTab, "the load watchdog");
    if (value != m_loading) {
        m_loading = value;
        refreshLook();
    }
    // A stop, a failure and a timeout count too, so later loads show the overlay but no longer
    // raise the shared flag by themselves.
    if (!value)
        m_loadedOnce = true;
    updateOverlayFlag();
}

QCoro::Task<> TabWebView::runWatchdog(int generation)
{
    QPointer self(this);
    co_await m_services.timers.sleep(m_services.timings.loadWatchdog);
    if (self && generation == m_watchdogGeneration)
        setLoading(false);
}

// Narrower than the overlay in refreshLook(), which covers later loads too: here only the first
// load or a load error counts. Pause sync is requested just when the flag flips.
void TabWebView::updateOverlayFlag()
{
    if (!mounted())
        return;
    const bool overlay = m_loadError || (m_loading && !m_loadedOnce);
    if (overlay == m_args.uiState->overlayShown())
        return;
    m_args.uiState->setOverlayShown(overlay);
    if (m_args.requestPauseSync)
        m_args.requestPauseSync();
}

// The effect is started before the answer goes back to the page, whether or not the navigation is
// allowed. An invalid or empty address is refused without asking the rules.
bool TabWebView::decide(const QUrl &url, bool mainFrame, bool redirect)
{
    if (!url.isValid() || url.isEmpty()) {
        if (mainFrame)
            noteCancelledNavigation(url);
        return false;
    }
    // A tab without an isActive callback counts as not active.
    const bool active = m_args.isActive && m_args.isActive();
    const NavigationDecision decision
        = decideNavigation({.url = url, .mainFrame = mainFrame, .redirect = redirect, .tabActive = active}, m_args.workspace);
    switch (decision.effect) {
    case NavigationEffect::none:
        break;
    case NavigationEffect::openExternal:
        startDetached(openExternalUrl(url.toString()), lcTab, "opening a link in the browser");
        break;
    case NavigationEffect::closeTab:
        // The close itself waits for the event loop, so the page is not torn down inside its own
        // navigation request.
        closeTabFromView();
        break;
    case NavigationEffect::hideWorkspace:
        if (m_args.hideWorkspace)
            m_args.hideWorkspace();
        break;
    case NavigationEffect::openChatBackups:
        if (m_args.openChatBackups)
            m_args.openChatBackups();
        break;
    case NavigationEffect::endTabSession:
        startDetached(endTabSession(), lcTab, "ending the tab's session");
        break;
    }
    // Refusals in subframes are not noted: the time window they would open could hide a real
    // failure of the main page.
    if (!decision.allow && mainFrame)
        noteCancelledNavigation(url);
    return decision.allow;
}

// Records the refusal by address and by time, since onLoadFailed() tests both. The size is tested
// before the insert: the set can reach 17 entries, and the next refusal then clears it and leaves
// one.
void TabWebView::noteCancelledNavigation(const QUrl &url)
{
    // A page that keeps proposing refused addresses must not grow the set without end.
    if (m_cancelledUrls.size() > kCancelledUrlsKept)
        m_cancelledUrls.clear();
    m_cancelledUrls.insert(cancelKey(url));
    m_lastCancelTime = m_services.timers.now();
}

void TabWebView::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    // No address: it may carry a conversation or a query of the user's.
    qCDebug(lcTab) << "load" << info.status() << info.errorDomain() << info.errorCode();
    if (!mounted())
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A new load takes the old error back at once, so its panel does not stay over the page
        // now arriving.
        if (m_loadError) {
            m_loadError.reset();
            updateOverlayFlag();
            refreshLook();
        }
        setLoading(true);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        setLoading(false);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // An answer with an error status is a page the site sent, not a failed load.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            setLoading(false);
            // A 401 ends the tab's session; other statuses, such as 404, leave the site's own page
            // on view.
            if (info.errorCode() == 401)
                startDetached(endTabSession(), lcTab, "ending a tab session");
        } else {
            onLoadFailed(info.url(), info.errorString());
        }
        break;
    }
}

// Loading ends first, because a refused navigation is over as well. Only a failure that neither
// the address nor the time explains becomes a load error.
void TabWebView::onLoadFailed(const QUrl &url, const QString &description)
{
    setLoading(false);
    // remove() also uses the entry up, so one refusal excuses one failure by address and a later
    // real failure there can still show.
    if (m_cancelledUrls.remove(cancelKey(url)))
        return;
    // Catches a cancel reported under a different address. With the default 1500 ms, a failure
    // 1200 ms after the refusal is dropped, and one at exactly 1500 ms goes on to be shown.
    if (m_lastCancelTime.msecsTo(m_services.timers.now()) < m_services.timings.cancelEcho.count())
        return;
    if (!mounted())
        return;
    m_loadError = description;
    updateOverlayFlag();
    refreshLook();
}

void TabWebView::onProgress(int percent)
{
    if (!mounted())
        return;
    m_args.uiState->setProgress(percent / 100.0);
    // Within 0 to 100 only 100 passes, and it ends loading without waiting for loadingChanged; 99
    // merely sets the progress to 0.99.
    if (percent > 99)
        setLoading(false);
}

QCoro::Task<> TabWebView::endTabSession()
{
    // A 401 page and a navigation rule can both lead here, even repeatedly; the first call does
    // the work.
    if (m_sessionEnding)
        co_return;
    m_sessionEnding = true;
    QPointer self(this);
    // The service lives in the coroutine's frame and so lasts through the wait, even if the tab is
    // deleted meanwhile.
    SubscriptionsService service(m_services.api);
    try {
        // Only for its side effect: when the device's access has ended, the
        // client's 401 rule signs the user out there.
        co_await service.fetchMySubscriptions();
    } catch (...) {
    }
    // Reached whether the request succeeded or failed, so the tab closes either way.
    if (self)
        closeTabFromView(kSessionEnded);
}

// The first caller's message wins, and later calls are dropped. mounted() is tested again in the
// deferred step, because the tab may be disposed in between.
void TabWebView::closeTabFromView(std::optional<QString> message)
{
    if (m_closing || !mounted())
        return;
    m_closing = true;
    m_heartbeat.reset();
    QTimer::singleShot(0, this, [this, message] {
        if (mounted() && m_args.requestClose)
            m_args.requestClose(message);
    });
}

void TabWebView::showTabToast(const QString &message, int seconds)
{
    if (mounted())
        showToast(message, {}, seconds);
}

QCoro::Task<> TabWebView::heartbeatTick()
{
    QPointer self(this);
    HeartbeatService service(m_services.api);
    // Copied into the frame, so the request does not lean on a member of a tab that may go during
    // the wait.
    const std::optional<QString> subscriptionId = m_args.subscription.id;
    try {
        const HeartbeatResult result = co_await service.sendHeartbeat(subscriptionId);
        if (!self || !mounted())
            co_return;
        if (!result.active) {
            closeTabFromView(kSubscriptionEnded);
            co_return;
        }
        // A fresh read of the token, and a fresh hour for both cookies.
        const SessionCookieTarget target = cookieTarget();
        co_await setSessionCookies(target);
    } catch (const ApiError &error) {
        // Only a 401 closes the tab here; after other API errors it stays open and a later tick
        // tries again.
        if (self && mounted() && error.statusCode() == 401)
            closeTabFromView();
    } catch (...) {
        // The next tick tries again.
    }
}

void TabWebView::changeEvent(QEvent *event)
{
    // The root sets the application palette on every switch between light and dark.
    if (event->type() == QEvent::PaletteChange)
        followTheme();
    QWidget::changeEvent(event);
}

void TabWebView::followTheme()
{
    const bool dark = AppPalette::current().isDark;
    // A palette change can come without a switch of brightness, and before createWebView() there
    // is no page to restyle.
    if (!m_lastDark || *m_lastDark == dark)
        return;
    m_lastDark = dark;
    applyThemeSettings(webPage(), dark);
}

void TabWebView::retryStart()
{
    // A second click finds no message and returns, so one failure leads to one new session start.
    if (!m_fatalMessage)
        return;
    m_fatalMessage.reset();
    refreshLook();
    startDetached(startTabSession(), lcTab, "starting a tab session");
}

void TabWebView::retryLoad()
{
    // The error is cleared first, so the panel goes before the load reports anything. The page
    // accepts the reload without asking decide().
    m_loadError.reset();
    updateOverlayFlag();
    refreshLook();
    if (m_controller)
        m_controller->reload();
}

// The order of the tests is the priority: a fatal start error wins over all else, then a session
// not yet ready shows the spinner, and only after that do loading and load errors decide what lies
// over the page.
void TabWebView::refreshLook()
{
    if (m_fatalMessage) {
        m_startError->setMessage(*m_fatalMessage);
        m_stack->setCurrentWidget(m_startError);
        return;
    }
    if (!m_ready) {
        m_stack->setCurrentWidget(m_spinnerLook);
        return;
    }
    m_stack->setCurrentWidget(m_viewLayer);
    m_overlay->setShown(m_loading && !m_loadError);
    m_loadErrorPanel->setVisible(m_loadError.has_value());
    m_loadErrorPanel->raise();
}

} // namespace tarovel
