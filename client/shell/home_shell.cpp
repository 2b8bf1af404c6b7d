/*
 * Builds the signed-in panel once and then keeps it in step with the chosen section, the badges,
 * the proxy and the workspace. Inbox, proxy, workspace and theme changes lead to rebuild(), which
 * makes sure the current section's page exists, updates the navigation and ends in relayout() and
 * refreshUser(); relayout() places the widgets by screen kind and publishes the title bar's
 * actions. On a phone, secondary sections opened from the menu are pushed as routes on the
 * window's layers; wider layouts show sections in the stack. Waiting work runs in detached
 * coroutines that test a QPointer to the shell before touching it again, because the shell may be
 * destroyed during an await.
 */
#include "home_shell.h"

#include "announcements_service.h"
#include "bottom_bar.h"
#include "menu_tile.h"
#include "shell_app_bar.h"
#include "shell_menu_sheet.h"
#include "side_rail.h"
#include "update_prompt.h"
#include "window_chrome.h"

#include "client/core/app_lifecycle.h"
#include "client/core/auth_controller.h"
#include "client/core/inbox_counts.h"
#include "client/core/refresh_tick.h"
#include "client/core/start_detached.h"
#include "client/proxy/shell_proxy.h"
#include "client/ui/app_palette.h"
#include "client/ui/section_page.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/theme_controller.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QStackedWidget>

namespace tarovel {

Q_LOGGING_CATEGORY(lcShell, "tarovel.shell")

namespace {

// Picked from the menu sheet besides the sections: the sign-out row.
constexpr int kSignOutChoice = -1;

} // namespace

// m_announcements reads m_services.api, so m_services has to stay declared before it in the class.
// The resume stamp starts in the year 2000, so the first resume is far beyond the 20-second limit
// and reads the counts.
HomeShell::HomeShell(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_announcements(std::make_shared<AnnouncementsService>(m_services.api))
    , m_lastResumeRefresh(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime)
{
    setObjectName(QStringLiteral("homeShell"));
    m_visited[0] = true;
    // Created before start(), which calls checkForUpdate() on it and connects the signals whose
    // handler calls maybePrompt().
    m_updatePrompt = new UpdatePrompt(m_services.updates, m_services.workspace, this);
    buildInterface();
    start();
    watchWindow();
    // Builds the first section's page and makes the first complete layout; until here the stack
    // holds nothing but empty boxes.
    rebuild();
}

HomeShell::~HomeShell()
{
    // These handles cover the connections made in start(). The disconnects by sender further down
    // also take the ones from buildInterface(), such as refreshUser() on an auth change, for which
    // no handle is kept.
    disconnect(m_lifecycleLink);
    disconnect(m_proxyLink);
    disconnect(m_inboxLink);
    disconnect(m_tickLink);
    disconnect(m_authLink);
    disconnect(m_workspaceLink);
    // The look's own listeners go too: the pages are torn down after this
    // body, and nothing may reach a half-destroyed shell meanwhile.
    QObject::disconnect(&m_services.auth, nullptr, this, nullptr);
    QObject::disconnect(&m_services.theme, nullptr, this, nullptr);
    QObject::disconnect(&m_services.workspace, nullptr, this, nullptr);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // Runs after the disconnects: emptying the workspace while still connected could call
    // rebuild() in the middle of the teardown.
    m_services.workspace.clearSectionOpener(this);
    m_services.workspace.resetWorkspace();
    // The published actions belong to this shell, so they are withdrawn with it.
    m_services.chrome.publishTitleBarActions(std::nullopt);
}

void HomeShell::buildInterface()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("shellPanel"));

    m_stack = new QStackedWidget(m_panel);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    // One box per section keeps the stack index equal to the section index from the start, which
    // rebuild() relies on when it passes m_section to setCurrentIndex().
    for (int i = 0; i < kPanelSectionCount; ++i) {
        // A section not visited yet holds an empty box.
        auto *empty = new QWidget;
        empty->setFixedSize(0, 0);
        m_slots[std::size_t(i)] = empty;
        m_stack->addWidget(empty);
    }

    m_rail = new SideRail(m_panel);
    connect(m_rail, &SideRail::sectionTapped, this, &HomeShell::selectSection);
    connect(m_rail, &SideRail::signOutTapped, this,
            [this] { startDetached(signOutFromShell(), lcShell, "signing out from the shell"); });

    m_appBar = new ShellAppBar(m_panel);
    connect(m_appBar, &ShellAppBar::menuTapped, this, &HomeShell::openMenuSheet);
    connect(m_appBar, &ShellAppBar::backTapped, this, [this] { selectSection(0); });

    m_bottomBar = new BottomBar(m_panel);
    // Another section and the current one alike go through selectSection, so
    // the account section re-reads the profile. The desktop gives no click
    // feedback on a selection change.
    connect(m_bottomBar, &BottomBar::sectionTapped, this, &HomeShell::selectSection);

    // Both a missing host function and one that returns null end in the plain widget below. That
    // widget lies over the whole panel, so it lets the mouse through; otherwise it would swallow
    // the panel's clicks.
    m_workspaceLayer = m_services.workspaceHost ? m_services.workspaceHost(this) : nullptr;
    if (!m_workspaceLayer) {
        m_workspaceLayer = new QWidget(this);
        m_workspaceLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The layer is positioned in the shell's own coordinates, so a host that ignored the parent it
    // was given is moved under the shell.
    if (m_workspaceLayer->parentWidget() != this)
        m_workspaceLayer->setParent(this);
    m_workspaceLayer->raise();

    // The rail and the menu sheet show the signed-in user's name and phone.
    connect(&m_services.auth, &AuthController::changed, this, &HomeShell::refreshUser);
    // rebuild() refreshes the child widgets; update() is needed as well because the shell paints
    // its own background from the palette.
    connect(&m_services.theme, &ThemeController::changed, this, [this] {
        rebuild();
        update();
    });
}

void HomeShell::start()
{
    // The order matters: the counts are zeroed and the workspace emptied
    // before anyone listens, so neither reset rebuilds anything.
    m_services.inbox.setValue({0, 0});
    m_services.workspace.resetWorkspace();
    startDetached(refreshBadges(), lcShell, "refreshing the badges");
    m_inboxLink = connect(&m_services.inbox, &InboxCounts::changed, this, &HomeShell::onShellStateChanged);
    m_tickLink = connect(&m_services.tick, &RefreshTick::changed, this, &HomeShell::startRefreshInboxCounts);
    m_lifecycleLink = connect(&appLifecycle(), &AppLifecycle::stateChanged, this, &HomeShell::onAppStateChanged);
    m_proxyLink = connect(&m_services.proxy, &ShellProxy::changed, this, &HomeShell::onShellStateChanged);
    m_workspaceLink = connect(&m_services.workspace, &WorkspaceController::changed, this, &HomeShell::onShellStateChanged);

    QPointer<HomeShell> self(this);
    // The opener is registered under this shell as its key, and the destructor clears it with the
    // same key.
    m_services.workspace.setSectionOpener(this, [self](PanelLinkTarget target) {
        if (self)
            self->openChatBackup(target);
    });

    // Neither is awaited: each reports its own failure.
    startDetached(m_services.proxy.restoreSaved(), lcShell, "restoring the saved proxy");
    // A second listener on the same signal as refreshUser(): that one updates the name and phone,
    // this one closes the routes when the session ends.
    m_authLink = connect(&m_services.auth, &AuthController::changed, this, &HomeShell::onAuthStatusChanged);
    m_updatePrompt->checkForUpdate();
}

// Called at construction and again after each parent change, since window() may then be another
// widget. The filter moves from the old window to the new one. A shell that is its own window
// needs no filter: its resizeEvent() already runs the layout.
void HomeShell::watchWindow()
{
    QWidget *window = this->window();
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    // The layout follows the window's width, which the shell itself may not fill.
    if (window != this)
        window->installEventFilter(this);
}

// Watches without consuming: the resize still reaches the window.
bool HomeShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool HomeShell::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        relayout();
    }
    return QWidget::event(event);
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HomeShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

bool HomeShell::isVisited(int index) const
{
    return index >= 0 && index < kPanelSectionCount && m_visited[std::size_t(index)];
}

QWidget *HomeShell::stackedPage(int index) const
{
    // A section that is not built still has its empty box in the slot, so the built flag is tested
    // and the box is never handed out as a page.
    if (index < 0 || index >= kPanelSectionCount || !m_built[std::size_t(index)])
        return nullptr;
    return m_slots[std::size_t(index)];
}

ShellMenuSheet *HomeShell::menuSheet() const
{
    return m_menuSheet.data();
}

SectionPageArgs HomeShell::pageArgs()
{
    QPointer<HomeShell> self(this);
    // A page may call these after the shell is gone.
    const auto opener = [self](void (HomeShell::*open)(int), PanelSection section) {
        return [self, open, section] {
            if (self)
                (self->*open)(indexOf(section));
        };
    };
    SectionPageArgs args;
    // Products and subscriptions switch the section in place on every layout, while gifts and
    // organisation go through goSection() and so open as a pushed page on a phone.
    args.onOpenProducts = opener(&HomeShell::selectSection, PanelSection::products);
    args.onOpenGifts = opener(&HomeShell::goSection, PanelSection::gifts);
    args.onOpenOrganisation = opener(&HomeShell::goSection, PanelSection::organisation);
    args.onOpenMySubscriptions = opener(&HomeShell::selectSection, PanelSection::mySubscriptions);
    // A page reporting its announcements as read clears the badge locally, without asking the
    // server again.
    args.onRead = [self] {
        if (self)
            self->setUnread(0);
    };
    args.initialAmount = 0;
    return args;
}

QWidget *HomeShell::buildSectionPage(int index)
{
    const PanelSection section = panelSectionAt(index);
    const SectionPageArgs args = pageArgs();
    // Built without a parent: the caller must place the page in the stack or the layers, or delete
    // it. A null result from the builders falls through to the placeholder, so callers get a page
    // either way.
    if (QWidget *page = m_services.pages.build(section, args, nullptr))
        return page;
    return makeSectionPlaceholder(section);
}

// Replaces the section's empty box with its real page on the first visit; later visits return
// early and keep the page with its state. The index is not checked here and must lie within 0 to
// kPanelSectionCount - 1.
void HomeShell::ensurePage(int index)
{
    m_visited[std::size_t(index)] = true;
    if (m_built[std::size_t(index)])
        return;
    // Set before the page is built, so a rebuild triggered from inside the page's construction
    // returns above instead of building a second page.
    m_built[std::size_t(index)] = true;
    QWidget *&slot = m_slots[std::size_t(index)];
    QWidget *page = buildSectionPage(index);
    // Inside the scope a secondary page leaves its heading to the shell.
    QWidget *held = index >= kMainSectionCount ? new ShellSectionScope(page) : page;
    QWidget *empty = slot;
    // Inserting first pushes the empty box one place on, and removing it brings the later sections
    // back: for index 3 the page takes 3, the box moves to 4, and section 4 goes to 5 and back to
    // 4. The stack's current index can shift meanwhile, so rebuild() sets it afterwards.
    m_stack->insertWidget(index, held);
    m_stack->removeWidget(empty);
    // removeWidget() takes the box out of the stack but does not delete it.
    delete empty;
    slot = held;
}

void HomeShell::selectSection(int index)
{
    // Stands before the early return, so choosing the account section while it is already shown
    // still reads the profile.
    if (index == indexOf(PanelSection::account)) {
        startDetached(m_services.auth.refreshProfile(), lcShell, "refreshing the profile");
    }
    if (index == m_section)
        return;
    m_section = index;
    rebuild();
}

void HomeShell::goSection(int index)
{
    // Asks for the screen kind now instead of using m_kind from the last layout. The pushed page
    // is a new one, separate from the page in the stack, and m_section stays as it was.
    if (screenKindOf(this) == ScreenKind::phone) {
        pushPage(buildSectionPage(index));
        return;
    }
    selectSection(index);
}

void HomeShell::openChatBackup(PanelLinkTarget)
{
    // On a phone the backup page is itself a route, so the open ones are closed first and it lands
    // directly above the panel.
    if (screenKindOf(this) == ScreenKind::phone) {
        WindowLayers *layers = WindowLayers::of(this);
        if (layers && layers->canPop())
            layers->popToFirst();
    }
    goSection(indexOf(PanelSection::chatBackup));
}

void HomeShell::pushTitledPage(const QString &title, QWidget *page)
{
    // Outside any section scope the frame shows its own app bar and back button.
    pushPage(new SectionPage(title, page));
}

// Takes ownership of the page: without layers to hold it, the page is deleted here and must not be
// used by the caller afterwards.
void HomeShell::pushPage(QWidget *page)
{
    WindowLayers *layers = WindowLayers::of(this);
    if (!layers) {
        delete page;
        return;
    }
    layers->pushPage(page);
}

void HomeShell::popToFirstRoute()
{
    if (WindowLayers *layers = WindowLayers::of(this))
        layers->popToFirst();
}

bool HomeShell::returnToPanel()
{
    QPointer<HomeShell> self(this);
    popToFirstRoute();
    m_services.workspace.hideWorkspace();
    return bool(self);
}

void HomeShell::openMenuSheet()
{
    startDetached(runMenuSheet(), lcShell, "the menu sheet");
}

QCoro::Task<> HomeShell::runMenuSheet()
{
    // m_menuSheet is set while a sheet exists, so a second tap on the menu button opens no second
    // sheet.
    WindowLayers *layers = WindowLayers::of(this);
    if (!layers || m_menuSheet)
        co_return;
    QPointer<HomeShell> self(this);
    auto *sheet = new ShellMenuSheet;
    // A row does not act by itself. It closes the sheet with its section index, or -1 for
    // sign-out, as the route's result, which the co_await below receives.
    const auto choose = [sheet](int choice) {
        return [sheet, choice] {
            if (WindowLayers *l = WindowLayers::of(sheet))
                l->closeRoute(sheet, choice);
        };
    };
    for (int i = kMainSectionCount; i < kPanelSectionCount; ++i)
        sheet->tile(i)->setAction(choose(i));
    sheet->signOutTile()->setAction(choose(kSignOutChoice));
    // Must come before the next two calls: refreshUser() and rebuild() fill in the sheet's user
    // and badges through this pointer and skip a null one.
    m_menuSheet = sheet;
    refreshUser();
    rebuild();

    ModalOptions options;
    options.placement = ModalPlacement::bottom;
    options.dragDismisses = true;
    layers->pushModal(sheet, options);

    // Each row closes the sheet first; its action follows once it is closed.
    const QVariant choice = co_await layers->result(sheet);
    // A sheet closed without a choice gives an invalid result and nothing follows; without this
    // test toInt() would turn it into 0.
    if (!self || !choice.isValid())
        co_return;
    self->runMenuChoice(choice.toInt());
}

void HomeShell::runMenuChoice(int choice)
{
    // Tested before the switch because -1 is not a section index and must not reach
    // panelSectionAt().
    if (choice == kSignOutChoice) {
        startDetached(signOutFromShell(), lcShell, "signing out from the shell");
        return;
    }
    // The cases differ in how the page is framed. Gifts and organisation use goSection(), so they
    // switch in place if the window is no longer phone-sized. Invoices and support get a titled
    // frame. Announcements have their own route, which refreshes the badges on closing. The
    // remaining three are pushed as built.
    switch (panelSectionAt(choice)) {
    case PanelSection::gifts:
    case PanelSection::organisation:
        goSection(choice);
        break;
    case PanelSection::invoices:
    case PanelSection::support:
        pushTitledPage(sectionLabel(panelSectionAt(choice)), buildSectionPage(choice));
        break;
    case PanelSection::announcements:
        openAnnouncementsPage();
        break;
    case PanelSection::payments:
    case PanelSection::chatBackup:
    case PanelSection::proxy:
        pushPage(buildSectionPage(choice));
        break;
    default:
        break;
    }
}

void HomeShell::startRefreshInboxCounts()
{
    // The function is optional; without one the counts are simply not read.
    if (m_services.refreshInboxCounts)
        startDetached(m_services.refreshInboxCounts(), lcShell, "refreshing the inbox counts");
}

QCoro::Task<> HomeShell::refreshBadges()
{
    startRefreshInboxCounts();
    QPointer<HomeShell> self(this);
    // Held by the task too: the shell may go while the answer is on its way.
    std::shared_ptr<AnnouncementsService> service = m_announcements;
    int unread = 0;
    try {
        const AnnouncementFeed feed = co_await service->fetchAnnouncements();
        unread = feed.unread;
    } catch (...) {
        // A failed read keeps the last known unread number instead of showing zero.
        co_return;
    }
    if (self)
        self->setUnread(unread);
}

void HomeShell::openAnnouncementsPage()
{
    startDetached(runAnnouncementsPage(), lcShell, "the announcements page");
}

QCoro::Task<> HomeShell::runAnnouncementsPage()
{
    WindowLayers *layers = WindowLayers::of(this);
    if (!layers)
        co_return;
    QPointer<HomeShell> self(this);
    QWidget *page = buildSectionPage(indexOf(PanelSection::announcements));
    layers->pushPage(page);
    // Resumes when the page is closed; the badges are then read again, since the announcements may
    // have been read meanwhile.
    co_await layers->result(page);
    if (self)
        startDetached(self->refreshBadges(), lcShell, "refreshing the badges");
}

QCoro::Task<> HomeShell::signOutFromShell()
{
    // A second tap while the first sign-out runs changes nothing.
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    QPointer<HomeShell> self(this);
    // Both references are taken before the first await, so the steps below do not go through the
    // shell's members to reach the services.
    ShellProxy &proxy = m_services.proxy;
    AuthController &auth = m_services.auth;
    // The workspace ends with the session, quietly: the proxy's switch-off
    // below is not a route change the user should be told about.
    m_services.workspace.resetIfGeneration(m_services.workspace.generation());
    try {
        co_await proxy.disconnect(true);
    } catch (...) {
        // The session still ends: a proxy that would not switch off must not keep the user signed in.
        qCWarning(lcShell) << "switching the proxy off before sign-out failed";
    }
    if (!self)
        co_return;
    try {
        co_await auth.signOut();
    } catch (...) {
        qCWarning(lcShell) << "signing out failed";
    }
    // Cleared after a failure too, so the user can try again. A successful sign-out may have taken
    // the shell away, hence the test.
    if (self)
        self->m_signingOut = false;
}

void HomeShell::onAppStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        onShellResumed();
}

void HomeShell::onShellResumed()
{
    // Runs on every resume; the limit below applies to the inbox counts alone.
    startDetached(m_services.proxy.checkHealth(), lcShell, "the proxy health check");
    const QDateTime now = m_services.now();
    // The stamp moves only when the counts are read. After a read at 0 s, a resume at 15 s is
    // skipped and leaves the stamp alone, so one at 21 s reads again; exactly 20 s is still too
    // early. Frequent short resumes therefore cannot put the read off for good.
    if (m_lastResumeRefresh.msecsTo(now) > kResumeRefreshAfterMs) {
        m_lastResumeRefresh = now;
        startRefreshInboxCounts();
    }
}

void HomeShell::onShellStateChanged()
{
    rebuild();
    m_updatePrompt->maybePrompt();
}

void HomeShell::onAuthStatusChanged()
{
    // The signal also comes for changes within a live session, and those must leave the user's
    // open routes alone.
    if (m_services.auth.status() == AuthStatus::authenticated)
        return;
    // Nothing of the shell may stay above the screen the gate shows next.
    WindowLayers *layers = WindowLayers::of(this);
    if (layers && layers->canPop())
        layers->popToFirst();
}

void HomeShell::setUnread(int unread)
{
    // An unchanged number stops here and spares a full rebuild with its layout and title bar
    // update.
    if (unread == m_unread)
        return;
    m_unread = unread;
    rebuild();
}

QString HomeShell::userName() const
{
    const std::optional<UserProfile> &profile = m_services.auth.profile();
    // Without a profile, the name shown is whatever an empty UserProfile gives.
    return profile ? profile->shownName() : UserProfile().shownName();
}

void HomeShell::refreshUser()
{
    const QString name = userName();
    m_rail->setUserName(name);
    if (m_menuSheet) {
        const std::optional<UserProfile> &profile = m_services.auth.profile();
        std::optional<QString> phone;
        // An empty phone number counts as none, so the sheet receives no value instead of a blank
        // one.
        if (profile && profile->phone && !profile->phone->isEmpty())
            phone = *profile->phone;
        m_menuSheet->setUser(name, phone);
    }
}

void HomeShell::rebuild()
{
    // The page has to exist before the stack switches to it, or the empty box would be shown.
    ensurePage(m_section);
    m_stack->setCurrentIndex(m_section);

    const InboxCountsValue counts = m_services.inbox.value();
    const bool proxyOn = m_services.proxy.connected();
    m_rail->setSelectedSection(m_section);
    m_rail->setBadges(counts.gifts, counts.invites, m_unread, proxyOn);
    m_bottomBar->setSelectedSection(m_section);
    const PanelSection section = panelSectionAt(m_section);
    // The mark on the app bar stands for unread announcements, gifts or invites: with 0 unread, 0
    // gifts and 2 invites it is on. The proxy state does not count towards it.
    if (isMainSection(section))
        m_appBar->showMain(sectionLabel(section), m_unread > 0 || counts.gifts > 0 || counts.invites > 0);
    else
        m_appBar->showSecondary(sectionLabel(section));
    if (m_menuSheet)
        m_menuSheet->setBadges(counts.gifts, counts.invites, m_unread, proxyOn);

    // The panel beneath a shown workspace takes no input.
    m_panel->setEnabled(!(m_services.workspace.shown() && m_services.workspace.hasSession()));
    // Also publishes the title bar's actions, which is how a new unread number or proxy state gets
    // there.
    relayout();
    refreshUser();
}

void HomeShell::relayout()
{
    // The workspace layer is the last widget buildInterface() makes, so once it is set the others
    // used below exist too. A resize or parent change that comes earlier is ignored.
    if (!m_workspaceLayer)
        return;
    m_kind = screenKindOf(this);
    const bool phone = m_kind == ScreenKind::phone;
    const QRect area = rect();
    m_panel->setGeometry(area);
    m_workspaceLayer->setGeometry(area);
    m_workspaceLayer->raise();

    m_rail->setVisible(!phone);
    m_appBar->setVisible(phone);
    m_bottomBar->setVisible(phone);
    if (phone) {
        const int top = m_appBar->height();
        m_appBar->setGeometry(0, 0, area.width(), top);
        // The pages run on under the floating bar.
        m_stack->setGeometry(0, top, area.width(), std::max(0, area.height() - top));
        m_bottomBar->setGeometry(BottomBar::geometryIn(area.size()));
        m_bottomBar->raise();
    } else {
        const bool compact = m_kind == ScreenKind::tablet;
        m_rail->setCompact(compact);
        const int railWidth = compact ? SideRail::kCompactWidth : SideRail::kFullWidth;
        // Clamped because a window narrower than the rail would give a negative width. As an
        // example, with a width of 1000 and a rail of 240 the pages get 760; right to left the
        // rail then starts at 760 and the pages at 0, otherwise the rail starts at 0 and the pages
        // at 240.
        const int pagesWidth = std::max(0, area.width() - railWidth);
        // The rail stands at the reading start; the pages keep clear of the title bar.
        const int railX = isRightToLeft() ? area.width() - railWidth : 0;
        const int pagesX = isRightToLeft() ? 0 : railWidth;
        // Only the pages start below the title bar; the rail runs the full height.
        const int top = WindowLayers::kTitleBarHeight;
        m_rail->setGeometry(railX, 0, railWidth, area.height());
        m_stack->setGeometry(pagesX, top, pagesWidth, std::max(0, area.height() - top));
    }
    publishTitleBarActions();
}

void HomeShell::publishTitleBarActions()
{
    // The layout of this build decides, whatever the window does later.
    const bool phone = m_kind == ScreenKind::phone;
    QPointer<HomeShell> self(this);
    TitleBarActions actions;
    // The number and the proxy state are copies taken now, so a later change shows only after the
    // actions are published again.
    actions.unreadCount = m_unread;
    actions.proxyOn = m_services.proxy.connected();
    // returnToPanel() comes first so the page does not open beneath a route or the workspace. Its
    // false result means the shell is gone, and then nothing more may be done through it.
    actions.openAnnouncements = [self, phone] {
        if (!self || !self->returnToPanel())
            return;
        if (phone)
            self->openAnnouncementsPage();
        else
            self->selectSection(indexOf(PanelSection::announcements));
    };
    actions.openProxy = [self, phone] {
        if (!self || !self->returnToPanel())
            return;
        // A phone gets a new proxy page as a route; the wider layouts switch to the section in the
        // stack.
        if (phone)
            self->pushPage(self->buildSectionPage(indexOf(PanelSection::proxy)));
        else
            self->selectSection(indexOf(PanelSection::proxy));
    };
    actions.backToPanel = [self] {
        if (self)
            self->returnToPanel();
    };
    actions.showWorkspace = [self] {
        if (!self)
            return;
        self->popToFirstRoute();
        self->m_services.workspace.showWorkspace();
    };
    m_services.chrome.publishTitleBarActions(std::move(actions));
}

} // namespace tarovel
