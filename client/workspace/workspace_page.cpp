/*
 * Runs a tabbed workspace of web services: a tab list model, plus one stacked widget layer and one
 * UI state per tab, both keyed by tab id. User input, the chrome and the host's shortcut hook end
 * in the same tab methods. Those change the model first, then show the current layer, then re-sync
 * which web page runs and which is frozen, then announce the change. Signals from the controller,
 * proxy, sign-in state and window layers either re-sync the pages or close the whole workspace.
 * Closing is one-way: the closed flag is set at once, and the controller is reset one event loop
 * turn later.
 */
#include "workspace_page.h"

#include "client/core/auth_controller.h"
#include "client/core/start_detached.h"
#include "client/proxy/shell_proxy.h"
#include "client/ui/app_palette.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/toast.h"
#include "client/ui/window_layers.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/web_view_environment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcWorkspace, "tarovel.workspace")

const QString kProxyFlipText = QStringLiteral("اتصالِ پروکسی عوض شد؛ سرویس را دوباره باز کنید.");
const QString kNotReadyText
    = QStringLiteral("صفحهٔ این سرویس هنوز آماده نیست؛ چند لحظهٔ دیگر دوباره بزنید.");

// The same key can reach the page twice: here through the application, and
// from the host's window channel when the key went to a native child first.
constexpr int kHostEchoMs = 250;

// Does nothing for a missing view or page, so callers may pass a tab's controller before its web
// view exists. A freeze request for a page still on screen is dropped, so a tab has to be hidden
// before it can be frozen.
void setLifecycle(QWebEngineView *view, QWebEnginePage::LifecycleState state)
{
    if (!view || !view->page())
        return;
    QWebEnginePage *page = view->page();
    // The engine keeps a visible page active; asking otherwise only warns.
    if (state != QWebEnginePage::LifecycleState::Active && page->isVisible())
        return;
    if (page->lifecycleState() != state)
        page->setLifecycleState(state);
}

} // namespace

// The page as its chrome sees it.
class WorkspacePage::Ops final : public WorkspacePageOps
{
public:
    // A child of the page, so it needs no delete of its own. The page's QWidget base is already
    // built when the page's initializer list makes this.
    explicit Ops(WorkspacePage &page) : WorkspacePageOps(&page), m_page(page) {}

    const WorkspaceTabs &tabModel() const override { return m_page.m_tabs; }
    TabUiState *uiState(WorkspaceTabId id) const override { return m_page.uiState(id); }
    void activateTab(WorkspaceTabId id) override { m_page.activateTab(id); }
    void closeTab(WorkspaceTabId id, const std::optional<QString> &message) override { m_page.closeTab(id, message); }
    void newBlankTab() override { m_page.newBlankTab(); }
    void reloadCurrentTab() override { m_page.reloadCurrentTab(); }
    void reorderTab(int oldIndex, int newIndex) override { m_page.reorderTab(oldIndex, newIndex); }
    void hideWorkspace() override { m_page.m_services.controller.hideWorkspace(); }
    // Hands back the page's own task instead of being a coroutine itself. The arguments are moved
    // into that task's frame, so they outlive the caller's copies while a dialog is open.
    QCoro::Task<> openOrActivateTab(std::optional<WorkspaceTabId> from, Subscription subscription,
                                    Workspace workspace) override
    {
        return m_page.openOrActivateTab(from, std::move(subscription), std::move(workspace));
    }

private:
    WorkspacePage &m_page;
};

WorkspacePage::WorkspacePage(Services services, const Subscription &subscription, const Workspace &workspace,
                             QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_tabs(subscription, workspace)
    , m_ops(new Ops(*this))
{
    setObjectName(QStringLiteral("workspacePage"));
    setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    // The top margin keeps the page's content below the window's title bar.
    layout->setContentsMargins(0, WindowLayers::kTitleBarHeight, 0, 0);
    layout->setSpacing(0);
    // A layout of its own for the chrome, so rebuildChrome() can swap the chrome widget and it
    // still lands above the stack.
    m_chromeLayout = new QVBoxLayout;
    m_chromeLayout->setContentsMargins(0, 0, 0, 0);
    m_chromeLayout->setSpacing(0);
    layout->addLayout(m_chromeLayout);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("workspaceViews"));
    layout->addWidget(m_stack, 1);

    // Forwards the page's signal, so the chrome can listen on the ops object without knowing the
    // page.
    connect(this, &WorkspacePage::tabsChanged, m_ops, &WorkspacePageOps::tabsChanged);

    // Needs m_stack and m_ops: the layer is a child of the first, and a picker is handed the
    // second.
    addLayer(m_tabs.current());
    showCurrentLayer();

    // Later proxy signals are compared with this value, so a signal that leaves the connection as
    // it was closes nothing.
    m_proxyOnSnapshot = m_services.proxy.connected();
    connect(&m_services.proxy, &ShellProxy::changed, this, &WorkspacePage::onProxyChanged);

    // Ties the page to the session it was made for. Later steps compare this number before they
    // touch the controller's session.
    m_generationSnapshot = m_services.controller.generation();
    m_services.controller.attachWorkspaceView(this);
    connect(&m_services.controller, &WorkspaceController::changed, this, &WorkspacePage::onControllerChanged);
    m_shownFlag = shownWithSession();

    connect(&m_services.auth, &AuthController::changed, this, &WorkspacePage::onAuthChanged);

    if (m_services.setShortcutHook) {
        // The hook is stored outside the page, so it holds a guarded pointer rather than a bare
        // this.
        const QPointer<WorkspacePage> self(this);
        m_services.setShortcutHook(this, [self](int code) {
            if (self)
                self->runShortcutFromHost(code);
        });
    }
    // Filters the whole application, because keys and clicks go to the focused or clicked child,
    // such as a web view, and not to the page.
    qApp->installEventFilter(this);

    // Has to be set before rebuildChrome(), which passes it on. After this, resizeEvent() rebuilds
    // only when the value flips.
    m_wide = width() >= kWideWidth;
    rebuildChrome();
    changedTabs();
    // Put off until the constructor's caller has had a chance to place the page in its window;
    // before that there may be no layers to find. With this as context, the call is dropped if the
    // page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        watchLayers();
        // A page made for a session that already ended has nothing to show.
        onAuthChanged();
    });
}

// Cuts each incoming path first (event filter, shortcut hook, signals, controller), then disposes
// the tab states, then deletes the views, and clears the cookies last. Keep that order, so that
// nothing calls into a half-destroyed page.
WorkspacePage::~WorkspacePage()
{
    qApp->removeEventFilter(this);
    hideToast();
    if (m_services.clearShortcutHook)
        m_services.clearShortcutHook(this);
    disconnect(&m_services.proxy, nullptr, this, nullptr);
    disconnect(&m_services.controller, nullptr, this, nullptr);
    disconnect(&m_services.auth, nullptr, this, nullptr);
    disconnect(m_routesLink);
    if (m_windowLayers)
        m_windowLayers->setToastShownElsewhere(this, false);
    // A page that went through closeWorkspace() has detached already; this covers one destroyed
    // without it.
    m_services.controller.detachWorkspaceView(this);
    for (TabUiState *state : std::as_const(m_uiStates))
        state->dispose();
    // The views go with the page's children, before the environment's cookies do.
    delete m_stack;
    m_stack = nullptr;
    clearEnvironmentCookies(m_environment);
}

WorkspacePageOps &WorkspacePage::ops() const
{
    return *m_ops;
}

TabUiState *WorkspacePage::uiState(WorkspaceTabId id) const
{
    return m_uiStates.value(id);
}

// Relies on addLayer() putting exactly one widget in each layer's layout.
QWidget *WorkspacePage::tabContent(WorkspaceTabId id) const
{
    QWidget *layer = m_layers.value(id);
    if (!layer || !layer->layout() || layer->layout()->count() == 0)
        return nullptr;
    return layer->layout()->itemAt(0)->widget();
}

bool WorkspacePage::shownWithSession() const
{
    return m_services.controller.shown() && m_services.controller.hasSession();
}

bool WorkspacePage::isActive() const
{
    return shownWithSession() && !routeCovered();
}

bool WorkspacePage::isCurrentTab(WorkspaceTabId id) const
{
    return m_tabs.current() == id;
}

// The flag, not the pointer, records that the choice was made, so a nullptr answer is remembered
// too and the factory is asked only once. Nothing is awaited in here, so two tabs asking at the
// same time cannot both choose.
QCoro::Task<WebViewEnvironment *> WorkspacePage::environment()
{
    if (!m_environmentChosen) {
        m_environmentChosen = true;
        m_environment = m_services.chooseEnvironment ? m_services.chooseEnvironment() : nullptr;
        // The store runs its operations in order: this wipe comes before any tab's writes.
        clearEnvironmentCookies(m_environment);
    }
    // The guarded pointer gives nullptr if the environment was destroyed after it was chosen.
    co_return m_environment.data();
}

// The tab must be in m_tabs already; an unknown id adds nothing. The callbacks keep the id and a
// guarded page pointer, never the tab pointer, because the list can change before they run.
void WorkspacePage::addLayer(WorkspaceTabId id)
{
    const WorkspaceTab *tab = m_tabs.tab(id);
    if (!tab)
        return;
    auto *state = new TabUiState(this);
    m_uiStates.insert(id, state);

    auto *layer = new QWidget(m_stack);
    layer->setObjectName(QStringLiteral("workspaceTabLayer"));
    auto *layerLayout = new QVBoxLayout(layer);
    layerLayout->setContentsMargins(0, 0, 0, 0);
    QWidget *content = nullptr;
    // A blank tab has no subscription or workspace, so this test must come before the two
    // optionals are dereferenced below.
    if (tab->isBlank()) {
        if (m_services.makePicker)
            content = m_services.makePicker(*m_ops, id, layer);
    } else if (m_services.makeTabContent) {
        const QPointer<WorkspacePage> self(this);
        TabWebViewArgs args;
        args.subscription = *tab->subscription;
        args.workspace = *tab->workspace;
        args.key = id;
        args.environment = [self]() -> QCoro::Task<WebViewEnvironment *> {
            if (!self)
                co_return nullptr;
            co_return co_await self->environment();
        };
        args.uiState = state;
        args.requestClose = [self, id](std::optional<QString> message) {
            if (self)
                self->closeTab(id, message);
        };
        args.requestPauseSync = [self] {
            if (self)
                self->syncPauseStates();
        };
        // Unlike the page's isActive(), this leaves out whether a dialog or another route covers
        // the page.
        args.isActive = [self, id] { return self && self->isCurrentTab(id) && self->shownWithSession(); };
        args.hideWorkspace = [self] {
            if (self)
                self->m_services.controller.hideWorkspace();
        };
        args.openChatBackups = [self] {
            if (self)
                self->m_services.controller.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        };
        content = m_services.makeTabContent(std::move(args), layer);
    }
    // A missing factory or a null result still gets an empty widget, which keeps the one widget
    // per layer that tabContent() expects.
    if (!content)
        content = new QWidget(layer);
    layerLayout->addWidget(content);
    m_layers.insert(id, layer);
    m_stack->addWidget(layer);
    // A background tab's changes are not announced. The signal is emitted directly rather than
    // through changedTabs(), so a state change does not publish the tab list again.
    connect(state, &TabUiState::changed, this, [this, id] {
        if (isCurrentTab(id))
            emit tabsChanged();
    });
}

// Both entries leave the hashes at once, so uiState() and tabContent() give nullptr for this id
// while the objects live on until the next event loop turn. If the page goes first, the timer is
// dropped and both are destroyed as its children.
void WorkspacePage::removeLayer(WorkspaceTabId id)
{
    const QPointer<TabUiState> state = m_uiStates.take(id);
    const QPointer<QWidget> layer = m_layers.take(id);
    if (layer) {
        // The stack may pick another layer by itself when its current one is removed, so callers
        // follow up with showCurrentLayer().
        m_stack->removeWidget(layer);
        layer->hide();
    }
    // After the frame: the tab's own callbacks may still be on the stack.
    QTimer::singleShot(0, this, [state, layer] {
        if (state) {
            state->dispose();
            state->deleteLater();
        }
        if (layer)
            layer->deleteLater();
    });
}

void WorkspacePage::showCurrentLayer()
{
    QWidget *layer = m_layers.value(m_tabs.current());
    if (!layer || m_stack->currentWidget() == layer)
        return;
    // Active before it shows: a frozen page must not be made visible.
    if (TabUiState *state = uiState(m_tabs.current()))
        setLifecycle(state->controller(), QWebEnginePage::LifecycleState::Active);
    // Must be read before the switch, which can move the focus. No focus widget at all counts as
    // focus here, as can happen when the focused layer was just hidden. Focus held elsewhere in
    // the application is left alone.
    const bool focusWasHere = isVisible() && (!QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget()));
    m_stack->setCurrentWidget(layer);
    // Keys go to the tab the user now sees, not to a chip or a picker that went away.
    if (focusWasHere) {
        if (QWidget *content = tabContent(m_tabs.current()))
            content->setFocus(Qt::OtherFocusReason);
    }
}

// The signal goes out each time, but publishing is gathered into one call per event loop turn.
// Opening a service that also closes a blank tab comes through here twice: two signals, one
// publish.
void WorkspacePage::changedTabs()
{
    emit tabsChanged();
    if (m_publishQueued)
        return;
    m_publishQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before publishing, so a change made during the publish queues another one.
        m_publishQueued = false;
        publishOpenTabs();
    });
}

void WorkspacePage::publishOpenTabs()
{
    // Checked here and not when queued, because the workspace can close between the two.
    if (m_closed)
        return;
    m_services.controller.publishOpenTabs(m_tabs.openTabInfos());
}

void WorkspacePage::rebuildChrome()
{
    if (!m_services.buildChrome)
        return;
    // Deleted at once, not later, so this must not be called from one of the chrome's own
    // handlers. Deleting the widget also takes it out of the layout; on the first call the pointer
    // is null.
    delete m_chrome;
    m_chrome = new QWidget(this);
    m_chrome->setObjectName(QStringLiteral("workspaceChrome"));
    auto *chromeLayout = new QVBoxLayout(m_chrome);
    chromeLayout->setContentsMargins(0, 0, 0, 0);
    chromeLayout->setSpacing(0);
    m_services.buildChrome(*m_ops, m_wide, *chromeLayout);
    m_chromeLayout->addWidget(m_chrome);
}

void WorkspacePage::openSubscriptionTab(const Subscription &subscription, const Workspace &workspace,
                                        const std::optional<QString> &path)
{
    if (m_closed)
        return;
    const std::optional<WorkspaceTabId> existing = m_tabs.findTabOf(subscription.id);
    if (!existing) {
        // A new tab gets the path as part of its workspace address. A tab that is already open has
        // to be navigated to it further down.
        const Workspace target = path ? withConversationPath(workspace, *path) : workspace;
        startDetached(openOrActivateTab(std::nullopt, subscription, target), lcWorkspace, "opening a service tab");
        return;
    }
    // The tab comes to the front even when there is no path or its page cannot take one.
    activateTab(*existing);
    if (!path)
        return;
    const std::optional<QUrl> target = conversationLoadTarget(*m_tabs.tab(*existing)->workspace, workspace, *path);
    if (!target)
        return;
    TabUiState *state = uiState(*existing);
    if (!state || !state->controller()) {
        showToast(kNotReadyText);
        return;
    }
    state->controller()->load(*target);
}

// Activates the service's tab if it has one, otherwise places it in a new tab or over an existing
// one. The placement is worked out twice, before and after the confirmation, because tabs can
// open, close or move while the dialog is up.
QCoro::Task<> WorkspacePage::openOrActivateTab(std::optional<WorkspaceTabId> from, Subscription subscription,
                                               Workspace workspace)
{
    if (m_closed)
        co_return;
    if (const std::optional<WorkspaceTabId> open = m_tabs.findTabOf(subscription.id)) {
        // Looked up before the activation changes the current tab, and closed only after it. At
        // least two tabs are listed then, so closeTab() does not take the last-tab path and end
        // the workspace.
        const std::optional<WorkspaceTabId> blank = m_tabs.blankToCloseAfterActivating(from);
        activateTab(*open);
        if (blank)
            closeTab(*blank);
        co_return;
    }
    const TabPlacement first = m_tabs.placeTab(subscription, workspace);
    if (first.replaceTab) {
        // A copy, because the list may change while the dialog is awaited.
        const WorkspaceTab replaced = *m_tabs.tab(*first.replaceTab);
        const QPointer<WorkspacePage> self(this);
        const bool confirmed = co_await confirmReplaceTab(this, replaced, subscription, m_services.confirmReplace);
        // The page may be gone after the await, so self is tested before any member is read.
        if (!self || !confirmed || m_closed)
            co_return;
    }
    const TabPlacement now = m_tabs.placeTab(subscription, workspace);
    if (first.replaceTab && !WorkspaceTabs::placementStillHolds(first, now))
        co_return;
    // Uses the fresh placement, so a limit reached while the dialog was open still counts.
    if (now.limitReached) {
        showToast(tabLimitText());
        co_return;
    }
    const OpenedTab opened = m_tabs.openTab(from, subscription, now);
    if (opened.replaced)
        removeLayer(opened.replaced->id);
    addLayer(opened.id);
    showCurrentLayer();
    // Closed only after the new layer is showing, so the stack moves straight to the new tab.
    if (opened.closeAfter)
        closeTab(*opened.closeAfter);
    syncPauseStates();
    changedTabs();
}

void WorkspacePage::activateTab(WorkspaceTabId id)
{
    if (m_closed || !m_tabs.activateTab(id))
        return;
    // The layer switch has to come before the sync. Going from tab A to tab B, A is hidden here
    // and can then be frozen; in the other order A would still be visible and setLifecycle() would
    // skip it.
    showCurrentLayer();
    syncPauseStates();
    changedTabs();
}

void WorkspacePage::closeTab(WorkspaceTabId id, const std::optional<QString> &message)
{
    if (m_closed)
        return;
    const WorkspaceTab *listed = m_tabs.tab(id);
    if (!listed)
        return;
    // A copy, because the title and the cookie cleanup are still needed, the latter after the
    // model has dropped the tab.
    const WorkspaceTab tab = *listed;
    // The last tab is not removed from the model; the whole workspace closes instead and carries
    // the message along.
    if (m_tabs.tabs().size() == 1) {
        closeWorkspace(message);
        return;
    }
    if (message)
        showToast(tabTitle(tab) + QStringLiteral(": ") + *message);
    if (TabUiState *state = uiState(id))
        setLifecycle(state->controller(), QWebEnginePage::LifecycleState::Frozen);
    m_tabs.closeTab(id);
    removeLayer(id);
    showCurrentLayer();
    syncPauseStates();
    changedTabs();
    deleteChoiceCookie(tab);
}

void WorkspacePage::deleteChoiceCookie(const WorkspaceTab &tab)
{
    // A blank tab has no workspace to read, so that test comes first. m_environment is null until
    // a tab has asked for it.
    if (tab.isBlank() || isPinnedProxyUrl(*tab.workspace) || !m_environment)
        return;
    const QUrl url(tab.workspace->url);
    // A cookie is identified by name, domain and path, so no value is set.
    QNetworkCookie cookie(tab.workspace->choiceCookie.toUtf8());
    cookie.setDomain(tab.workspace->cookieDomain);
    cookie.setPath(QStringLiteral("/"));
    // The origin keeps only scheme and host: an address with port 8443 and path /chat is passed
    // without either.
    m_environment->cookieStore()->deleteCookie(
        cookie, QUrl(url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/")));
}

// Runs in two halves. Now: refuse further tab changes, detach and freeze. Next turn: show the
// message, leave the route and reset the controller, so callbacks still on the stack can finish
// first. Repeated calls return at once, and the first call's message is the one used.
void WorkspacePage::closeWorkspace(const std::optional<QString> &message)
{
    if (m_closed)
        return;
    m_closed = true;
    m_services.controller.detachWorkspaceView(this);
    for (TabUiState *state : std::as_const(m_uiStates))
        setLifecycle(state->controller(), QWebEnginePage::LifecycleState::Frozen);

    const QPointer<WorkspacePage> self(this);
    // If the page was made at generation 4 and the controller is at 5 by now, another session is
    // in place and must not be reset or popped.
    QTimer::singleShot(0, this, [self, message] {
        if (!self || self->m_services.controller.generation() != self->m_generationSnapshot)
            return;
        WorkspaceController &controller = self->m_services.controller;
        WindowLayers *layers = WindowLayers::of(self);
        if (message && layers) {
            layers->dismissCurrentSnack();
            showSnackText(layers, *message);
        }
        // Routes are popped only while the workspace is on screen. When it is hidden, the user is
        // elsewhere in the window and stays there.
        if (controller.shown() && controller.hasSession() && layers)
            layers->popToFirst();
        controller.resetIfGeneration(self->m_generationSnapshot);
    });
}

void WorkspacePage::newBlankTab()
{
    if (m_closed)
        return;
    // Must be checked before the model call, since a blank tab exists after it either way. An
    // existing blank tab is reused with its layer; adding a second layer under the same id would
    // overwrite its hash entries.
    const bool existed = std::any_of(m_tabs.tabs().cbegin(), m_tabs.tabs().cend(),
                                     [](const WorkspaceTab &t) { return t.isBlank(); });
    const WorkspaceTabId id = m_tabs.newBlankTab();
    if (!existed)
        addLayer(id);
    showCurrentLayer();
    syncPauseStates();
    changedTabs();
}

void WorkspacePage::reloadCurrentTab()
{
    if (TabUiState *state = uiState(m_tabs.current()); state && state->controller())
        state->controller()->reload();
}

void WorkspacePage::cycleTab(int delta)
{
    if (m_closed || !m_tabs.cycleTab(delta))
        return;
    showCurrentLayer();
    syncPauseStates();
    changedTabs();
}

// Only the order changes, so neither the shown layer nor the pause states need an update.
void WorkspacePage::reorderTab(int oldIndex, int newIndex)
{
    if (m_closed || !m_tabs.reorderTab(oldIndex, newIndex))
        return;
    changedTabs();
}

// Asks for at most one running page. With three tabs and the second current, the second is made
// active and the others frozen; if the page is hidden or covered, a freeze is asked for all three.
// Freezing suspends a page but keeps it loaded, so returning to it needs no reload.
void WorkspacePage::syncPauseStates()
{
    const bool active = isActive();
    for (const WorkspaceTab &tab : m_tabs.tabs()) {
        TabUiState *state = uiState(tab.id);
        if (!state || !state->controller())
            continue;
        const bool resume = active && isCurrentTab(tab.id) && !state->overlayShown();
        setLifecycle(state->controller(),
                     resume ? QWebEnginePage::LifecycleState::Active : QWebEnginePage::LifecycleState::Frozen);
    }
}

bool WorkspacePage::actionsAllowed() const
{
    return !m_closed && shownWithSession() && !routeCovered();
}

// Codes come from the host as well as from keys, so unknown ones are ignored and the conditions
// are checked here again.
void WorkspacePage::runWorkspaceAction(int code)
{
    const std::optional<WorkspaceAction> action = workspaceActionFromCode(code);
    if (!action || !actionsAllowed())
        return;
    switch (*action) {
    case WorkspaceAction::newTab:
        newBlankTab();
        break;
    case WorkspaceAction::closeTab:
        closeTab(m_tabs.current());
        break;
    case WorkspaceAction::nextTab:
        cycleTab(1);
        break;
    case WorkspaceAction::previousTab:
        cycleTab(-1);
        break;
    case WorkspaceAction::reloadTab:
        reloadCurrentTab();
        break;
    }
}

// Drops the host's copy of a key that already ran here. A key handled at 0 ms with its copy at 40
// ms runs once. The record is cleared by that copy, so another host press at 90 ms runs, as does a
// copy that arrives after 250 ms.
void WorkspacePage::runShortcutFromHost(int code)
{
    if (m_lastKeyCode == code && !m_lastKeyWindow.hasExpired()) {
        m_lastKeyCode.reset();
        return;
    }
    runWorkspaceAction(code);
}

// True means the key was used up and must not reach the focused widget.
bool WorkspacePage::handleWorkspaceKey(const QKeyEvent &event)
{
    const std::optional<WorkspaceAction> action = workspaceActionForKey(event);
    if (!action || m_closed)
        return false;
    // Holding a key down may keep cycling through tabs, but must not open, close or reload one
    // after another.
    if (event.isAutoRepeat() && *action != WorkspaceAction::nextTab && *action != WorkspaceAction::previousTab)
        return false;
    if (!shownWithSession() || routeCovered())
        return false;
    m_lastKeyCode = int(*action);
    m_lastKeyWindow.setRemainingTime(kHostEchoMs);
    runWorkspaceAction(int(*action));
    return true;
}

// Goes back in the tab's own web history first; with none left, or in a blank tab, it hides the
// workspace and keeps the session.
void WorkspacePage::handleWorkspaceBack()
{
    TabUiState *state = uiState(m_tabs.current());
    if (state && state->controller() && state->controller()->history()->canGoBack()) {
        state->controller()->back();
        return;
    }
    if (!m_closed && m_tabs.isListed(m_tabs.current()))
        m_services.controller.hideWorkspace();
}

bool WorkspacePage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleWorkspaceKey(*key))
            return true;
        // Back on a desktop: Alt+Left, as in every browser.
        if (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier && actionsAllowed()) {
            handleWorkspaceBack();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter sees presses for the whole application, so only widgets inside the page
        // count. A press delivered to a native window object fails the cast and passes on.
        if (mouse->button() == Qt::BackButton && actionsAllowed() && widget && isAncestorOf(widget)) {
            handleWorkspaceBack();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspacePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideWidth;
    // Only crossing the limit rebuilds: 719 to 720 does, 720 to 900 does not.
    if (wide != m_wide) {
        m_wide = wide;
        rebuildChrome();
    }
}

void WorkspacePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page may have moved to another window since it was last shown.
    watchLayers();
    // The page's own toast bar shows the toasts while it is visible.
    if (m_windowLayers && m_services.buildChrome)
        m_windowLayers->setToastShownElsewhere(this, true);
}

void WorkspacePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_windowLayers)
        m_windowLayers->setToastShownElsewhere(this, false);
}

// Can be called repeatedly: it reconnects only when the window's layers object is a different one,
// so routesChanged is never connected twice.
void WorkspacePage::watchLayers()
{
    WindowLayers *layers = WindowLayers::of(this);
    if (layers != m_windowLayers) {
        disconnect(m_routesLink);
        m_windowLayers = layers;
        if (layers)
            m_routesLink = connect(layers, &WindowLayers::routesChanged, this, &WorkspacePage::updateRouteCovered);
    }
    updateRouteCovered();
}

bool WorkspacePage::routeCovered() const
{
    // Asked each time: the page may have been placed in its window after the last route change.
    QWidget *route = WindowLayers::routeOf(this);
    WindowLayers *layers = WindowLayers::of(this);
    // Without a route or layers the page counts as uncovered.
    return route && layers && !layers->isCurrent(route);
}

void WorkspacePage::updateRouteCovered()
{
    const bool covered = routeCovered();
    // The cached flag serves only to spot a flip; decisions elsewhere ask routeCovered() directly.
    if (covered == m_routeCovered)
        return;
    m_routeCovered = covered;
    syncPauseStates();
}

void WorkspacePage::onControllerChanged()
{
    const bool shown = shownWithSession();
    if (shown == m_shownFlag)
        return;
    m_shownFlag = shown;
    syncPauseStates();
}

void WorkspacePage::onProxyChanged()
{
    // Returns without updating the snapshot. If the connection drops and comes back while the
    // proxy is busy, the next signal finds it equal to the snapshot and the tabs stay.
    if (m_closed || (m_services.proxyBusy && m_services.proxyBusy()))
        return;
    // A page whose session already ended is only waiting to go.
    if (m_services.controller.generation() != m_generationSnapshot || !m_services.controller.hasSession())
        return;
    const bool on = m_services.proxy.connected();
    if (on == m_proxyOnSnapshot)
        return;
    m_proxyOnSnapshot = on;
    closeWorkspace(kProxyFlipText);
}

void WorkspacePage::onAuthChanged()
{
    if (m_services.auth.status() != AuthStatus::authenticated)
        closeWorkspace();
}

// The tab's own workspace decides how the address is built; the given one only supplies the pinned
// address.
std::optional<QUrl> conversationLoadTarget(const Workspace &tabWorkspace, const Workspace &given, const QString &path)
{
    if (tabWorkspace.isPinnedCopy) {
        if (!given.pinnedUrl)
            return std::nullopt;
        // Plain joining keeps the pinned address's own path: a base ending in /t with path /c/12
        // gives /t/c/12, where resolving would give /c/12.
        return QUrl(*given.pinnedUrl + path);
    }
    // A page bound to its subscription has no path of its own to replace.
    if (isPinnedProxyUrl(tabWorkspace))
        return std::nullopt;
    // Resolving an absolute path replaces the tab's path and query but keeps its scheme, host and
    // port.
    return QUrl(tabWorkspace.url).resolved(QUrl(path));
}

// The tab and subscription references are read only before the first await, while the texts are
// built. The callback is taken by value because it has to last through the await.
QCoro::Task<bool> confirmReplaceTab(QWidget *context, const WorkspaceTab &tab, const Subscription &subscription,
                                    WorkspacePage::ReplaceConfirmation confirm)
{
    // Both names are the panel's: bounded like every server text on screen.
    const QString service = shownLine(serviceTitle(subscription));
    const QString title = QStringLiteral("باز کردنِ ") + service;
    const QString message = service + QStringLiteral(" جای تبِ ") + shownLine(tabTitle(tab))
        + QStringLiteral(" باز می\u200cشود و صفحهٔ فعلیِ آن تب بسته می\u200cشود.");
    if (confirm)
        co_return co_await confirm(context, title, message);
    const QString open = QStringLiteral("باز کردن");
    co_return co_await confirmAction(context, title, message, open);
}

} // namespace tarovel
