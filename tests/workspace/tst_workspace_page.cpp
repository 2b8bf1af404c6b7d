/*
 * Exercises a workspace page, its host and the helper that opens a subscription in it, with
 * scripted server answers, a fake proxy and plain widgets in place of web views. PageRig holds the
 * signed-in client, the window and the controller, and hands the page callbacks that read or write
 * the rig's own fields, so a test steers the page by changing those fields. Most tests sign in,
 * open a page, act on it, and compare the tab strip written as a short string. Work that finishes
 * in a later turn of the event loop is awaited with QTRY macros or a task await, while plain
 * comparisons pin down what must already hold. The last test saves pictures of the same page in
 * two themes and two window sizes, with data from a sample panel server.
 */
#include "client/core/auth_controller.h"
#include "client/core/persian_format.h"
#include "client/core/settings_store.h"
#include "client/shell/title_bar.h"
#include "client/shell/window_chrome.h"
#include "client/store/subscriptions_service.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_chrome.h"
#include "client/ui/toast.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "client/workspace/open_subscription_in_workspace.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/workspace_host.h"
#include "client/workspace/workspace_page.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/fake_shell_proxy.h"
#include "tests/support/no_vpn.h"
#include "tests/support/sample_panel.h"
#include "tests/support/sample_workspaces.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QCoroTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::FakeShellProxy;
using testsupport::ScriptedAnswer;

namespace {

// Prefix of the pinned addresses the tests expect: the workspace of cookie owner "a" is looked for
// at this text followed by "a/proxy".
const QString kPanel = testsupport::kSamplePinnedBase;
// Starts with a slash, so it can be appended directly to an origin or to a ".../proxy" address.
const QString kConversation = QStringLiteral("/c/0123abcd-4567-89ef-0123-456789abcdef");
const QString kProxyFlipText = QStringLiteral("اتصالِ پروکسی عوض شد؛ سرویس را دوباره باز کنید.");

// The name is built from the id, so id "b" gives "Service b"; the expected dialog and toast texts
// rely on that form.
Subscription subscription(const QString &id)
{
    return testsupport::sampleSubscription(id, QStringLiteral("Service ") + id);
}

// Two workspaces made with the same cookieOwner count as sharing one session, which is what
// triggers the replace question. Tests that want no question give each service its own owner.
Workspace workspace(const QString &cookieOwner, bool pinned = false)
{
    return testsupport::sampleWorkspace(cookieOwner, pinned);
}

// A service tab's content as the page sees it; it keeps what it was handed.
class FakeTab : public QWidget
{
public:
    // In the initialiser the outer name is the member and the inner one the parameter, so the
    // arguments are moved into the widget and stay readable for its whole life.
    FakeTab(TabWebViewArgs args, QWidget *parent) : QWidget(parent), args(std::move(args)) {}
    // Tests call requestClose from here just as a real tab's content would, and read the workspace
    // address and UI state the page handed over.
    TabWebViewArgs args;
};

// Returns an empty string when no toast is up, so a comparison with an expected text fails cleanly
// rather than dereferencing nothing.
QString toastText()
{
    const std::optional<ToastRecord> &record = toastNotifier()->value();
    return record ? record->message : QString();
}

// sendEvent delivers the key before it returns and leaves ownership with the caller, so the event
// can live on the stack and the strip can be compared on the next line. It goes straight to the
// target, whatever has the focus; repeat marks it as the auto-repeat of a held key.
void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false,
           const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(target, &event);
}

// A signed-in client, a window whose first page stands in for the shell, and
// one workspace page in it for a session of the test's own controller.
struct PageRig
{
    // Members are destroyed in reverse order: the window goes before the controller, and the
    // controller before the proxy, auth and the fixture whose api and settings auth was built on.
    // Keep that order when adding fields.
    ClientFixture f{QStringLiteral("t1")};
    SessionHooks hooks;
    std::unique_ptr<AuthController> auth;
    FakeShellProxy proxy;
    // Read through a callback each time the page asks, so a test can change it while the page is
    // open.
    bool busy = false;
    WorkspaceController controller;
    std::unique_ptr<WindowLayers> window;
    // Guarded pointers, because widgets can be deleted during a test; they then read as null
    // instead of dangling.
    QPointer<QWidget> shell;
    QPointer<WorkspacePage> page;

    // One slot for the shortcut hook together with the object that set it. Tests call the hook
    // with an action id to play the part of the host window.
    const QObject *hookOwner = nullptr;
    WorkspacePage::ShortcutHook hook;
    // Answers of the replace confirmation, and what it was asked.
    QList<bool> confirmAnswers;
    // One entry per question asked, so its size also tells how often the page asked.
    QStringList confirmMessages;
    // Runs while a question is pending, before its answer is taken, so a test can change the tabs
    // under an open dialog.
    std::function<void()> duringConfirm;

    PageRig()
    {
        // The answers are scripted before the AuthController is made, so the requests it sends on
        // its way to the signed-in state find them in place.
        f.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        f.server.on("GET", "/profile", ScriptedAnswer::json(200, R"({"id":"u1","phone":"09120000001","name":"Ali"})"));
        f.server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
        auth = std::make_unique<AuthController>(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
        window = std::make_unique<WindowLayers>();
        window->resize(1200, 800);
        shell = new QWidget;
        new QVBoxLayout(shell);
        shell->layout()->setContentsMargins(0, 0, 0, 0);
        window->pushPage(shell);
        window->show();
        // The notifier is shared by the whole process, so a toast left by an earlier test would
        // otherwise be visible to this one.
        toastNotifier()->hide();
    }

    // The page holds callbacks into this rig and works with its controller, auth and proxy, so it
    // has to go before the members do. If a test already deleted it, the guarded pointer is null
    // and the delete does nothing.
    ~PageRig() { delete page; }

    // Builds a new set of services on each call. The callbacks capture this, so the rig must
    // outlive any page that received them; callers may swap single entries before passing the set
    // on, as the screenshot test does.
    WorkspacePage::Services services()
    {
        return WorkspacePage::Services{
            .controller = controller,
            .auth = *auth,
            .proxy = proxy,
            .proxyBusy = [this] { return busy; },
            .chooseEnvironment = [] { return nullptr; },
            .makeTabContent = [](TabWebViewArgs args, QWidget *parent) -> QWidget * {
                return new FakeTab(std::move(args), parent);
            },
            .makePicker = [](WorkspacePageOps &, WorkspaceTabId, QWidget *parent) -> QWidget * {
                auto *picker = new QWidget(parent);
                // The name lets a test tell the blank tab's picker from a service tab's content.
                picker->setObjectName(QStringLiteral("picker"));
                return picker;
            },
            .setShortcutHook =
                [this](const QObject *owner, WorkspacePage::ShortcutHook h) {
                    hookOwner = owner;
                    hook = std::move(h);
                },
            .clearShortcutHook =
                [this](const QObject *owner) {
                    // Only the current owner may empty the slot. A page that goes after its
                    // successor has registered would otherwise take the successor's hook away.
                    if (owner != hookOwner)
                        return;
                    hookOwner = nullptr;
                    hook = {};
                },
            .confirmReplace = [this](QWidget *, QString, QString message) -> QCoro::Task<bool> {
                // The order matters: the question is recorded, then the test's own change runs,
                // and the answer is taken last. A test that sees confirmAnswers become empty
                // therefore knows that both earlier steps are done.
                confirmMessages << message;
                if (duringConfirm)
                    duringConfirm();
                // Suspends even with a zero delay, so the answer comes in a later turn of the
                // event loop, as it would from a dialog, and the caller cannot rely on getting it
                // at once.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                // With no answer queued, the question counts as declined.
                co_return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
            },
        };
    }

    // Makes no login call itself; it runs the event loop for up to ten seconds until the
    // AuthController reports authenticated. False means it never got there, so tests wrap the call
    // in QVERIFY.
    bool signIn()
    {
        return QTest::qWaitFor([this] { return auth->status() == AuthStatus::authenticated; }, 10000);
    }

    // The session is begun before the page is built, so the page finds it in the controller from
    // the start. A test may call this again once the earlier page has been deleted.
    WorkspacePage *open(const Subscription &s, const Workspace &w)
    {
        controller.beginSession({s, w});
        page = new WorkspacePage(services(), s, w);
        shell->layout()->addWidget(page);
        return page;
    }

    // "a *b +" in strip order, "*" before the current tab, "+" for the blank one.
    QString strip() const
    {
        QStringList parts;
        for (const WorkspaceTab &t : page->tabs().tabs()) {
            QString part = t.id == page->tabs().current() ? QStringLiteral("*") : QString();
            part += t.isBlank() ? QStringLiteral("+") : t.subscription->id;
            // A blank tab has no workspace to look at, so the blank check must come first. The
            // mark "^" stands for a pinned copy: a current tab b opened that way reads "*b^".
            if (!t.isBlank() && t.workspace->isPinnedCopy)
                part += u'^';
            parts << part;
        }
        return parts.join(u' ');
    }

    // Returns without waiting for the tab, since opening may first have to ask about a
    // replacement; callers poll the strip with QTRY_COMPARE. The nullopt means that no
    // conversation is requested.
    void openService(const QString &id, const QString &cookie, bool pinned = false)
    {
        page->openSubscriptionTab(subscription(id), workspace(cookie, pinned), std::nullopt);
    }

    // Null when the tab shows something else, such as the picker. FakeTab has no Q_OBJECT, so
    // qobject_cast would not work here.
    FakeTab *content(WorkspaceTabId id) const { return dynamic_cast<FakeTab *>(page->tabContent(id)); }
    FakeTab *currentContent() const { return content(page->tabs().current()); }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row; initTestCase runs once before all
// of them.
class TestWorkspacePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    void sixServicesAtMostButStillABlankTab();
    void sharedCookieAsksBeforeReplacing_data();
    void sharedCookieAsksBeforeReplacing();
    void aConfirmationForATabThatChangedDoesNothing();
    void pinnedServiceOpensSideBySide();
    void pickFromTheBlankTab_data();
    void pickFromTheBlankTab();
    void closingTheLastTabClosesTheWorkspaceWithItsMessage();
    void aClosedTabsContentGoesAfterTheFrame();
    void keysRunActionsOnlyWhileShownAndUncovered();
    void heldKeysRepeatOnlyCycling();
    void theHostsCopyOfAKeyDoesNotRunTwice();
    void reorderingLeavesTheViewsAlone();
    void proxyFlipClosesOnceSettled();
    void signOutClosesTheWorkspace();
    void disposalLeavesANewerHookAlone();
    void conversationIntoAnOpenTab_data();
    void conversationIntoAnOpenTab();
    void aTabWithoutViewIsNotReadyForAConversation();
    void tabsArePublishedInStripOrder();
    void hostGivesEachSessionAFreshPage();
    void openSubscriptionInWorkspaceOpensOnce();
    void openSubscriptionInWorkspaceFailures_data();
    void openSubscriptionInWorkspaceFailures();
    void renderScreens();
};

// Service tabs are limited to six, and the blank tab does not count towards that. One tab comes
// from open() and five from the loop, so "g" would be the seventh: it is refused with a toast and
// f stays current.
void TestWorkspacePage::sixServicesAtMostButStillABlankTab()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    // Each id doubles as cookie owner, so no two services share a session and no replace question
    // interferes with the count.
    for (const QString &id : QStringList{"b", "c", "d", "e", "f"})
        rig.openService(id, id);
    QTRY_COMPARE(rig.strip(), QStringLiteral("a b c d e *f"));

    rig.openService(QStringLiteral("g"), QStringLiteral("g"));
    QTRY_COMPARE(toastText(), QStringLiteral("حداکثر ۶ سرویس همزمان باز می\u200cشود؛ اول یکی را ببندید."));
    QCOMPARE(rig.strip(), QStringLiteral("a b c d e *f"));

    rig.page->newBlankTab();
    QCOMPARE(rig.strip(), QStringLiteral("a b c d e f *+"));
    QCOMPARE(rig.page->tabContent(rig.page->tabs().current())->objectName(), QStringLiteral("picker"));
    // Still one blank tab.
    rig.page->newBlankTab();
    QCOMPARE(rig.strip(), QStringLiteral("a b c d e f *+"));
}

void TestWorkspacePage::sharedCookieAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("strip");
    // Starting from "a *c", a confirmed b takes a's position rather than the end of the strip, and
    // becomes current. A declined one leaves both the order and the current tab as they were.
    QTest::newRow("confirmed") << true << QStringLiteral("*b c");
    QTest::newRow("declined") << false << QStringLiteral("a *c");
}

void TestWorkspacePage::sharedCookieAsksBeforeReplacing()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, strip);
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("shared")));
    rig.openService(QStringLiteral("c"), QStringLiteral("c"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *c"));
    // Becomes null when a's content is deleted, which is how the test sees that the replaced page
    // really went.
    const QPointer<QWidget> replaced = rig.page->tabContent(rig.page->tabs().tabs().first().id);

    rig.confirmAnswers = {confirmed};
    rig.openService(QStringLiteral("b"), QStringLiteral("shared"));
    QTRY_COMPARE(rig.confirmMessages.size(), 1);
    // Answered: a declined replacement changes nothing, so nothing else shows it.
    QTRY_VERIFY(rig.confirmAnswers.isEmpty());
    // The text names the incoming service first and the one losing its tab second.
    QCOMPARE(rig.confirmMessages.first(),
             QStringLiteral("Service b جای تبِ Service a باز می\u200cشود و صفحهٔ فعلیِ آن تب بسته می\u200cشود."));
    QTRY_COMPARE(rig.strip(), strip);
    if (confirmed)
        QTRY_VERIFY(!replaced);
    else
        QVERIFY(replaced);
}

// The agreement holds only for the tab that was asked about. The strip goes from "a *c" through
// "*c" to "c *d" while the question is open, and the late yes must then neither replace d nor add
// b.
void TestWorkspacePage::aConfirmationForATabThatChangedDoesNothing()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("shared")));
    rig.openService(QStringLiteral("c"), QStringLiteral("c"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *c"));
    // While the dialog is open the tab it was about makes way for another
    // service of the same session: that one is not what the user agreed to replace.
    rig.confirmAnswers = {true};
    // Tab a is closed first, so d finds no tab with its session and opens without a question of
    // its own. A second question would run this callback again and use up the answer meant for b.
    rig.duringConfirm = [&rig] {
        rig.page->closeTab(rig.page->tabs().tabs().first().id);
        rig.openService(QStringLiteral("d"), QStringLiteral("shared"));
    };
    rig.openService(QStringLiteral("b"), QStringLiteral("shared"));
    QTRY_COMPARE(rig.confirmAnswers.size(), 0);
    QCOMPARE(rig.strip(), QStringLiteral("c *d"));
    QVERIFY(!rig.page->tabs().findTabOf(QStringLiteral("b")));
}

// The same cookie owner would normally lead to the replace question. With a pinned address the
// second service opens as a pinned copy instead, shown by "^", while a keeps its ordinary tab.
void TestWorkspacePage::pinnedServiceOpensSideBySide()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("shared"), true));
    rig.openService(QStringLiteral("b"), QStringLiteral("shared"), true);
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *b^"));
    QVERIFY(rig.confirmMessages.isEmpty());
    // The copy's content is handed the pinned address, here the one for owner "shared", and not
    // the workspace's usual url.
    QCOMPARE(rig.currentContent()->args.workspace.url, kPanel + QStringLiteral("shared/proxy"));
}

void TestWorkspacePage::pickFromTheBlankTab_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("strip");
    // Both rows start from "a *+ b". Picking c puts it at the blank tab's index, between a and b;
    // picking b, which is already open, drops the blank tab and switches to b.
    QTest::newRow("a new service takes the blank tab's place") << QStringLiteral("c") << QStringLiteral("a *c b");
    QTest::newRow("an open service is shown and the blank tab goes") << QStringLiteral("b") << QStringLiteral("a *b");
}

void TestWorkspacePage::pickFromTheBlankTab()
{
    QFETCH(QString, pick);
    QFETCH(QString, strip);
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.page->newBlankTab();
    // Opening a service by this route leaves an existing blank tab alone and adds the new tab at
    // the end, giving "a + *b".
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a + *b"));
    const WorkspaceTabId blank = rig.page->tabs().tabs().at(1).id;
    rig.page->activateTab(blank);

    // Awaiting the task runs it to its end, so the strip can be compared at once without polling.
    testsupport::await(rig.page->openOrActivateTab(blank, subscription(pick), workspace(pick)));
    QCOMPARE(rig.strip(), strip);
    QVERIFY(!rig.page->tabs().isListed(blank));
}

// When the last service asks to close, the whole workspace closes. The message then appears as a
// snack bar of the window, unlike the toast used when other tabs remain.
void TestWorkspacePage::closingTheLastTabClosesTheWorkspaceWithItsMessage()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    // A second route over the shell. The route count of 1 checked below shows that closing the
    // workspace also took this page down.
    rig.window->pushPage(new QWidget);
    // Kept to check that ending a session does not advance the number.
    const int generation = rig.controller.generation();

    rig.currentContent()->args.requestClose(QStringLiteral("نشست این سرویس تمام شد. دوباره باز کنید."));
    QVERIFY(rig.page->isClosed());
    // The page is detached before requestClose returns, but the controller drops the session
    // later, which is why only the next check polls.
    QVERIFY(!rig.controller.attachedPage());
    QTRY_VERIFY(!rig.controller.hasSession());
    QCOMPARE(rig.controller.generation(), generation);
    QCOMPARE(rig.window->routeCount(), 1);
    QVERIFY(rig.window->currentSnack());
    QCOMPARE(rig.window->currentSnack()->text(), QStringLiteral("نشست این سرویس تمام شد. دوباره باز کنید."));
    // Nothing more happens on a closed page.
    rig.page->newBlankTab();
    // The closed page still lists its last tab, so the size stays 1; a blank tab added by mistake
    // would make it 2.
    QCOMPARE(rig.page->tabs().tabs().size(), 1);
}

// Closing tab b, the current one, makes its right neighbour c current. The strip changes at once,
// whereas the widget must outlive the call, because the request comes from a callback held by that
// very widget.
void TestWorkspacePage::aClosedTabsContentGoesAfterTheFrame()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    rig.openService(QStringLiteral("c"), QStringLiteral("c"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a b *c"));
    rig.page->activateTab(rig.page->tabs().tabs().at(1).id);
    FakeTab *closing = rig.currentContent();
    // The tab's UI state is followed separately from its widget, as both have to be gone in the
    // end.
    const QPointer<TabUiState> state = closing->args.uiState;
    const QPointer<QWidget> gone = closing;

    closing->args.requestClose(QStringLiteral("اشتراک این سرویس دیگر فعال نیست."));
    QCOMPARE(rig.strip(), QStringLiteral("a *c"));
    // The workspace stays open here, so the message is a toast, prefixed with the service name to
    // tell which tab went.
    QCOMPARE(toastText(), QStringLiteral("Service b: اشتراک این سرویس دیگر فعال نیست."));
    // Its own callbacks may still run in this turn of the event loop.
    QVERIFY(gone);
    // Polling runs the event loop, and that is where the deferred deletion takes place.
    QTRY_VERIFY(!gone);
    QVERIFY(!state);
    // A late close request of the tab does nothing.
    QCOMPARE(rig.strip(), QStringLiteral("a *c"));
}

void TestWorkspacePage::keysRunActionsOnlyWhileShownAndUncovered()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    // Keys keep going to a's content even while the blank tab is current. The page has to handle a
    // shortcut wherever inside it the key arrives.
    QWidget *target = rig.currentContent();

    press(target, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(rig.strip(), QStringLiteral("a *+"));
    press(target, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(rig.strip(), QStringLiteral("*a +"));
    // Qt reports Shift+Tab as Key_Backtab, so the backward shortcut has to be sent in that form.
    // From the first tab it wraps round to the last.
    press(target, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rig.strip(), QStringLiteral("a *+"));
    press(target, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(rig.strip(), QStringLiteral("*a"));

    // Hidden: the keys belong to the panel.
    rig.controller.hideWorkspace();
    press(target, Qt::Key_T, Qt::ControlModifier);
    // Hook id 1 is the host's way to the same action as Ctrl+T. Both ways are tried because a
    // hidden page has to refuse both.
    rig.hook(1);
    QCOMPARE(rig.strip(), QStringLiteral("*a"));
    rig.controller.showWorkspace();

    // A dialog over the workspace.
    rig.window->pushPage(new QWidget);
    QVERIFY(rig.page->routeCovered());
    press(target, Qt::Key_T, Qt::ControlModifier);
    rig.hook(1);
    QCOMPARE(rig.strip(), QStringLiteral("*a"));
    rig.window->pop();
    QVERIFY(!rig.page->routeCovered());
    // The same call that had no effect above now opens the blank tab, so the earlier refusals came
    // from the page being hidden or covered and not from a dead hook.
    rig.hook(1);
    QCOMPARE(rig.strip(), QStringLiteral("a *+"));
}

// Auto-repeat may move through the tabs but must not repeat other actions. Two repeated Ctrl+Tab
// presses from "a b *+" wrap to a and then reach b, giving "a *b +".
void TestWorkspacePage::heldKeysRepeatOnlyCycling()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *b"));
    QWidget *target = rig.currentContent();
    press(target, Qt::Key_T, Qt::ControlModifier);
    press(target, Qt::Key_T, Qt::ControlModifier, true);
    press(target, Qt::Key_T, Qt::ControlModifier, true);
    QCOMPARE(rig.strip(), QStringLiteral("a b *+"));
    press(target, Qt::Key_Tab, Qt::ControlModifier, true);
    press(target, Qt::Key_Tab, Qt::ControlModifier, true);
    QCOMPARE(rig.strip(), QStringLiteral("a *b +"));
    // Checks only that this key leaves the tabs and their order unchanged.
    press(target, Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(rig.strip(), QStringLiteral("a *b +"));
}

// One key press can reach the page twice, from the widget and again from the host through the
// hook. Ctrl+Tab moves from b to a, and the hook call right after it counts as the same press;
// without that rule the strip would already be back at "a *b".
void TestWorkspacePage::theHostsCopyOfAKeyDoesNotRunTwice()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *b"));
    press(rig.currentContent(), Qt::Key_Tab, Qt::ControlModifier);
    rig.hook(3);
    QCOMPARE(rig.strip(), QStringLiteral("*a b"));
    // A host call of its own runs.
    rig.hook(3);
    QCOMPARE(rig.strip(), QStringLiteral("a *b"));
    // An id that belongs to no action is ignored.
    rig.hook(99);
    QCOMPARE(rig.strip(), QStringLiteral("a *b"));
}

void TestWorkspacePage::reorderingLeavesTheViewsAlone()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    rig.openService(QStringLiteral("c"), QStringLiteral("c"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a b *c"));
    auto *stack = rig.page->findChild<QStackedWidget *>(QStringLiteral("workspaceViews"));
    // Remembers the widget at each stack index; the views were added in the order a, b, c.
    QList<QWidget *> before;
    for (int i = 0; i < stack->count(); ++i)
        before << stack->widget(i);

    // The target is a gap in the strip counted before the tab is lifted out, so 3 means after the
    // last of three tabs. "a b *c" becomes "b *c a", and moving index 2 to gap 0 restores it.
    rig.page->reorderTab(0, 3);
    QCOMPARE(rig.strip(), QStringLiteral("b *c a"));
    rig.page->reorderTab(2, 0);
    QCOMPARE(rig.strip(), QStringLiteral("a b *c"));
    for (int i = 0; i < stack->count(); ++i)
        QCOMPARE(stack->widget(i), before.at(i));
    // Index 2 holds c's view, which stayed current through both moves.
    QCOMPARE(stack->currentWidget(), before.at(2));
}

void TestWorkspacePage::proxyFlipClosesOnceSettled()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    // While the proxy is busy, a change of its connection state may still be passing, so the page
    // waits and does not close yet.
    rig.busy = true;
    rig.proxy.setConnected(true);
    QVERIFY(!rig.page->isClosed());
    // The controller tells when it settles.
    rig.busy = false;
    // Changing busy notifies nobody, so the signal is sent by hand to make the page look again. It
    // then sees a settled proxy that differs from the one it was opened with, and closes within
    // this call.
    emit rig.proxy.changed();
    QVERIFY(rig.page->isClosed());
    QTRY_VERIFY(!rig.controller.hasSession());
    QVERIFY(rig.window->currentSnack());
    QCOMPARE(rig.window->currentSnack()->text(), kProxyFlipText);
}

// Signing out ends the workspace as a proxy flip does, but without a message: no snack bar may
// appear.
void TestWorkspacePage::signOutClosesTheWorkspace()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    testsupport::await(rig.auth->signOut());
    QTRY_VERIFY(rig.page->isClosed());
    QTRY_VERIFY(!rig.controller.hasSession());
    QVERIFY(!rig.window->currentSnack());
}

void TestWorkspacePage::disposalLeavesANewerHookAlone()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    // Put up only to see that deleting the page also hides the toast.
    showToast(QStringLiteral("x"));
    QCOMPARE(rig.hookOwner, rig.page.data());
    // A newer page took the slot.
    QObject newer;
    // Writes the owner directly, as if a newer page had registered. Only the address is compared,
    // so a bare QObject is enough.
    rig.hookOwner = &newer;
    // Deleting through the guarded pointer leaves it null, so the rig's destructor does not delete
    // the page a second time and open() can be used again.
    delete rig.page;
    QCOMPARE(rig.hookOwner, &newer);
    QVERIFY(!toastNotifier()->value());
    QVERIFY(!rig.controller.attachedPage());

    // The ordinary case for contrast: the second page still owns the slot when it is deleted, so
    // its hook is removed.
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    delete rig.page;
    QVERIFY(!rig.hookOwner);
}

void TestWorkspacePage::conversationIntoAnOpenTab_data()
{
    QTest::addColumn<Workspace>("tabWorkspace");
    QTest::addColumn<Workspace>("given");
    QTest::addColumn<QString>("target");

    Workspace plain = workspace(QStringLiteral("a"));
    // Has a path and a query on purpose: the expected target keeps only scheme and host, so
    // "/app/?q=1" is dropped before the conversation path is added.
    plain.url = QStringLiteral("https://chat.tarovel.example/app/?q=1");
    const Workspace pinned = workspace(QStringLiteral("a"), true);
    // The result is dereferenced unchecked, so the workspace passed in must have a pinned address.
    const Workspace copy = *pinnedCopy(pinned);
    // Not a pinned copy, yet its url lies under the panel's proxy path. Such an address belongs to
    // one subscription, so no conversation target may be built from it.
    Workspace boundUrl = plain;
    boundUrl.url = kPanel + QStringLiteral("a/proxy");

    QTest::newRow("the tab's own address") << plain << plain << QStringLiteral("https://chat.tarovel.example") + kConversation;
    QTest::newRow("a pinned copy") << copy << pinned << kPanel + QStringLiteral("a/proxy") + kConversation;
    // The tab is a pinned copy, but the workspace now given has no pinned address to build on. An
    // empty expected string stands for no target at all.
    QTest::newRow("a pinned copy, now without pinned address") << copy << plain << QString();
    QTest::newRow("an address bound to its subscription") << boundUrl << boundUrl << QString();
}

void TestWorkspacePage::conversationIntoAnOpenTab()
{
    QFETCH(Workspace, tabWorkspace);
    QFETCH(Workspace, given);
    QFETCH(QString, target);
    const std::optional<QUrl> url = conversationLoadTarget(tabWorkspace, given, kConversation);
    // A missing target is turned into an empty string so that one comparison covers both kinds of
    // row.
    QCOMPARE(url ? url->toString() : QString(), target);
}

// FakeTab offers no web view, so a conversation for an already open service can only bring its tab
// to the front and ask the user to try again.
void TestWorkspacePage::aTabWithoutViewIsNotReadyForAConversation()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    QTRY_COMPARE(rig.strip(), QStringLiteral("a *b"));
    rig.page->openSubscriptionTab(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")), kConversation);
    QCOMPARE(rig.strip(), QStringLiteral("*a b"));
    QCOMPARE(toastText(), QStringLiteral("صفحهٔ این سرویس هنوز آماده نیست؛ چند لحظهٔ دیگر دوباره بزنید."));

    // A conversation of a service not open yet starts its tab on the path.
    toastNotifier()->hide();
    Workspace pinned = workspace(QStringLiteral("c"), true);
    rig.page->openSubscriptionTab(subscription(QStringLiteral("c")), pinned, kConversation);
    QTRY_COMPARE(rig.strip(), QStringLiteral("a b *c^"));
    // For a new tab the path is joined to the pinned address from the start, giving the prefix,
    // "c/proxy" and then "/c/0123...", so no view has to be ready.
    QCOMPARE(rig.currentContent()->args.workspace.url, kPanel + QStringLiteral("c/proxy") + kConversation);
}

// The controller's list follows the strip after a reorder and leaves the blank tab out: three
// tabs, two entries. As the blank tab is the current one, neither entry is marked current.
void TestWorkspacePage::tabsArePublishedInStripOrder()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.open(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
    rig.openService(QStringLiteral("b"), QStringLiteral("b"));
    rig.page->newBlankTab();
    rig.page->reorderTab(1, 0);
    QTRY_COMPARE(rig.controller.openTabs().size(), 2);
    QCOMPARE(rig.controller.openTabs().at(0).subscriptionId, QStringLiteral("b"));
    QCOMPARE(rig.controller.openTabs().at(1).subscriptionId, QStringLiteral("a"));
    QVERIFY(!rig.controller.openTabs().at(0).isCurrent);
    QVERIFY(!rig.controller.openTabs().at(1).isCurrent);
}

void TestWorkspacePage::hostGivesEachSessionAFreshPage()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    int made = 0;
    // The host calls this factory when a session needs a page; the counter shows how often. The
    // references stay valid because the host is declared after both the counter and the rig and so
    // is destroyed first.
    WorkspaceHost host(rig.controller, [&](const WorkspaceSession &session, QWidget *parent) -> QWidget * {
        ++made;
        return new WorkspacePage(rig.services(), session.subscription, session.workspace, parent);
    });
    host.resize(1000, 700);
    // The layout gives this stack object a parent. It is destroyed before the rig and detaches
    // itself then, so the window never tries to delete it.
    rig.shell->layout()->addWidget(&host);
    host.show();

    QVERIFY(rig.controller.openService(subscription(QStringLiteral("a")), workspace(QStringLiteral("a"))));
    QCOMPARE(made, 1);
    const QPointer<QWidget> first = host.page();
    QVERIFY(first && first->isVisible());

    // Hidden, the page lives on; shown again, it is the same page with a second tab.
    rig.controller.hideWorkspace();
    QVERIFY(!first->isVisible());
    QVERIFY(!host.coversPanel());
    // Opening a service while the page is hidden adds a tab to the existing page and does not call
    // the factory again.
    QVERIFY(rig.controller.openService(subscription(QStringLiteral("b")), workspace(QStringLiteral("b"))));
    QCOMPARE(host.page(), first.data());
    QTRY_COMPARE(static_cast<WorkspacePage *>(host.page())->tabs().tabs().size(), 2);

    // Closed, the page goes before the next one is made.
    static_cast<WorkspacePage *>(host.page())->closeWorkspace();
    QTRY_VERIFY(!first);
    QVERIFY(!host.page());
    QVERIFY(rig.controller.openService(subscription(QStringLiteral("c")), workspace(QStringLiteral("c"))));
    QTRY_VERIFY(host.page());
    QCOMPARE(made, 2);
    // Only c is there: tabs of the closed session do not carry over to the next page.
    QCOMPARE(static_cast<WorkspacePage *>(host.page())->tabs().tabs().size(), 1);
    // This page was made by the host, so rig.page does not point to it and the rig's destructor
    // would not remove it. It is deleted here while the services it uses still exist.
    delete host.page();
}

void TestWorkspacePage::openSubscriptionInWorkspaceOpensOnce()
{
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.f.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, R"([{"id":"s1","title":"","isActive":true,"daysRemaining":3,
        "product":{"id":"p1","name":"ChatGPT","slug":"chatgpt"},
        "workspace":{"url":"https://chat.tarovel.example/","cookieDomain":".tarovel.example","choiceCookie":"mg_ws_a"}}])"));
    // The first run waits for its answer while the second is asked for.
    QCoro::Task<> first = openSubscriptionInWorkspace(rig.shell, *rig.f.api, rig.controller, QStringLiteral("s1"));
    QCoro::Task<> second = openSubscriptionInWorkspace(rig.shell, *rig.f.api, rig.controller, QStringLiteral("s1"));
    // The second task is awaited first: it must finish on its own without sending a request, which
    // the count of 1 below confirms.
    testsupport::await(std::move(second));
    testsupport::await(std::move(first));
    QCOMPARE(rig.f.server.requestCount("GET", "/subscriptions/me"), 1);
    QCOMPARE(rig.controller.generation(), 1);
    QVERIFY(rig.controller.shown());
    // The flag was cleared: the next call runs.
    testsupport::await(openSubscriptionInWorkspace(rig.shell, *rig.f.api, rig.controller, QStringLiteral("s1")));
    QCOMPARE(rig.f.server.requestCount("GET", "/subscriptions/me"), 2);
}

void TestWorkspacePage::openSubscriptionInWorkspaceFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("snack");
    // A complete, openable subscription, so in the busy row the proxy is the only reason for
    // failure.
    const QByteArray listed(R"([{"id":"s1","isActive":true,"product":{"id":"p1","name":"ChatGPT"},
        "workspace":{"url":"https://chat.tarovel.example/","cookieDomain":".tarovel.example","choiceCookie":"mg_ws_a"}}])");
    // A subscription missing from the list and one without a workspace lead to the same text, as
    // neither can be opened here.
    QTest::newRow("not among the subscriptions") << 200 << QByteArray(R"([{"id":"s2","product":{"id":"p1","name":"x"}}])")
                                                 << false << QStringLiteral("این اکانت اکنون در اپ باز نمی\u200cشود.");
    QTest::newRow("no workspace") << 200 << QByteArray(R"([{"id":"s1","product":{"id":"p1","name":"x"}}])") << false
                                  << QStringLiteral("این اکانت اکنون در اپ باز نمی\u200cشود.");
    QTest::newRow("proxy busy") << 200 << listed << true
                                << QStringLiteral("اتصالِ پروکسی در حالِ برقراری است؛ چند لحظهٔ دیگر دوباره بزنید.");
    // A message supplied by the server is shown unchanged.
    QTest::newRow("server message") << 500 << QByteArray(R"({"message":"سرور در دسترس نیست"})") << false
                                    << QStringLiteral("سرور در دسترس نیست");
    // The status is a success but the body is an object where a list is expected, which leads to
    // the general text asking to try again.
    QTest::newRow("unreadable answer") << 200 << QByteArray(R"({"not":"a list"})") << false
                                       << QStringLiteral("اکانت باز نشد؛ دوباره امتحان کنید.");
}

void TestWorkspacePage::openSubscriptionInWorkspaceFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, busy);
    QFETCH(QString, snack);
    PageRig rig;
    QVERIFY(rig.signIn());
    rig.busy = busy;
    // The controller has its own busy check, separate from the one in the page's services. No page
    // exists in this test, so this is the one that counts.
    rig.controller.setProxyBusyCheck([&rig] { return rig.busy; });
    rig.window->pushPage(new QWidget);
    rig.f.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(status, body));
    testsupport::await(openSubscriptionInWorkspace(rig.shell, *rig.f.api, rig.controller, QStringLiteral("s1")));
    // A failed attempt must not leave a session behind, whatever the cause of the failure.
    QVERIFY(!rig.controller.hasSession());
    QTRY_VERIFY(rig.window->currentSnack());
    QCOMPARE(rig.window->currentSnack()->text(), snack);
}

void TestWorkspacePage::renderScreens()
{
    // The sample panel's workspace account: seven services, two sharing one session.
    testsupport::SamplePanel panel;
    QVERIFY(panel.listen());
    ClientFixture client(panel.server().baseUrl(), {}, ClientFixture::kTimeouts);
    // The token is stored before the first request, so the subscriptions fetched are those of this
    // account.
    client.memory->values.insert(SettingsKeys::accessToken,
                                 QString::fromLatin1(panel.createSession(testsupport::SamplePanel::kWorkspacePhone)));
    SubscriptionsService service(*client.api);
    QList<Subscription> subscriptions = testsupport::await(service.fetchMySubscriptions());
    // Keeps only active services that have a workspace and are not features. The code below
    // dereferences the workspace of each remaining entry without checking, so this filter has to
    // run first.
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [](const Subscription &s) { return !s.workspace || !s.isActive || s.product.isFeature; }),
                        subscriptions.end());
    // Six tabs are filled without replacing one, and one more service is needed for the shared
    // session.
    QVERIFY(subscriptions.size() >= 7);

    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 860), QSize(1200, 800)}) {
            // Gives every combination its own file names, for example "dark-420" or "light-1200".
            const QString tag = theme + u'-' + QString::number(size.width());
            PageRig rig;
            QVERIFY(rig.signIn());
            WindowChrome chrome;
            // The title bar follows the theme controller, which applies the saved mode.
            rig.f.memory->values.insert(SettingsKeys::themeMode, theme);
            ThemeController themes(*rig.f.settings);
            // The saved mode is not necessarily applied when the constructor returns, so the title
            // bar is built only after the controller reports the wanted theme.
            QTRY_COMPARE(themes.isDark(), brightness == Brightness::dark);
            testsupport::applyTheme(brightness);
            rig.window->setTitleBar(new TitleBar(chrome, rig.controller, themes));
            rig.window->resize(size);
            QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));

            WorkspacePage::Services services = rig.services();
            services.buildChrome = buildWorkspaceChrome;
            // The picker loads from the sample panel through this client, while the rig's own
            // client only answers for sign-in. The client is declared outside the loops and so
            // outlives every page that uses it.
            services.makePicker = [&client](WorkspacePageOps &ops, WorkspaceTabId blank, QWidget *parent) {
                return makeNewTabPicker(*client.api, ops, blank, parent);
            };
            // A plain stand-in for the service's page: the web views have their own pictures.
            services.makeTabContent = [](TabWebViewArgs args, QWidget *parent) -> QWidget * {
                auto *content = new QLabel(serviceTitle(args.subscription), parent);
                content->setAlignment(Qt::AlignCenter);
                content->setAutoFillBackground(true);
                return content;
            };
            // Without this callback the page shows its own dialog, which is what the "replace"
            // picture needs.
            services.confirmReplace = {};
            const Subscription &first = subscriptions.first();
            rig.controller.beginSession({first, *first.workspace});
            rig.page = new WorkspacePage(std::move(services), first, *first.workspace);
            rig.shell->layout()->addWidget(rig.page);
            const auto shot = [&](const QString &name) {
                // Gives layout and painting time to settle before the picture is taken.
                QTest::qWait(200);
                return testsupport::saveScreen(*rig.window, QStringLiteral("workspace-%1-%2").arg(name, tag));
            };
            QVERIFY(shot(QStringLiteral("1-tab")));
            // Opens services in list order until count service tabs exist. Services already open
            // are skipped, as are those that would push out another tab, so no question ever
            // appears here.
            const auto openFree = [&](int count) {
                for (const Subscription &s : subscriptions) {
                    if (rig.page->tabs().serviceTabCount() >= count)
                        break;
                    if (!rig.page->tabs().findTabOf(s.id) && !rig.page->tabs().placeTab(s, *s.workspace).replaceTab)
                        rig.page->openSubscriptionTab(s, *s.workspace, std::nullopt);
                }
            };
            openFree(3);
            QTRY_COMPARE(rig.page->tabs().tabs().size(), 3);
            QVERIFY(shot(QStringLiteral("3-tabs")));

            // The service that shares its session with an open one asks first.
            const auto shared = std::find_if(subscriptions.cbegin(), subscriptions.cend(), [&](const Subscription &s) {
                return !rig.page->tabs().findTabOf(s.id) && rig.page->tabs().placeTab(s, *s.workspace).replaceTab;
            });
            if (shared != subscriptions.cend()) {
                rig.page->openSubscriptionTab(*shared, *shared->workspace, std::nullopt);
                // Two routes are the shell and the dialog above it.
                QTRY_COMPARE(rig.window->routeCount(), 2);
                QVERIFY(shot(QStringLiteral("replace")));
                // Takes the dialog away without choosing an answer, so the open tabs stay as they
                // are for the next step.
                rig.window->pop();
                QTRY_COMPARE(rig.window->routeCount(), 1);
            }
            openFree(6);
            QTRY_COMPARE(rig.page->tabs().serviceTabCount(), 6);
            // Shown directly rather than by opening a seventh service, so the picture does not
            // depend on one being available.
            showToast(tabLimitText());
            QVERIFY(shot(QStringLiteral("6-tabs-toast")));
            // The toasts of a tab's downloads, as its toast bar shows them.
            const QList<std::pair<QString, QString>> downloadToasts{
                {QStringLiteral("download-running"), QStringLiteral("در حال دانلود…")},
                {QStringLiteral("download-saved"),
                 QStringLiteral("ذخیره شد: ") + isolateLeftToRight(QStringLiteral("/home/maryam/Downloads/Tarovel/گزارش فروش فصل پاییز ۱۴۰۵.pdf"))},
                {QStringLiteral("download-too-big"),
                 QStringLiteral("این فایل برای دانلود در اپ خیلی بزرگ است؛ از نسخهٔ وب بگیرید.")},
                {QStringLiteral("download-failed"), QStringLiteral("دانلود نشد. دوباره تلاش کنید.")},
            };
            for (const auto &[name, text] : downloadToasts) {
                // Only the saved file's toast carries an action button; its callback is empty
                // because nobody presses it here.
                if (name == u"download-saved")
                    showToast(text, QStringLiteral("باز کردن"), 6, [] {});
                else
                    showToast(text);
                QVERIFY(shot(name));
            }
            toastNotifier()->hide();
            rig.page->newBlankTab();
            auto *picker = rig.page->tabContent(rig.page->tabs().current());
            // More than three child widgets means the picker has been filled with content and is
            // no longer empty.
            QTRY_VERIFY(picker && picker->findChildren<QWidget *>().size() > 3);
            QTest::qWait(500);
            QVERIFY(shot(QStringLiteral("picker")));
        }
    }
}

// The test class with Q_OBJECT is defined in this source file, so its moc file is included at the
// end, after the class is known.
QTEST_MAIN(TestWorkspacePage)
#include "tst_workspace_page.moc"
