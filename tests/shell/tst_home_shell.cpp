/*
 * Drives the home shell widget against a scripted test server and a fake proxy, and checks its
 * layouts, section pages, badges, sign-out, title bar actions, keyboard behaviour and appearance.
 * Tests build a ShellRig, script the answers they need, wait until signedIn() holds and only then
 * call open(), so the shell starts with a loaded profile. From there they act through the shell's
 * methods or through real key and mouse events, and read the result from the widgets, the window's
 * route count or the server's request counts. What arrives over the network is waited for with
 * QTRY or await; what must happen within the same call is compared directly. Sections are
 * addressed by index, through indexOf() or as bare numbers from 0 to 11.
 */
#include "client/app/panel_pages.h"
#include "client/core/auth_controller.h"
#include "client/core/inbox_counts.h"
#include "client/core/refresh_tick.h"
#include "client/core/session_hooks.h"
#include "client/org/org_panel_page.h"
#include "client/shell/bottom_bar.h"
#include "client/shell/bottom_bar_item.h"
#include "client/shell/home_shell.h"
#include "client/shell/menu_tile.h"
#include "client/shell/rail_item.h"
#include "client/shell/shell_app_bar.h"
#include "client/shell/shell_menu_sheet.h"
#include "client/shell/side_rail.h"
#include "client/shell/support_screen.h"
#include "client/shell/title_bar.h"
#include "client/shell/update_checker.h"
#include "client/shell/window_chrome.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/ui/app_theme.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/offer_card.h"
#include "client/ui/page_body.h"
#include "client/ui/section_page.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/shown_text.h"
#include "client/ui/theme_controller.h"
#include "client/ui/window_layers.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/workspace_host.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/no_vpn.h"
#include "tests/support/fake_shell_proxy.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/ui_test_setup.h"
#include "tests/ui/focus_walk.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::FakeShellProxy;
using testsupport::ScriptedAnswer;

// QTest stores column values by their meta type, and ScreenKind is used as a column by the layout
// test. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(ScreenKind)

namespace {

// The name and phone are compared literally by the rail and menu sheet tests, the name as first
// name, space, last name. A change here has to be made there as well.
const QByteArray kProfile =
    R"({"firstName":"سارا","lastName":"محمدی","phone":"+98 912 123 4567","profileComplete":true})";

// A slot of the page stack holds either a ShellSectionScope around the page or the page itself, as
// the invoices and wallet sections show. This returns the page in both cases; a null slot comes
// back as null, because qobject_cast of null is null.
QWidget *pageInside(QWidget *slot)
{
    auto *scope = qobject_cast<ShellSectionScope *>(slot);
    return scope ? scope->child() : slot;
}

// Takes the first page in the widget tree that is really on screen. isVisible() is true only while
// the ancestors are shown too, so pages kept in the stack behind the current one are passed over.
// Returns null when there is none, which callers wait out with QTRY_VERIFY before using the
// pointer.
PageBody *visiblePage(const QWidget *window)
{
    const QList<PageBody *> pages = window->findChildren<PageBody *>();
    const auto shown = std::find_if(pages.cbegin(), pages.cend(), [](const PageBody *p) { return p->isVisible(); });
    return shown != pages.cend() ? *shown : nullptr;
}

// The announcements page's answer with this many plain announcements.
QByteArray announcementsAnswer(int count)
{
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        // The comma goes before each item except the first, so the array stays valid JSON for
        // every count, with 0 giving an empty list.
        if (i)
            items += ',';
        // A single arg() call fills both places marked %1, so item 3 gets the id "a3" and the same
        // number in its title.
        items += QString::fromUtf8(R"({"id":"a%1","title":"اطلاعیهٔ %1","body":"متن اطلاعیه","unread":false})")
                     .arg(i)
                     .toUtf8();
    }
    return R"({"unread":0,"items":[)" + items + "]}";
}

// Presses Tab from wherever the focus is until it reaches a widget that passes, at most limit times.
QWidget *tabTo(QWidget *window, const std::function<bool(QWidget *)> &wanted, int limit = 40)
{
    // The focus is read afresh for each press, because the key has to go to the widget that holds
    // it now; with no focus it goes to the window. The check comes after the press, so a widget
    // that has the focus at the start counts only if Tab leads back to it. Null means the limit
    // was used up.
    for (int i = 0; i < limit; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        if (QWidget *now = QApplication::focusWidget(); now && wanted(now))
            return now;
    }
    return nullptr;
}

// A signed-in session against the test panel, the app-wide controllers of
// the test's own, and a window with its route stack whose first page is the shell.
struct ShellRig
{
    // Members are destroyed in reverse order: the window, and with it the shell, goes before the
    // controllers, and the controllers go before the fixture whose api and settings they were
    // given. Keep a new member below the ones it is built from.
    ClientFixture f{QStringLiteral("t1")};
    SessionHooks hooks;
    std::unique_ptr<AuthController> auth;
    FakeShellProxy proxy;
    WorkspaceController workspace;
    WindowChrome chrome;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<UpdateChecker> updates;
    InboxCounts inbox;
    RefreshTick tick;
    // Counts how often the shell asks for the inbox counts. It rises when the callback is called,
    // not when the answer arrives, so tests can compare it without waiting.
    int inboxReads = 0;
    // The shell's clock. services() hands out a closure that reads this member at each call, so
    // assigning to it moves the shell's time at once and without any real waiting.
    QDateTime now{QDate(2024, 5, 1), QTime(10, 0)};
    // Filled by the constructor with the account pages. A test that wants its own page for a
    // section calls set() on it before open(), since open() is what passes the pages on.
    SectionPages pages;
    // Read by services(), so it only has an effect when set before open().
    bool withWorkspaceHost = false;
    std::unique_ptr<WindowLayers> window;
    // Becomes null when the shell is deleted, which some tests do by hand while the rig lives on.
    QPointer<HomeShell> shell;

    ShellRig()
    {
        // These answers are in place before the controllers below are made, because making the
        // AuthController can already send requests. They are the quiet defaults: no gifts, no
        // invitations, nothing unread. A test replaces one by calling on() again for the same
        // method and path.
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        f.server.on("GET", "/profile", ScriptedAnswer::json(200, kProfile));
        f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":0,"items":[]})"));
        f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":0})"));
        f.server.on("GET", "/version", ScriptedAnswer::json(404, "{}"));
        f.server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
        auth = std::make_unique<AuthController>(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        registerAccountPages(pages, *auth, *f.api);
        theme = std::make_unique<ThemeController>(*f.settings);
        updates = std::make_unique<UpdateChecker>(*f.api);
        // Asked once per process and outliving every shell: settled here, so
        // no answer is still on its way when the rig goes.
        testsupport::await(updates->newerVersion());
    }

    // Being authenticated is not enough: the profile comes with a separate read, and the shell
    // shows the name and phone from it. Tests therefore wait for both before they open the shell.
    bool signedIn() const { return auth->status() == AuthStatus::authenticated && auth->profile().has_value(); }

    // Bundles the rig's own objects, so a test can change the proxy, the inbox or the clock and
    // watch the shell react. The closures capture the rig itself, which must therefore stay where
    // it is and outlive the shell.
    HomeShell::Services services()
    {
        HomeShell::Services s{
            .auth = *auth,
            .api = *f.api,
            .proxy = proxy,
            .workspace = workspace,
            .chrome = chrome,
            .theme = *theme,
            .updates = *updates,
            .inbox = inbox,
            .tick = tick,
            .refreshInboxCounts =
                [this] {
                    ++inboxReads;
                    return refreshInboxCounts(*f.api, inbox);
                },
            .workspaceHost = {},
            .pages = pages,
            .now = [this] { return now; },
        };
        // Without the flag the factory stays an empty function. With it the shell gets a real
        // WorkspaceHost working on the same workspace controller that the test drives.
        if (withWorkspaceHost)
            s.workspaceHost = [this](QWidget *parent) -> QWidget * { return new WorkspaceHost(workspace, {}, parent); };
        return s;
    }

    // The window gets its size before the shell is made, so the first layout is already the one
    // for the wanted width. The shell is the first route, which is why a route count of 1 in the
    // tests means that nothing lies over it.
    HomeShell *open(int width, int height = 800)
    {
        window = std::make_unique<WindowLayers>();
        window->resize(width, height);
        shell = new HomeShell(services());
        window->pushPage(shell);
        window->show();
        return shell;
    }

    // Running the pending events lets the new layout be applied, so that the caller can read
    // geometry and visibility right after the call.
    void resize(int width, int height = 800)
    {
        window->resize(width, height);
        QCoreApplication::processEvents();
    }

    // Empty while no actions are published, as after the end of the shell. Tests that dereference
    // it rely on an open shell.
    std::optional<TitleBarActions> actions() const { return chrome.titleBarActions(); }
    QWidget *topRoute() const { return window->currentRoute(); }
    int logoutCount() const { return f.server.requestCount("POST", QStringLiteral("/auth/logout")); }
};

} // namespace

// Each private slot is a test that QTest runs by itself, and a slot ending in _data supplies the
// rows for the slot of the same name. Every test makes its own ShellRig, so none depends on what
// another left behind or on their order.
class TestHomeShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and after each data row. The theme and the palette belong to the whole
    // application, so without this the dark rows of screens() would colour whatever runs next.
    void cleanup()
    {
        testsupport::resetTheme();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The rows stand on both sides of the two borders: 679 and 680 between phone and tablet, 1039
    // and 1040 between tablet and desktop. An off-by-one in either comparison fails a row.
    void layoutFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<ScreenKind>("kind");
        QTest::addColumn<int>("railWidth"); // 0: no rail
        QTest::newRow("679 phone") << 679 << ScreenKind::phone << 0;
        QTest::newRow("680 tablet") << 680 << ScreenKind::tablet << SideRail::kCompactWidth;
        QTest::newRow("1039 tablet") << 1039 << ScreenKind::tablet << SideRail::kCompactWidth;
        QTest::newRow("1040 desktop") << 1040 << ScreenKind::desktop << SideRail::kFullWidth;
    }

    void layoutFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(ScreenKind, kind);
        QFETCH(int, railWidth);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        // Opened wide, then resized: the same stack and pages move into the new layout.
        HomeShell *shell = rig.open(width >= 1040 ? 700 : 1280);
        // Each row starts in another layout than the one it ends in: 1040 is opened at 700 as a
        // tablet, the others at 1280 as a desktop. The stack and the first page are remembered
        // here and compared by address after the resize, so a layout that rebuilt them would fail.
        // The QPointer turns null if the page was destroyed.
        QStackedWidget *stack = shell->pageStack();
        QPointer<QWidget> first = shell->stackedPage(0);
        QVERIFY(first);
        rig.resize(width);

        QCOMPARE(toString(shell->layoutKind()), toString(kind));
        const bool phone = kind == ScreenKind::phone;
        QCOMPARE(shell->sideRail()->isVisible(), !phone);
        QCOMPARE(shell->appBar()->isVisible(), phone);
        QCOMPARE(shell->bottomBar()->isVisible(), phone);
        QCOMPARE(shell->pageStack(), stack);
        QCOMPARE(shell->stackedPage(0), first.data());
        QVERIFY(first->isVisible());
        if (phone) {
            // QRect::bottom() and right() name the last row and column inside the rectangle, hence
            // the extra 1. In a shell 800 high, a bar whose last row is 789 leaves 800 - 789 - 1 =
            // 10 rows below it.
            const QRect bar = shell->bottomBar()->geometry();
            QCOMPARE(bar.left(), BottomBar::kSideMargin);
            QCOMPARE(shell->height() - bar.bottom() - 1, BottomBar::kBottomMargin);
            // The pages run on under the floating bar.
            QCOMPARE(stack->geometry().bottom(), shell->height() - 1);
        } else {
            QCOMPARE(shell->sideRail()->width(), railWidth);
            QCOMPARE(shell->sideRail()->isCompact(), kind == ScreenKind::tablet);
            // Right to left: the rail stands at the right edge, the pages beside it.
            QCOMPARE(shell->sideRail()->geometry().right(), shell->width() - 1);
            QCOMPARE(stack->width(), shell->width() - railWidth);
        }
    }

    void aPageIsBuiltOnItsFirstVisitAndKeepsItsState()
    {
        ShellRig rig;
        int invoicesBuilt = 0;
        // A builder that counts its calls takes the place of the section's page. The line edit it
        // returns carries text, so the test can tell a page that was kept from one that was built
        // again.
        rig.pages.set(PanelSection::invoices, [&](const SectionPageArgs &, QWidget *parent) -> QWidget * {
            ++invoicesBuilt;
            auto *field = new QLineEdit(parent);
            field->setObjectName(QStringLiteral("invoicesField"));
            return field;
        });
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // Starts at 1 because section 0 is the one shown at the start and so is built already. The
        // other sections must have neither a visit nor a widget yet.
        for (int i = 1; i < kPanelSectionCount; ++i) {
            QVERIFY(!shell->isVisited(i));
            QVERIFY(!shell->stackedPage(i));
        }

        shell->selectSection(indexOf(PanelSection::invoices));
        QCOMPARE(invoicesBuilt, 1);
        // The bare numbers are section indexes: 6 is invoices and 2 is wallet.
        QWidget *slot = shell->stackedPage(6);
        QVERIFY(qobject_cast<ShellSectionScope *>(slot));
        auto *field = qobject_cast<QLineEdit *>(pageInside(slot));
        QVERIFY(field);
        QCOMPARE(shell->pageStack()->currentWidget(), slot);
        field->setText(QStringLiteral("typed"));

        shell->selectSection(indexOf(PanelSection::wallet));
        QVERIFY(shell->stackedPage(2));
        // The wallet page sits in the stack directly, while the invoices page is wrapped in a
        // ShellSectionScope. pageInside() exists for this difference.
        QVERIFY(!qobject_cast<ShellSectionScope *>(shell->stackedPage(2)));
        shell->selectSection(indexOf(PanelSection::invoices));

        QCOMPARE(shell->stackedPage(6), slot);
        QCOMPARE(field->text(), QStringLiteral("typed"));
        QCOMPARE(invoicesBuilt, 1);
        // Every index except 0, 2 and 6, the three sections that were shown. Moving between
        // sections must not build the ones that were passed over.
        for (int never : {1, 3, 4, 5, 7, 8, 9, 10, 11})
            QVERIFY(!shell->stackedPage(never));
        // A page built for a route of its own is a new one.
        QWidget *other = shell->buildSectionPage(indexOf(PanelSection::invoices));
        // buildSectionPage() goes past the stack: the counter rises to 2 while the stacked page
        // stays as it was. The page has no parent here, so the test has to delete it.
        QVERIFY(other != field);
        QCOMPARE(invoicesBuilt, 2);
        delete other;
    }

    void theAccountSectionReReadsTheProfileOnEverySelection()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // Signing in has read the profile already, so the later counts are measured from this
        // number and not from zero.
        const int before = rig.f.server.requestCount(QStringLiteral("/profile"));

        QTest::mouseClick(shell->sideRail()->item(3), Qt::LeftButton);
        QCOMPARE(shell->section(), 3);
        QTRY_COMPARE(rig.f.server.requestCount(QStringLiteral("/profile")), before + 1);
        QPointer<QWidget> account = shell->stackedPage(3);
        QVERIFY(account);

        // The second click lands on the section that is already current. It must send another
        // read, yet keep the section and the very same page widget; a shell that ignored clicks on
        // the current entry would fail here.
        QTest::mouseClick(shell->sideRail()->item(3), Qt::LeftButton);
        QTRY_COMPARE(rig.f.server.requestCount(QStringLiteral("/profile")), before + 2);
        QCOMPARE(shell->section(), 3);
        QCOMPARE(shell->stackedPage(3), account.data());

        // The phone's bar too: a tap on the current section still selects it.
        rig.resize(420);
        QTest::mouseClick(shell->bottomBar()->item(3), Qt::LeftButton);
        QTRY_COMPARE(rig.f.server.requestCount(QStringLiteral("/profile")), before + 3);
        QCOMPARE(shell->stackedPage(3), account.data());
        QTest::mouseClick(shell->bottomBar()->item(1), Qt::LeftButton);
        QCOMPARE(shell->section(), 1);
        QVERIFY(shell->bottomBar()->item(1)->isSelected());
        QVERIFY(!shell->bottomBar()->item(3)->isSelected());
    }

    void narrowingOnASecondarySectionShowsItsTitleAndABackButton()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        shell->selectSection(indexOf(PanelSection::payments));
        // Payments is not among the four sections of the bottom bar. After narrowing, the app bar
        // is the place that names it and offers the way back, without any route being pushed.
        rig.resize(420);

        ShellAppBar *bar = shell->appBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->title(), QStringLiteral("پرداخت\u200cها"));
        QVERIFY(bar->showsBack());
        QCOMPARE(bar->leading()->accessibleName(), QStringLiteral("بازگشت"));
        // Inside the shell the page leaves the heading to the shell's bar.
        auto *page = qobject_cast<SectionPage *>(pageInside(shell->stackedPage(7)));
        QVERIFY(page);
        QVERIFY(!page->hasAppBar());
        QCOMPARE(shell->pageStack()->currentWidget(), shell->stackedPage(7));

        // Back means the first section here, not an earlier one. The same button then turns into
        // the menu button, which the accessible name shows.
        QTest::mouseClick(bar->leading(), Qt::LeftButton);
        QCOMPARE(shell->section(), 0);
        QCOMPARE(bar->title(), QStringLiteral("اشتراک من"));
        QVERIFY(!bar->showsBack());
        QCOMPARE(bar->leading()->accessibleName(), QStringLiteral("منو"));
    }

    void badgesShowTheWaitingInvitations()
    {
        ShellRig rig;
        rig.f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":2})"));
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        QTRY_COMPARE(rig.inbox.value(), (InboxCountsValue{0, 2}));

        SideRail *rail = shell->sideRail();
        // Badge numbers are written in Persian digits, so a count of 2 is expected as "۲". A count
        // of zero gives no badge at all instead of a written zero. Items 4, 5 and 8 are gifts,
        // organisation and announcements.
        QCOMPARE(rail->item(5)->badgeText(), std::optional(QStringLiteral("۲")));
        QCOMPARE(rail->item(4)->badgeText(), std::nullopt);
        QCOMPARE(rail->item(8)->badgeText(), std::nullopt);

        rig.resize(900);
        // The compact rail shows a dot for a waiting count where the full rail writes the number.
        QVERIFY(rail->item(5)->showsBadgeDot());
        QVERIFY(!rail->item(4)->showsBadgeDot());

        rig.resize(420);
        // On a phone the organisation section is reached through the menu, so its waiting count
        // shows as a dot on the menu button, and as a number on the tile once the sheet is open.
        QVERIFY(shell->appBar()->showsMenuDot());
        shell->openMenuSheet();
        QTRY_VERIFY(shell->menuSheet());
        ShellMenuSheet *sheet = shell->menuSheet();
        QCOMPARE(sheet->tile(5)->badgeText(), std::optional(QStringLiteral("۲")));
        QCOMPARE(sheet->tile(4)->badgeText(), std::nullopt);
        QCOMPARE(sheet->tile(8)->badgeText(), std::nullopt);

        // Nothing waiting: no dot.
        rig.inbox.setValue({0, 0});
        QVERIFY(!shell->appBar()->showsMenuDot());
        // The sheet has stayed open while the counts changed, so this also checks that its tiles
        // follow the inbox live and do not keep what they showed when it opened.
        QCOMPARE(sheet->tile(5)->badgeText(), std::nullopt);
    }

    // The organisation section is the real page: accepting there clears the badge.
    void answeringAnInvitationClearsItsBadge()
    {
        ShellRig rig;
        // The page gets the same inbox object that the shell reads its badges from. That shared
        // object is how an answer given on the page reaches the rail.
        rig.pages.set(PanelSection::organisation, [&rig](const SectionPageArgs &, QWidget *parent) -> QWidget * {
            return new OrgPanelPage(*rig.f.api, rig.tick, rig.inbox, {}, appLifecycle(), systemTimers(), parent);
        });
        const QByteArray invited = R"({"enabled":true,"invites":[{"id":"i1","orgName":"هلدینگ سپهر"}]})";
        const QByteArray member = R"({"enabled":true,"memberships":[{"id":"i1","orgName":"هلدینگ سپهر"}]})";
        rig.f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":1})"));
        rig.f.server.on("GET", "/org", ScriptedAnswer::json(200, invited));
        QByteArray posted;
        // Plays the server's change of state. The later answers for /inbox and /org are switched
        // before the POST is answered, so a read that the page or the shell sends after that
        // answer cannot still see the old invitation.
        rig.f.server.onHandler("POST", "/org", [&rig, &posted, member](const testsupport::RecordedRequest &request) {
            posted = request.body;
            rig.f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":0})"));
            rig.f.server.on("GET", "/org", ScriptedAnswer::json(200, member));
            return ScriptedAnswer::json(200, R"({"view":)" + member + "}");
        });
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        QTRY_COMPARE(rig.inbox.value(), (InboxCountsValue{0, 1}));
        SideRail *rail = shell->sideRail();
        QCOMPARE(rail->item(5)->badgeText(), std::optional(QStringLiteral("۱")));

        shell->goSection(5);
        OrgPanelPage *page = nullptr;
        // The lookup is repeated on each try, because the page may not exist yet or may still be
        // loading. Only when the condition holds is the pointer known to be set.
        QTRY_VERIFY((page = shell->findChild<OrgPanelPage *>()) && !page->isLoading());
        QCOMPARE(page->inviteCards().size(), 1);
        page->inviteCards().first()->content().primaryAction();
        QTRY_COMPARE(rig.f.server.requestCount("POST", QStringLiteral("/org")), 1);
        // Compared byte for byte, so the order of the keys counts as well as their values. The id
        // is the one from the scripted invitation.
        QCOMPARE(posted, QByteArray(R"({"action":"respond","memberId":"i1","accept":true})"));
        QTRY_COMPARE(rig.inbox.value(), (InboxCountsValue{0, 0}));
        QCOMPARE(rail->item(5)->badgeText(), std::nullopt);
        QTRY_COMPARE(page->membershipCards().size(), 1);
        QVERIFY(page->inviteCards().isEmpty());
    }

    void unreadAnnouncementsReachTheBadgesAndTheTitleBar()
    {
        ShellRig rig;
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":3,"items":[]})"));
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // The shell reads the announcements itself once it is open, and the answer arrives later,
        // hence the wait. The checks after it need none, as the badges and the published actions
        // change together with the count.
        QTRY_COMPARE(shell->unreadAnnouncements(), 3);
        QCOMPARE(shell->sideRail()->item(8)->badgeText(), std::optional(QStringLiteral("۳")));
        QVERIFY(rig.actions());
        QCOMPARE(rig.actions()->unreadCount, 3);
        QCOMPARE(rig.actions()->proxyOn, false);

        // A failing read keeps the count it had.
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(500, "{}"));
        const int reads = rig.f.server.requestCount(QStringLiteral("/announcements"));
        // Waits for the whole refresh, so the failed answer has been dealt with before the count
        // is looked at. The request count one higher shows that a read really went out and that 3
        // is not just the value from a refresh that never ran.
        testsupport::await(shell->refreshBadges());
        QCOMPARE(rig.f.server.requestCount(QStringLiteral("/announcements")), reads + 1);
        QCOMPARE(shell->unreadAnnouncements(), 3);
    }

    void theProxyBadgeShowsInTheFullRailOnly_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<std::optional<QString>>("badge");
        // At 1280 the rail has room for the long label and the word for "on". At 900 it is
        // compact: the short label, no badge text and, as the test checks, no dot either.
        QTest::newRow("full") << 1280 << QStringLiteral("اتصال با پروکسی") << std::optional(QStringLiteral("روشن"));
        QTest::newRow("compact") << 900 << QStringLiteral("پروکسی") << std::optional<QString>();
    }

    void theProxyBadgeShowsInTheFullRailOnly()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(std::optional<QString>, badge);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(width);
        RailItem *proxy = shell->sideRail()->item(10);
        QCOMPARE(proxy->icon(), Icon::vpnKeyOff);
        QCOMPARE(proxy->badgeText(), std::nullopt);

        // The fake reports the change within this call, so the rail entry and the title bar
        // actions are compared straight away, without waiting.
        rig.proxy.setConnected(true);
        QCOMPARE(proxy->label(), label);
        QCOMPARE(proxy->badgeText(), badge);
        QVERIFY(!proxy->showsBadgeDot());
        QCOMPARE(proxy->icon(), Icon::vpnKey);
        QCOMPARE(rig.actions()->proxyOn, true);
    }

    void aResumeReadsTheCountsAtMostOnceIn20Seconds()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // Taken after open(), so that reads made while starting up do not count towards the
        // resumes below.
        const int atStart = rig.inboxReads;
        QCOMPARE(rig.proxy.callCount(QStringLiteral("restoreSaved")), 1);

        shell->onAppStateChanged(Qt::ApplicationInactive);
        QCOMPARE(rig.proxy.callCount(QStringLiteral("checkHealth")), 0);

        // The first resume after start always reads them.
        shell->onAppStateChanged(Qt::ApplicationActive);
        QCOMPARE(rig.proxy.callCount(QStringLiteral("checkHealth")), 1);
        QCOMPARE(rig.inboxReads, atStart + 1);
        QCOMPARE(shell->lastResumeRefresh(), rig.now);

        // The moment of the last counted read, from which the steps below are measured. At 10 and
        // at exactly 20 seconds nothing is read, at 21 seconds the counts are read again: more
        // than 20 seconds must have passed. The proxy's health check has no such limit and runs on
        // each of the four resumes.
        const QDateTime counted = rig.now;
        rig.now = counted.addSecs(10);
        shell->onAppStateChanged(Qt::ApplicationActive);
        QCOMPARE(rig.proxy.callCount(QStringLiteral("checkHealth")), 2);
        QCOMPARE(rig.inboxReads, atStart + 1);

        rig.now = counted.addSecs(20);
        shell->onAppStateChanged(Qt::ApplicationActive);
        QCOMPARE(rig.inboxReads, atStart + 1);

        rig.now = counted.addSecs(21);
        shell->onAppStateChanged(Qt::ApplicationActive);
        QCOMPARE(rig.proxy.callCount(QStringLiteral("checkHealth")), 4);
        QCOMPARE(rig.inboxReads, atStart + 2);

        // Money moved elsewhere: the counts are read again.
        rig.tick.bump();
        // No time has passed since the last resume, so this read shows that the 20 second limit
        // holds for resumes only and not for a bump of the tick.
        QCOMPARE(rig.inboxReads, atStart + 3);
    }

    void signOutSwitchesTheProxyOffFirst()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // Keeps the proxy's disconnect pending until it is released, which leaves the sign-out
        // halfway for as long as the test needs to look at it.
        rig.proxy.holdDisconnect();

        QTest::mouseClick(shell->sideRail()->signOutItem(), Qt::LeftButton);
        // A second tap while the first one runs changes nothing.
        QTest::mouseClick(shell->sideRail()->signOutItem(), Qt::LeftButton);
        // The filter keeps every recorded call that contains the word, so the list having one
        // entry proves that two clicks led to a single switch-off.
        QCOMPARE(rig.proxy.calls().filter(QStringLiteral("disconnect")), QStringList{QStringLiteral("disconnect(reset)")});
        // Gives a logout that was sent too early the time to reach the server and be counted.
        // Without the wait the zero below would prove little.
        QTest::qWait(50);
        QCOMPARE(rig.logoutCount(), 0);
        QCOMPARE(rig.auth->status(), AuthStatus::authenticated);

        rig.proxy.releaseDisconnect();
        QTRY_COMPARE(rig.auth->status(), AuthStatus::unauthenticated);
        QCOMPARE(rig.logoutCount(), 1);
    }

    // The workspace is gone before the proxy switches off, so the switch-off
    // is never taken for a route change the user must hear of.
    void signOutEndsTheWorkspaceBeforeTheProxy()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        rig.open(1280);
        Subscription subscription;
        subscription.id = QStringLiteral("s1");
        Workspace workspace;
        workspace.url = QStringLiteral("https://chat.tarovel.example/");
        workspace.cookieDomain = QStringLiteral(".tarovel.example");
        workspace.choiceCookie = QStringLiteral("mg_ws_a");
        // A real session has to be open first; otherwise the check that sign-out ended it would
        // pass without testing anything.
        QVERIFY(rig.workspace.openService(subscription, workspace));
        rig.proxy.holdDisconnect();
        rig.shell->signOutFromShell();
        // The held disconnect stops the sign-out exactly at the proxy step. That the session is
        // already gone at this point proves the order of the two.
        QCOMPARE(rig.proxy.heldDisconnects(), 1);
        QVERIFY(!rig.workspace.hasSession());
        QVERIFY(!rig.workspace.shown());
        rig.proxy.releaseDisconnect();
        QTRY_COMPARE(rig.auth->status(), AuthStatus::unauthenticated);
    }

    void signOutIsSkippedWhenTheShellEndsDuringTheSwitchOff()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        rig.proxy.holdDisconnect();
        shell->signOutFromShell();
        QCOMPARE(rig.proxy.heldDisconnects(), 1);

        // The shell goes while its sign-out still waits for the proxy. What was to follow, the
        // logout request, belongs to the shell and must not run after it.
        delete shell;
        rig.proxy.releaseDisconnect();
        // The pending switch-off has to finish for real before the quiet time starts. Only then
        // does the absence of a logout show that the rest was dropped and not merely late.
        QTRY_COMPARE(rig.proxy.heldDisconnects(), 0);
        QTest::qWait(100);
        QCOMPARE(rig.logoutCount(), 0);
        QCOMPARE(rig.auth->status(), AuthStatus::authenticated);
    }

    void signOutGoesOnWhenTheProxyWillNotSwitchOff()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        // The switch-off now ends in a failure. The user must still be signed out, with one try at
        // the disconnect and one logout request, and this time the sign-out starts from the
        // phone's menu sheet.
        rig.proxy.setDisconnectFails(true);
        shell->openMenuSheet();
        QTRY_VERIFY(shell->menuSheet());
        QTest::mouseClick(shell->menuSheet()->signOutTile(), Qt::LeftButton);
        QTRY_COMPARE(rig.auth->status(), AuthStatus::unauthenticated);
        QCOMPARE(rig.proxy.callCount(QStringLiteral("disconnect(reset)")), 1);
        QCOMPARE(rig.logoutCount(), 1);
    }

    void aWorkspaceLinkToTheChatBackupsOnAPhone()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        // Two more routes are laid over the shell, so there are three when the link is followed.
        rig.window->pushPage(new QWidget);
        rig.window->pushPage(new QWidget);
        rig.workspace.beginSession({QStringLiteral("s1")});
        QVERIFY(rig.workspace.shown());

        rig.workspace.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QVERIFY(!rig.workspace.shown());
        // The link takes the two routes away and then opens the backup page as a route of its own:
        // from 3 down to 1 and up to 2. On a phone the section inside the shell stays where it
        // was.
        QTRY_COMPARE(rig.window->routeCount(), 2);
        auto *page = qobject_cast<SectionPage *>(rig.topRoute());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("پشتیبان چت"));
        QVERIFY(page->hasAppBar());
        QCOMPARE(shell->section(), 0);
    }

    void aWorkspaceLinkToTheChatBackupsOnADesktop()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // No session was begun in this test: the section opener works without one. On a wide
        // window it selects the section inside the shell and pushes no route.
        rig.workspace.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QCOMPARE(shell->section(), indexOf(PanelSection::chatBackup));
        QCOMPARE(rig.window->routeCount(), 1);
        // Shown inside the shell, the page leaves the heading to the rail.
        auto *page = qobject_cast<SectionPage *>(pageInside(shell->stackedPage(9)));
        QVERIFY(page);
        QVERIFY(!page->hasAppBar());
    }

    // The shell registers itself as the workspace's section opener. The second row has another
    // owner take that place first, in which case the end of the shell must leave the newer
    // registration alone.
    void theEndOfTheShellLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its own opener") << false;
        QTest::newRow("a newer opener") << true;
    }

    void theEndOfTheShellLeavesNothingBehind()
    {
        QFETCH(bool, replaced);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        QVERIFY(rig.actions());
        QVERIFY(rig.workspace.hasSectionOpener());
        QObject other;
        int otherCalls = 0;
        if (replaced)
            rig.workspace.setSectionOpener(&other, [&](PanelLinkTarget) { ++otherCalls; });
        rig.workspace.beginSession({QStringLiteral("s1")});

        // Deleting the shell must withdraw the title bar actions and end the workspace session,
        // since both live in objects that outlast it.
        delete shell;
        QCOMPARE(rig.actions(), std::nullopt);
        QVERIFY(!rig.workspace.hasSession());
        QVERIFY(!rig.workspace.shown());
        QCOMPARE(rig.workspace.hasSectionOpener(), replaced);
        // With a newer opener the call goes to it once. With none it has to pass without effect,
        // and above all it must not reach the deleted shell.
        rig.workspace.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QCOMPARE(otherCalls, replaced ? 1 : 0);
        // The listeners went with it.
        rig.inbox.setValue({1, 1});
        rig.proxy.setConnected(true);
        rig.tick.bump();
        // The three changes above are the ones the shell listens to. A connection left behind
        // would run into the deleted shell, or publish the actions once more and fill this value
        // again.
        QCOMPARE(rig.actions(), std::nullopt);
    }

    void titleBarActionsOnADesktop()
    {
        ShellRig rig;
        // Must come before open(), because the shell asks for its workspace layer when it is made.
        rig.withWorkspaceHost = true;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        QVERIFY(qobject_cast<WorkspaceHost *>(shell->workspaceLayer()));

        rig.window->pushPage(new QWidget);
        rig.workspace.beginSession({QStringLiteral("s1")});
        // While the workspace covers the panel, the rail is disabled, which also takes its entries
        // out of the Tab chain. It comes back as soon as the workspace is hidden.
        QVERIFY(!shell->sideRail()->isEnabled());
        // One action does four things: it closes the route over the shell, hides the workspace,
        // keeps its session alive and selects the section. The kept session is what lets
        // showWorkspace() bring the same workspace back below.
        rig.actions()->openProxy();
        QCOMPARE(rig.window->routeCount(), 1);
        QVERIFY(!rig.workspace.shown());
        QVERIFY(rig.workspace.hasSession());
        QVERIFY(shell->sideRail()->isEnabled());
        QCOMPARE(shell->section(), indexOf(PanelSection::proxy));

        rig.actions()->showWorkspace();
        QVERIFY(rig.workspace.shown());
        rig.actions()->openAnnouncements();
        QVERIFY(!rig.workspace.shown());
        QCOMPARE(shell->section(), indexOf(PanelSection::announcements));

        // Showing the workspace has to clear pushed routes as well, or they would lie over it:
        // from 2 back to 1. Going back to the panel then finds the section that was selected
        // before.
        rig.window->pushPage(new QWidget);
        rig.actions()->showWorkspace();
        QCOMPARE(rig.window->routeCount(), 1);
        QVERIFY(rig.workspace.shown());
        rig.actions()->backToPanel();
        QVERIFY(!rig.workspace.shown());
        QCOMPARE(shell->section(), indexOf(PanelSection::announcements));
    }

    void titleBarActionsOnAPhone()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        // On a phone the section opens as a route of its own, with its own title, and the shell's
        // section does not change.
        rig.actions()->openProxy();
        QCOMPARE(rig.window->routeCount(), 2);
        auto *proxy = qobject_cast<SectionPage *>(rig.topRoute());
        QVERIFY(proxy);
        QCOMPARE(proxy->title(), QStringLiteral("اتصال با پروکسی"));
        QCOMPARE(shell->section(), 0);

        // The phone test is the layout of the build that published: these
        // actions were published while the window was narrow.
        const TitleBarActions narrow = *rig.actions();
        rig.resize(1280);
        // The old copy still acts as on a phone although the window is wide by now. It replaces
        // the proxy page with the announcements page, so the count stays at 2 and the shell's
        // section at 0.
        narrow.openAnnouncements();
        QCOMPARE(rig.window->routeCount(), 2);
        QVERIFY(rig.topRoute() != proxy);
        QCOMPARE(shell->section(), 0);
        // The actions published since the resize act as on a desktop: the page route is closed and
        // the section is selected inside the shell.
        rig.actions()->openAnnouncements();
        QCOMPARE(rig.window->routeCount(), 1);
        QCOMPARE(shell->section(), indexOf(PanelSection::announcements));
    }

    void theAnnouncementsPageReadsTheBadgesAgainWhenItCloses()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        QTRY_COMPARE(rig.f.server.requestCount(QStringLiteral("/announcements")), 1);
        // Set after the shell's first read has been sent, so the new count belongs to the later
        // ones. Read 1 is the shell's at the start, read 2 is the page's own, and read 3 is the
        // shell's once the page has closed; only that one brings the 2 into the shell's count.
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":2,"items":[]})"));

        shell->openAnnouncementsPage();
        QCOMPARE(rig.window->routeCount(), 2);
        QWidget *page = rig.topRoute();
        // The page's own read comes first; the shell asks again only once it is gone.
        QTRY_COMPARE(rig.f.server.requestCount(QStringLiteral("/announcements")), 2);
        QTest::qWait(50);
        QCOMPARE(shell->unreadAnnouncements(), 0);
        // Closing the route is what triggers the third read. The page pointer must not be used
        // after this.
        rig.window->closeRoute(page);
        QTRY_COMPARE(shell->unreadAnnouncements(), 2);
        QCOMPARE(rig.f.server.requestCount(QStringLiteral("/announcements")), 3);
    }

    void theMenuSheetListsTheSecondarySections()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        QTest::mouseClick(shell->appBar()->leading(), Qt::LeftButton);
        QTRY_VERIFY(shell->menuSheet());
        ShellMenuSheet *sheet = shell->menuSheet();
        QCOMPARE(sheet->nameLabel()->text(), QStringLiteral("سارا محمدی"));
        // Tested with contains() because the label puts invisible direction marks around the
        // number.
        QVERIFY(sheet->phoneLabel()->text().contains(QStringLiteral("+98 912 123 4567")));
        QStringList labels;
        for (MenuTile *tile : sheet->tiles())
            labels << tile->label();
        // The tiles are listed in the order they are shown, in which announcements, section 8,
        // comes before payments, section 7. tile(n) on the other hand looks a tile up by its
        // section index, so the two must not be mixed.
        QCOMPARE(labels, (QStringList{QStringLiteral("هدیه"), QStringLiteral("پنل سازمانی"), QStringLiteral("فاکتورها"),
                                      QStringLiteral("اطلاعیه\u200cها"), QStringLiteral("پرداخت\u200cها"),
                                      QStringLiteral("پشتیبان چت"), QStringLiteral("اتصال با پروکسی"),
                                      QStringLiteral("پشتیبانی")}));
        QCOMPARE(sheet->signOutTile()->label(), QStringLiteral("خروج"));

        // The sheet is already open, so this checks that the proxy tile follows the connection
        // live. Unlike the compact rail, the tile writes the badge out.
        rig.proxy.setConnected(true);
        QCOMPARE(sheet->tile(10)->badgeText(), std::optional(QStringLiteral("روشن")));
        QCOMPARE(sheet->tile(10)->icon(), Icon::vpnKey);
    }

    void aMenuRowClosesTheSheetAndThenOpensItsPage_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("title");
        QTest::newRow("gifts") << 4 << QStringLiteral("هدیه");
        QTest::newRow("invoices, titled by the shell") << 6 << QStringLiteral("فاکتورها");
        QTest::newRow("payments") << 7 << QStringLiteral("پرداخت\u200cها");
        QTest::newRow("proxy") << 10 << QStringLiteral("اتصال با پروکسی");
        QTest::newRow("support, titled by the shell") << 11 << QStringLiteral("پشتیبانی");
    }

    void aMenuRowClosesTheSheetAndThenOpensItsPage()
    {
        QFETCH(int, section);
        QFETCH(QString, title);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(420);
        shell->openMenuSheet();
        QTRY_VERIFY(shell->menuSheet());
        // The sheet lives in the modal layer and pages in the content layer, so each is counted by
        // itself. The modal count falls to 0 before the content count is expected to rise from 1
        // to 2.
        QCOMPARE(rig.window->routeCount(RouteLayer::modal), 1);
        QTest::mouseClick(shell->menuSheet()->tile(section), Qt::LeftButton);
        QTRY_COMPARE(rig.window->routeCount(RouteLayer::modal), 0);
        QTRY_COMPARE(rig.window->routeCount(RouteLayer::content), 2);
        auto *page = qobject_cast<SectionPage *>(rig.topRoute());
        QVERIFY(page);
        QCOMPARE(page->title(), title);
        QVERIFY(page->hasAppBar());
        QCOMPARE(shell->section(), 0);
        // Support is built as a bare screen and wrapped in a SectionPage that gives it a title and
        // an app bar, so the screen itself is the child of the route.
        if (section == indexOf(PanelSection::support))
            QVERIFY(qobject_cast<SupportScreen *>(page->child()));
    }

    void signingOutElsewherePopsTheShellsPages()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        rig.open(420);
        rig.window->pushPage(new QWidget);
        // Signs out through the controller and not through the shell. The shell has to notice the
        // change itself and close the page above it, while its own route stays.
        testsupport::await(rig.auth->signOut());
        QCOMPARE(rig.window->routeCount(), 1);
    }

    // There are twelve sections, 0 to 11, so -1 and 12 lie just outside on either side. 11 is the
    // support section itself and has to give the same page.
    void anIndexOutsideTheSectionsBuildsTheSupportPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("11") << 11;
        QTest::newRow("12") << 12;
    }

    void anIndexOutsideTheSectionsBuildsTheSupportPage()
    {
        QFETCH(int, index);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // The page is built without a parent, so the pointer owns it.
        std::unique_ptr<QWidget> page(shell->buildSectionPage(index));
        QVERIFY(qobject_cast<SupportScreen *>(page.get()));
    }

    // The rail's and the bar's entries answer Return and Enter as well as Space.
    void sectionEntriesAnswerTheKeys_data()
    {
        // At 1280 the wallet entry is looked for in the rail and at 420 in the bottom bar; each
        // place is tried with the same three keys.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("key");
        for (const int width : {1280, 420}) {
            const char *where = width > 680 ? "rail" : "bottom bar";
            QTest::addRow("%s, Return", where) << width << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", where) << width << int(Qt::Key_Enter);
            QTest::addRow("%s, Space", where) << width << int(Qt::Key_Space);
        }
    }

    void sectionEntriesAnswerTheKeys()
    {
        QFETCH(int, width);
        QFETCH(int, key);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(width);
        // Keyboard focus is only given within the active window, so setting it earlier could have
        // no effect.
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        const int wallet = indexOf(PanelSection::wallet);
        // The two entries are different classes, and the conditional needs one common type, hence
        // the casts.
        QWidget *entry = width > 680 ? static_cast<QWidget *>(shell->sideRail()->item(wallet))
                                     : static_cast<QWidget *>(shell->bottomBar()->item(wallet));
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key(key));
        QCOMPARE(shell->section(), wallet);
    }

    void everyTabStopShowsItsRing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("section"); // -1: the phone menu sheet over section 0
        QTest::addColumn<QStringList>("stops");
        QTest::addColumn<int>("announcements"); // how many the announcements page lists

        // The stops are listed in the order Tab reaches them. The rail adds its twelve sections
        // and then sign-out. The strings that start with tarovel:: are class names, so two contact
        // cards appear as the same entry twice.
        QStringList rail;
        for (int i = 0; i < 12; ++i)
            rail << QStringLiteral("railItem%1").arg(i);
        rail << QStringLiteral("railSignOut");
        const QString card = QStringLiteral("tarovel::ContactCard");

        // The rail's scroll area and a page that holds stops (or cannot scroll) are no stops themselves.
        QTest::newRow("desktop, full rail") << 1280 << 800 << 0 << rail << 1;
        // Tall enough for the whole rail: a scroll bar over its edge is another matter.
        QTest::newRow("tablet, compact rail") << 800 << 1000 << 0 << rail << 1;
        QTest::newRow("phone, bottom bar and app bar")
            << 420 << 800 << 0
            << QStringList{"appBarLeading", "bottomBarItem0", "bottomBarItem1", "bottomBarItem2", "bottomBarItem3"} << 1;
        QTest::newRow("phone, menu sheet")
            << 420 << 800 << -1
            << QStringList{"menuTile4", "menuTile5", "menuTile6", "menuTile8", "menuTile7", "menuTile9", "menuTile10",
                           "menuTile11", "menuSignOut"}
            << 1;
        QTest::newRow("account page") << 1280 << 800 << indexOf(PanelSection::account) << rail << 1;
        QTest::newRow("announcements page") << 1280 << 800 << indexOf(PanelSection::announcements) << rail << 1;
        // Nothing to press on it, and more than fits: the page is the stop, or the keyboard could not scroll it.
        const QString page = QStringLiteral("tarovel::PageBody");
        QTest::newRow("long announcements page") << 1280 << 800 << indexOf(PanelSection::announcements)
                                                 << rail + QStringList{page} << 20;
        // The pages come last in the chain, after the bar as before.
        QTest::newRow("phone, long announcements page")
            << 420 << 800 << indexOf(PanelSection::announcements)
            << QStringList{"appBarLeading", "bottomBarItem0", "bottomBarItem1", "bottomBarItem2", "bottomBarItem3", page}
            << 20;
        // The contact without a link or a value is no stop.
        QTest::newRow("support page") << 1280 << 800 << indexOf(PanelSection::support) << rail + QStringList{card, card}
                                      << 1;
    }

    void everyTabStopShowsItsRing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, section);
        QFETCH(QStringList, stops);
        QFETCH(int, announcements);
        ShellRig rig;
        // Three contacts for three cases: one with a link, one with only a value, one with just a
        // label. The first two become stops, which is why the support row expects two cards.
        rig.f.server.on("GET", "/support", ScriptedAnswer::json(200, R"({"contacts":[)"
                                                                     R"({"label":"تلگرام","value":"@tarovel","url":"https://t.me/tarovel"},)"
                                                                     R"({"label":"ایمیل","value":"help@tarovel.example"},)"
                                                                     R"({"label":"حضوری"}]})"));
        // A single announcement fits the page, so the page is no stop; this one is unread. With 20
        // the list is longer than the window and the page has to become a stop.
        if (announcements == 1)
            rig.f.server.on("GET", "/announcements",
                            ScriptedAnswer::json(200, R"({"unread":1,"items":[{"id":"a1","title":"یک","body":"متن","unread":true}]})"));
        else
            rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, announcementsAnswer(announcements)));
        rig.f.server.on("POST", "/announcements/read", ScriptedAnswer::json(200, R"({"marked":1})"));
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(width, height);
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        if (section < 0) {
            shell->openMenuSheet();
            QTRY_VERIFY(shell->menuSheet());
        } else {
            shell->selectSection(section);
        }
        // The pages' lists and the sheet's entrance settle first.
        QTest::qWait(400);

        const QList<focuswalk::TabStop> walked = focuswalk::walkTabChain(rig.window.get());
        // The walk is compared from the first expected stop on, so it does not matter where the
        // focus began. The lists are compared whole: a missing stop or two swapped ones fail the
        // row.
        QCOMPARE(focuswalk::startingAt(walked, stops.first()), stops);
        focuswalk::verifyRings(walked);
    }

    // The phone's app bar button is reached by Tab and answers the press keys:
    // the menu on a main section, back on a secondary one.
    void appBarButtonAnswersTheKeys_data()
    {
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<int>("key");
        for (const bool secondary : {false, true}) {
            const char *what = secondary ? "back" : "menu";
            QTest::addRow("%s, Return", what) << secondary << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", what) << secondary << int(Qt::Key_Enter);
            QTest::addRow("%s, Space", what) << secondary << int(Qt::Key_Space);
        }
    }

    void appBarButtonAnswersTheKeys()
    {
        QFETCH(bool, secondary);
        QFETCH(int, key);
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        // The back button is reached by opening wide, choosing payments and then narrowing the
        // window. Opened narrow, the shell stands on its first section and the same button is the
        // menu.
        HomeShell *shell = rig.open(secondary ? 1280 : 420);
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        if (secondary) {
            shell->selectSection(indexOf(PanelSection::payments));
            rig.resize(420);
            QVERIFY(shell->appBar()->showsBack());
        }
        IconAction *leading = shell->appBar()->leading();
        // Reaching the button by Tab is part of the test, so the focus is not simply set on it.
        QCOMPARE(tabTo(rig.window.get(), [leading](QWidget *w) { return w == leading; }), leading);
        QTest::keyClick(leading, Qt::Key(key));
        if (secondary) {
            QCOMPARE(shell->section(), 0);
            QVERIFY(!shell->appBar()->showsBack());
        } else {
            QTRY_VERIFY(shell->menuSheet());
        }
    }

    // The scroll keys move the page in front wherever the focus is, as a
    // browser's page follows them, unless something nearer takes them: a
    // sheet over the page keeps its keys.
    void scrollKeysMoveThePage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("section");
        // Each word picks a branch in the test that places the focus. A word without a branch of
        // its own is taken as the sheet, so a new row needs a new branch.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("arrows"); // the arrows are the page's too
        const int announcements = indexOf(PanelSection::announcements);
        QTest::newRow("the page, nothing to press in it") << 1280 << announcements << "page" << true << true;
        QTest::newRow("a card in the page") << 1280 << indexOf(PanelSection::support) << "card" << true << true;
        QTest::newRow("nothing") << 1280 << announcements << "nothing" << true << true;
        // The bar's entries are a group of buttons: the arrows go from one to the next.
        QTest::newRow("a bottom bar entry") << 420 << announcements << "bottom bar" << true << false;
        QTest::newRow("a sheet over the page") << 420 << announcements << "sheet" << false << false;
    }

    void scrollKeysMoveThePage()
    {
        QFETCH(int, width);
        QFETCH(int, section);
        QFETCH(QString, focus);
        QFETCH(bool, moves);
        QFETCH(bool, arrows);
        ShellRig rig;
        // Twenty entries on both pages, together with a window only 600 high, make sure that there
        // is something to scroll.
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, announcementsAnswer(20)));
        QByteArray contacts;
        for (int i = 0; i < 20; ++i) {
            if (i)
                contacts += ',';
            contacts += QString::fromUtf8(R"({"label":"ایمیل %1","value":"help%1@tarovel.example"})")
                            .arg(i)
                            .toUtf8();
        }
        rig.f.server.on("GET", "/support", ScriptedAnswer::json(200, R"({"contacts":[)" + contacts + "]}"));
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(width, 600);
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        shell->selectSection(section);
        QTRY_VERIFY(visiblePage(rig.window.get()));
        PageBody *page = visiblePage(rig.window.get());
        QScrollBar *bar = page->verticalScrollBar();
        // The list arrives after the page is shown. Until the range is above 0 no key could move
        // the page, and the checks would fail for the wrong reason.
        QTRY_VERIFY(bar->maximum() > 0);

        if (focus == QStringLiteral("page")) {
            QCOMPARE(tabTo(rig.window.get(), [page](QWidget *w) { return w == page; }), page);
        } else if (focus == QStringLiteral("card")) {
            QVERIFY(tabTo(rig.window.get(), [page](QWidget *w) { return page->isAncestorOf(w); }));
        } else if (focus == QStringLiteral("nothing")) {
            // With no widget holding the focus, press() sends its keys to the window, as for a
            // user who has clicked nothing yet.
            if (QWidget *w = QApplication::focusWidget())
                w->clearFocus();
        } else if (focus == QStringLiteral("bottom bar")) {
            shell->bottomBar()->item(0)->setFocus(Qt::TabFocusReason);
        } else {
            shell->openMenuSheet();
            QTRY_VERIFY(shell->menuSheet());
            // The sheet's host holds the focus as the sheet opens.
            const auto inSheet = [sheet = shell->menuSheet()](const QWidget *w) {
                // The focus may sit on the sheet's host, which is the sheet's parent, or on
                // something within the sheet. Both mean that the sheet gets the keys.
                return w && (w == sheet->parentWidget() || sheet->isAncestorOf(w));
            };
            QVERIFY(inSheet(QApplication::focusWidget()));
        }
        // Looks up the focus for each key, because an earlier key may have moved it.
        const auto press = [&rig](Qt::Key key) {
            QWidget *to = QApplication::focusWidget();
            QTest::keyClick(to ? to : rig.window.get(), key);
        };

        // Read after the focus was placed, so any scrolling that caused is not taken for the work
        // of Page Down.
        const int start = bar->value();
        press(Qt::Key_PageDown);
        // With the sheet open, two keys are tried and the page underneath must not move. The
        // remaining checks expect movement, so this row ends here.
        if (!moves) {
            press(Qt::Key_End);
            QCOMPARE(bar->value(), start);
            return;
        }
        QVERIFY(bar->value() > start);
        // The order matters: End brings the page to its maximum, so Page Up has room to move, and
        // Home leaves it at 0, from which the arrow checks below start.
        press(Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        press(Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
        press(Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        if (!arrows)
            return;
        // From 0 one Down must move the page, and one Up must bring it exactly back to 0, so both
        // steps are of the same size or the page is stopped at its top.
        press(Qt::Key_Down);
        QVERIFY(bar->value() > 0);
        press(Qt::Key_Up);
        QCOMPARE(bar->value(), 0);
    }

    // The page is a stop of its own exactly while it can scroll and holds none.
    void aPageIsAStopWhileItScrollsAndHoldsNone()
    {
        ShellRig rig;
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, announcementsAnswer(20)));
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280, 600);
        shell->selectSection(indexOf(PanelSection::announcements));
        QTRY_VERIFY(visiblePage(rig.window.get()));
        PageBody *page = visiblePage(rig.window.get());
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0);
        // StrongFocus lets Tab reach the page, NoFocus takes it out of the chain. The policy
        // follows the content, so it is waited for wherever the content or the range changes.
        QTRY_COMPARE(page->focusPolicy(), Qt::StrongFocus);

        // Tall enough for the whole list: nothing to scroll, no stop.
        rig.resize(1280, 4000);
        QTRY_COMPARE(page->verticalScrollBar()->maximum(), 0);
        // Compared without a wait: once the range has dropped to 0 the policy must have changed
        // with it.
        QCOMPARE(page->focusPolicy(), Qt::NoFocus);
        rig.resize(1280, 600);
        QTRY_COMPARE(page->focusPolicy(), Qt::StrongFocus);

        // A stop of its own comes in: the page stops being one.
        auto *field = new QLineEdit;
        // The page takes the field in, and its presence alone makes the page give up its own stop,
        // since Tab can now reach something inside. After discardChild() the pointer must not be
        // used again.
        page->addChild(field);
        QTRY_COMPARE(page->focusPolicy(), Qt::NoFocus);
        page->discardChild(field);
        QTRY_COMPARE(page->focusPolicy(), Qt::StrongFocus);
    }

    void railEntriesAreAnnouncedAsSelectableButtons()
    {
        ShellRig rig;
        QTRY_VERIFY(rig.signedIn());
        HomeShell *shell = rig.open(1280);
        // The bottom bar is hidden at this width, but its entry exists and must describe itself in
        // the same way as the rail's. The list names its element type because the two entries are
        // of different classes.
        for (QWidget *w : std::initializer_list<QWidget *>{shell->sideRail()->item(0), shell->bottomBar()->item(0)}) {
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(w);
            QVERIFY(item);
            QCOMPARE(item->role(), QAccessible::Button);
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("اشتراک من"));
            // Selection is exposed as the checked state, so a screen reader can tell the current
            // section from the others. The next entry is checked below for the opposite.
            QVERIFY(item->state().checked);
        }
        QAccessibleInterface *other = QAccessible::queryAccessibleInterface(shell->sideRail()->item(1));
        QVERIFY(!other->state().checked);
        QCOMPARE(shell->sideRail()->nameLabel()->text(), QStringLiteral("سارا محمدی"));
    }

    // A profile whose name and phone are a megabyte each: the rail and the
    // menu sheet show them cut and the shell keeps answering.
    void hugeProfileTextsKeepTheShellAnswering()
    {
        ShellRig rig;
        const QString huge = testsupport::hugeWords();
        // Built as a JSON object and not as a raw string, so the long texts are escaped correctly.
        const QJsonObject profile{{QStringLiteral("firstName"), huge}, {QStringLiteral("lastName"), huge},
                                  {QStringLiteral("phone"), huge}, {QStringLiteral("profileComplete"), true}};
        rig.f.server.on("GET", "/profile", ScriptedAnswer::json(200, QJsonDocument(profile).toJson()));
        QTRY_VERIFY(rig.signedIn());
        // The rig's first read may have gone out before the huge answer was set.
        testsupport::await(rig.auth->refreshProfile());
        QCOMPARE(rig.auth->profile()->phone, std::optional<QString>(huge));

        // Started before the shell is made, so that building it, painting it, the resize and the
        // opening of the sheet all fall within the measured time.
        testsupport::StallWatch watch;
        HomeShell *shell = rig.open(1280);
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // Forces a real paint of the rail with the long name, since laying out and drawing the
        // text is part of what could block.
        rig.window->grab();
        QVERIFY(shell->sideRail()->nameLabel()->text().size() <= kShownLineChars);
        rig.resize(420);
        shell->openMenuSheet();
        QTRY_VERIFY(shell->menuSheet());
        QCOMPARE_LT(watch.longestMsOnceShown(*rig.window), testsupport::StallWatch::kAnswerWithinMs);

        ShellMenuSheet *sheet = shell->menuSheet();
        // First and last name are joined with a space and then cut as one line, not cut one by
        // one.
        QCOMPARE(sheet->nameLabel()->text(), shownLine(huge + QLatin1Char(' ') + huge));
        // The number stands between U+2066 and U+2069, which keep it left to right within Persian
        // text. The marks are added after the cut, so the closing one cannot be cut away.
        QCOMPARE(sheet->phoneLabel()->text(), QStringLiteral("\u2066") + shownLine(huge) + QStringLiteral("\u2069"));
    }

    void screens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("state");
        // Four states in two looks and one extra row make nine pictures. The state chooses the
        // steps in the test and is also part of the picture's name.
        for (bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("phone %s", look) << 420 << 800 << dark << QStringLiteral("phone");
            QTest::addRow("menu %s", look) << 420 << 800 << dark << QStringLiteral("menu");
            QTest::addRow("tablet %s", look) << 900 << 700 << dark << QStringLiteral("tablet");
            QTest::addRow("desktop %s", look) << 1280 << 800 << dark << QStringLiteral("desktop");
        }
        // A secondary section kept from a wider window.
        QTest::addRow("phone secondary light") << 420 << 800 << false << QStringLiteral("phone-secondary");
    }

    void screens()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(QString, state);
        ShellRig rig;
        rig.f.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":1,"invites":2})"));
        rig.f.server.on("GET", "/announcements", ScriptedAnswer::json(200, R"({"unread":12,"items":[]})"));
        QTRY_VERIFY(rig.signedIn());
        // The look as the root sets it: the palette flips through the
        // controller, the stock widgets take the application theme.
        if (rig.theme->isDark() != dark)
            testsupport::await(rig.theme->toggle());
        // Palette and style sheet are set on the application before the shell is made, so its
        // widgets come up in the right look from the start.
        const AppTheme look = buildAppTheme(dark ? Brightness::dark : Brightness::light);
        QApplication::setPalette(look.palette);
        qApp->setStyleSheet(look.styleSheet);
        HomeShell *shell = rig.open(width, height);
        rig.window->setTitleBar(new TitleBar(rig.chrome, rig.workspace, *rig.theme));
        rig.proxy.setConnected(true);
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // Both counts arrive by network. Waiting for them here keeps a picture from being taken
        // before the badges are drawn.
        QTRY_COMPARE(shell->unreadAnnouncements(), 12);
        QTRY_COMPARE(rig.inbox.value(), (InboxCountsValue{1, 2}));
        // A phone cannot select payments inside the shell from its bottom bar, so the window is
        // widened, the section selected and the window narrowed again.
        if (state == QStringLiteral("phone-secondary")) {
            rig.resize(1280, height);
            shell->selectSection(indexOf(PanelSection::payments));
            rig.resize(width, height);
        } else if (state == QStringLiteral("menu")) {
            shell->openMenuSheet();
            QTRY_VERIFY(shell->menuSheet());
            QTest::qWait(400);
            // The sheet may take up to 85 percent of the window's height, with 1 pixel allowed for
            // rounding: at 800 that is 680, so 681 passes and 682 fails.
            QVERIFY(shell->menuSheet()->height() <= height * 0.85 + 1);
        } else if (width >= 680) {
            // The tablet and desktop pictures show the invoices section; the plain phone picture
            // stays on the first one.
            shell->selectSection(indexOf(PanelSection::invoices));
        }
        QTest::qWait(300);
        // The parts give names such as home-shell-menu-dark. They have to differ from row to row,
        // or one picture would replace another.
        const QString picture = QStringLiteral("home-shell-%1-%2").arg(state, dark ? "dark" : "light");
        QVERIFY(testsupport::saveScreen(*rig.window, picture));
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file has to be included
// after the class, because a class with Q_OBJECT that is declared in a source file has its
// generated code compiled here.
QTEST_MAIN(TestHomeShell)
#include "tst_home_shell.moc"
