/*
 * Exercises the workspace controller as a state machine: a session is closed, shown or hidden, and
 * a generation number tells one session from the next. Helpers build sample subscriptions,
 * workspaces and tabs, and one of them drives a controller into a chosen starting state, after
 * which a test applies one operation and checks the state, the tab list and how often the change
 * signal fired. A recording widget stands in for the workspace page, so tests can see which
 * services are handed on as tabs. Table-driven tests get their rows from the slot of the same name
 * ending in _data, which Qt Test runs first. Tests work on local controllers, so no state passes
 * from one to the next.
 */
#include "client/workspace/workspace_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace tarovel;

namespace {

// A path that counts as a conversation: the prefix /c/ followed by a 36-character id in 8-4-4-4-12
// form. The tests that shorten it or append it to an address rely on that exact length and on the
// leading slash.
const QString kConversation = QStringLiteral("/c/0123abcd-4567-89ef-0123-456789abcdef");

Subscription subscription(const QString &id)
{
    Subscription s;
    s.id = id;
    s.isActive = true;
    s.product.id = QStringLiteral("p1");
    s.product.name = QStringLiteral("ChatGPT");
    return s;
}

// Both variants share the same plain address and differ in pinnedUrl alone. With pinned false that
// field keeps its default, which is the case where a conversation path cannot be used to start a
// session.
Workspace workspace(bool pinned)
{
    Workspace w;
    w.url = QStringLiteral("https://chat.tarovel.example/");
    w.cookieDomain = QStringLiteral(".tarovel.example");
    w.choiceCookie = QStringLiteral("mg_ws_a1");
    if (pinned)
        w.pinnedUrl = QStringLiteral("https://panel.tarovel.example/api/workspace/s1");
    return w;
}

// A live workspace page as the controller sees it: it records the tabs it is handed.
class TabPage : public QWidget, public ServiceTabTarget
{
public:
    // Holds copies of what a call passed in, so a test can still inspect them after the caller's
    // temporaries are gone.
    struct Opened
    {
        QString subscriptionId;
        Workspace workspace;
        std::optional<QString> path;
    };

    // Records the call and does nothing else. In particular it publishes no tab list back, so a
    // controller's openTabs() stays as the test set it even after a service has been handed over.
    void openSubscriptionTab(const Subscription &subscription, const Workspace &workspace,
                             const std::optional<QString> &path) override
    {
        opened.append({subscription.id, workspace, path});
    }

    // In call order, so index 0 is the first service handed over.
    QList<Opened> opened;
};

// The states that enter() can produce. In all three of them two sessions have been begun, so
// closed here means ended, not untouched.
enum class Start { closed, shown, hidden };
// The last two differ in the number given to resetIfGeneration(): after enter() the current
// generation is 2 and the old one is 1.
enum class Op { hide, show, reset, resetCurrentGeneration, resetOldGeneration };

OpenTabInfo tab(const QString &id, const QString &title, const QString &productId, bool current)
{
    OpenTabInfo info;
    info.subscriptionId = id;
    info.title = title;
    info.product.id = productId;
    info.product.name = QStringLiteral("ChatGPT");
    info.isCurrent = current;
    return info;
}

// A controller with two sessions begun, so an "old" generation exists.
void enter(WorkspaceController &c, Start start)
{
    // Two calls take the generation from 0 to 2. The second session, sub-1, is the one that tests
    // find afterwards.
    c.beginSession({QStringLiteral("old")});
    c.beginSession({QStringLiteral("sub-1")});
    // Published before hiding or resetting, so that a hidden session has a tab to keep and a
    // closed one had a tab to lose.
    c.publishOpenTabs({tab(QStringLiteral("sub-1"), QStringLiteral("کار"), QStringLiteral("p1"), true)});
    if (start == Start::hidden)
        c.hideWorkspace();
    if (start == Start::closed)
        c.resetWorkspace();
}

} // namespace

// These declarations let the types travel through QVariant for addColumn and QFETCH. The macro has
// to stand at global scope and ahead of those uses, which is why it follows the closing of the
// anonymous namespace.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestWorkspaceController : public QObject
{
    Q_OBJECT

private slots:
    void startsClosed()
    {
        WorkspaceController c;
        QVERIFY(!c.hasSession());
        QVERIFY(!c.shown());
        // Zero is the value before any session. Each beginSession() adds one, and ending a session
        // does not take it back.
        QCOMPARE(c.generation(), 0);
        QVERIFY(c.openTabs().isEmpty());
        QCOMPARE(c.attachedPage(), nullptr);
        QVERIFY(!c.hasSectionOpener());
        QCOMPARE(&WorkspaceController::instance(), &WorkspaceController::instance());
    }

    void beginSessionShowsAFreshSession()
    {
        WorkspaceController c;
        c.beginSession({QStringLiteral("a")});
        c.publishOpenTabs({tab(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("p"), true)});
        // Leaves a hidden session with one tab, so the next beginSession() has to replace the
        // session, show it and empty the list.
        c.hideWorkspace();
        QSignalSpy changed(&c, &WorkspaceController::changed);

        c.beginSession({QStringLiteral("b")});
        // Replacing the session, showing it and dropping the old tabs reach listeners as a single
        // signal, not one for each change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.generation(), 2);
        QVERIFY(c.shown());
        QCOMPARE(c.session()->subscription.id, QStringLiteral("b"));
        QVERIFY(c.openTabs().isEmpty());
    }

    // The state table: which operation leads from which state where, and
    // whether listeners hear of it.
    void transitions_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("notified");

        QTest::newRow("hide shown") << Start::shown << Op::hide << true << false << 1;
        QTest::newRow("hide hidden") << Start::hidden << Op::hide << true << false << 0;
        QTest::newRow("hide closed") << Start::closed << Op::hide << false << false << 0;
        QTest::newRow("show hidden") << Start::hidden << Op::show << true << true << 1;
        QTest::newRow("show shown") << Start::shown << Op::show << true << true << 0;
        QTest::newRow("show closed: nothing to show") << Start::closed << Op::show << false << false << 0;
        // resetWorkspace() ends the session without a signal, while resetIfGeneration() with the
        // current number ends it with one. A caller that relies on listeners hearing of the end
        // needs the second.
        QTest::newRow("reset shown, silently") << Start::shown << Op::reset << false << false << 0;
        QTest::newRow("reset hidden, silently") << Start::hidden << Op::reset << false << false << 0;
        QTest::newRow("current generation ends shown") << Start::shown << Op::resetCurrentGeneration << false << false << 1;
        QTest::newRow("current generation ends hidden") << Start::hidden << Op::resetCurrentGeneration << false << false << 1;
        // The number still matches here, as a reset leaves the generation at 2, but there is no
        // session left to end and so nothing to announce.
        QTest::newRow("current generation, already closed") << Start::closed << Op::resetCurrentGeneration << false << false << 0;
        // The guard for a page that closes late: it passes its own generation, 1, while the
        // controller is at 2, so the newer session stays shown and keeps its tab.
        QTest::newRow("old page closing keeps the newer session") << Start::shown << Op::resetOldGeneration << true << true << 0;
    }

    void transitions()
    {
        QFETCH(Start, start);
        QFETCH(Op, op);
        QFETCH(bool, session);
        QFETCH(bool, shown);
        QFETCH(int, notified);

        WorkspaceController c;
        enter(c, start);
        const int generation = c.generation();
        // Created after enter(), so that the signals from the setup are not counted.
        QSignalSpy changed(&c, &WorkspaceController::changed);

        switch (op) {
        case Op::hide: c.hideWorkspace(); break;
        case Op::show: c.showWorkspace(); break;
        case Op::reset: c.resetWorkspace(); break;
        case Op::resetCurrentGeneration: c.resetIfGeneration(generation); break;
        case Op::resetOldGeneration: c.resetIfGeneration(generation - 1); break;
        }

        QCOMPARE(c.hasSession(), session);
        QCOMPARE(c.shown(), shown);
        QCOMPARE(changed.count(), notified);
        // None of the operations in the table moves the generation, not even those that end the
        // session. Otherwise a number held by a page could match a later session by accident.
        QCOMPARE(c.generation(), generation);
        // The tab list lives and dies with the session: empty once it has ended, and still the one
        // tab from enter() when it was merely hidden or shown.
        if (!session)
            QVERIFY(c.openTabs().isEmpty());
        else
            QCOMPARE(c.openTabs().size(), 1);
    }

    void publishOpenTabsNotifiesOnlyOnADifference_data()
    {
        QTest::addColumn<QList<OpenTabInfo>>("next");
        QTest::addColumn<bool>("notifies");

        // The pair a, b has to stay equal to the list published at the start of the test function.
        // If the two drift apart, the rows that expect no signal fail.
        const OpenTabInfo a = tab(QStringLiteral("s1"), QStringLiteral("کار"), QStringLiteral("p1"), true);
        const OpenTabInfo b = tab(QStringLiteral("s2"), QStringLiteral("خانه"), QStringLiteral("p2"), false);
        OpenTabInfo renamedProduct = a;
        // Name and description change while the id stays p1. Tabs are compared by product id
        // alone, so this counts as the same list.
        renamedProduct.product.name = QStringLiteral("Claude");
        renamedProduct.product.description = QStringLiteral("other");
        OpenTabInfo otherProduct = a;
        otherProduct.product.id = QStringLiteral("p9");
        OpenTabInfo notCurrent = a;
        notCurrent.isCurrent = false;
        OpenTabInfo retitled = a;
        retitled.title = QStringLiteral("کار ۲");

        QTest::newRow("equal list") << QList<OpenTabInfo>{a, b} << false;
        QTest::newRow("product differs but for its id") << QList<OpenTabInfo>{renamedProduct, b} << false;
        QTest::newRow("product id") << QList<OpenTabInfo>{otherProduct, b} << true;
        QTest::newRow("current tab") << QList<OpenTabInfo>{notCurrent, b} << true;
        QTest::newRow("title") << QList<OpenTabInfo>{retitled, b} << true;
        // The same two tabs in another order count as a change, since the comparison goes position
        // by position.
        QTest::newRow("order") << QList<OpenTabInfo>{b, a} << true;
        QTest::newRow("one closed") << QList<OpenTabInfo>{a} << true;
        QTest::newRow("empty") << QList<OpenTabInfo>{} << true;
    }

    void publishOpenTabsNotifiesOnlyOnADifference()
    {
        QFETCH(QList<OpenTabInfo>, next);
        QFETCH(bool, notifies);

        WorkspaceController c;
        c.beginSession({QStringLiteral("s1")});
        c.publishOpenTabs({tab(QStringLiteral("s1"), QStringLiteral("کار"), QStringLiteral("p1"), true),
                           tab(QStringLiteral("s2"), QStringLiteral("خانه"), QStringLiteral("p2"), false)});
        // Starts counting after the first list is in place, so the count covers the second publish
        // only.
        QSignalSpy changed(&c, &WorkspaceController::changed);

        c.publishOpenTabs(next);
        QCOMPARE(changed.count(), notifies ? 1 : 0);
        if (notifies)
            QCOMPARE(c.openTabs(), next);
    }

    // The list handed out is a copy: changing it leaves the controller's alone.
    void openTabsCannotBeChangedFromOutside()
    {
        WorkspaceController c;
        c.beginSession({QStringLiteral("s1")});
        c.publishOpenTabs({tab(QStringLiteral("s1"), QStringLiteral("کار"), QStringLiteral("p1"), true)});
        // QList shares its data until one side writes. The write to the title detaches this copy,
        // and the append then grows the copy alone.
        QList<OpenTabInfo> tabs = c.openTabs();
        tabs[0].title = QStringLiteral("changed");
        tabs.append(tabs[0]);
        QCOMPARE(c.openTabs().size(), 1);
        QCOMPARE(c.openTabs()[0].title, QStringLiteral("کار"));
    }

    // A busy proxy refuses the service and leaves every state as it was.
    void openServiceRefusesWhileTheProxyIsBusy_data()
    {
        QTest::addColumn<Start>("start");
        QTest::newRow("closed") << Start::closed;
        QTest::newRow("hidden") << Start::hidden;
        QTest::newRow("shown") << Start::shown;
    }

    void openServiceRefusesWhileTheProxyIsBusy()
    {
        QFETCH(Start, start);
        WorkspaceController c;
        enter(c, start);
        TabPage page;
        c.attachWorkspaceView(&page);
        bool busy = true;
        // The check captures the flag by reference, so setting busy to false below changes the
        // answer without installing a new check. The controller therefore has to ask on each call
        // and not keep an earlier result.
        c.setProxyBusyCheck([&busy] { return busy; });
        const bool hadSession = c.hasSession();
        const bool wasShown = c.shown();
        const int generation = c.generation();
        QSignalSpy changed(&c, &WorkspaceController::changed);

        QVERIFY(!c.openService(subscription(QStringLiteral("s9")), workspace(false)));
        QCOMPARE(c.hasSession(), hadSession);
        QCOMPARE(c.shown(), wasShown);
        QCOMPARE(c.generation(), generation);
        QCOMPARE(changed.count(), 0);
        // A refusal also keeps the service from the page, even though one is attached.
        QVERIFY(page.opened.isEmpty());

        // The same call now succeeds from all three starting states, which shows that the refusal
        // left nothing behind that blocks a later attempt.
        busy = false;
        QVERIFY(c.openService(subscription(QStringLiteral("s9")), workspace(false)));
        QVERIFY(c.shown());
    }

    // Without a session the service starts one; a path reaches it only when
    // it names a conversation, and then only through a pinned address.
    void openServiceWithoutSessionStartsOne_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("pinnedCopy");

        const QString plain = QStringLiteral("https://chat.tarovel.example/");
        const QString pinnedBase = QStringLiteral("https://panel.tarovel.example/api/workspace/s1");
        // A pinned address alone is not enough: without a conversation path the session opens at
        // the plain address and is not marked as a pinned copy.
        QTest::newRow("no path") << true << std::optional<QString>() << plain << false;
        QTest::newRow("root is no conversation") << true << std::optional<QString>(QStringLiteral("/")) << plain << false;
        // Dropping the last character leaves /c/ and 35 characters of id, one short of the 36
        // needed, so the path is ignored and the service still opens.
        QTest::newRow("35 characters is no conversation")
            << true << std::optional<QString>(kConversation.chopped(1)) << plain << false;
        // The path is appended as it stands to the pinned address. Its leading slash is the
        // separator, so the base must not end in one.
        QTest::newRow("conversation through the pinned address")
            << true << std::optional<QString>(kConversation) << pinnedBase + kConversation << true;
        QTest::newRow("conversation without a pinned address")
            << false << std::optional<QString>(kConversation) << plain << false;
    }

    void openServiceWithoutSessionStartsOne()
    {
        QFETCH(bool, pinned);
        QFETCH(std::optional<QString>, path);
        QFETCH(QString, url);
        QFETCH(bool, pinnedCopy);

        WorkspaceController c;
        enter(c, Start::closed);
        const int generation = c.generation();
        QSignalSpy changed(&c, &WorkspaceController::changed);

        QVERIFY(c.openService(subscription(QStringLiteral("s2")), workspace(pinned), path));
        QCOMPARE(changed.count(), 1);
        // The closed controller is at generation 2, so the new session gets 3. Numbers go on from
        // the ended session and do not start again.
        QCOMPARE(c.generation(), generation + 1);
        QVERIFY(c.shown());
        QVERIFY(c.openTabs().isEmpty());
        QCOMPARE(c.session()->subscription.id, QStringLiteral("s2"));
        QCOMPARE(c.session()->workspace.url, url);
        QCOMPARE(c.session()->workspace.isPinnedCopy, pinnedCopy);
    }

    // A hidden session whose page still lives shows again and takes the
    // service as one more tab of the same page: no new generation.
    void openServiceOnAHiddenSessionAddsATab()
    {
        WorkspaceController c;
        enter(c, Start::hidden);
        TabPage page;
        c.attachWorkspaceView(&page);
        const int generation = c.generation();
        QList<bool> shownWhenNotified;
        // A spy would give the count but not the state at that moment. The slot runs directly
        // within the signal, so it reads shown() as a listener would; a single true means one
        // notification, sent after the workspace became visible.
        connect(&c, &WorkspaceController::changed, &c, [&] { shownWhenNotified.append(c.shown()); });

        QVERIFY(c.openService(subscription(QStringLiteral("s3")), workspace(true), QStringLiteral("/")));
        QCOMPARE(shownWhenNotified, QList<bool>{true});
        QCOMPARE(c.generation(), generation);
        QCOMPARE(c.session()->subscription.id, QStringLiteral("sub-1"));
        // The controller does not add the new tab to the list itself. The list changes through
        // publishOpenTabs(), which this recording page does not call.
        QCOMPARE(c.openTabs().size(), 1);
        QCOMPARE(page.opened.size(), 1);
        QCOMPARE(page.opened[0].subscriptionId, QStringLiteral("s3"));
        // The page gets the workspace unaltered, pinned address included. Unlike the start of a
        // session, adding a tab does not rewrite the url.
        QCOMPARE(page.opened[0].workspace, workspace(true));
        // The root path was passed in, but as it names no conversation it reaches the page as no
        // path at all.
        QCOMPARE(page.opened[0].path, std::nullopt);

        // The session is already shown by now, so this also covers adding a tab to a visible
        // workspace. The conversation path is passed through whole.
        QVERIFY(c.openService(subscription(QStringLiteral("s4")), workspace(true), kConversation));
        QCOMPARE(page.opened.size(), 2);
        QCOMPARE(page.opened[1].path, std::optional<QString>(kConversation));
        QCOMPARE(c.generation(), generation);
    }

    // A session whose page has gone gets a fresh page: a new generation.
    void openServiceAfterThePageWentStartsAFreshSession()
    {
        WorkspaceController c;
        enter(c, Start::hidden);
        auto page = std::make_unique<TabPage>();
        c.attachWorkspaceView(page.get());
        // Destroys the page without a call to detachWorkspaceView(). The session is still there,
        // yet with no page to take a tab the controller has to begin again.
        page.reset();
        const int generation = c.generation();

        QVERIFY(c.openService(subscription(QStringLiteral("s5")), workspace(false)));
        QCOMPARE(c.generation(), generation + 1);
        QCOMPARE(c.session()->subscription.id, QStringLiteral("s5"));
        QVERIFY(c.shown());
        QVERIFY(c.openTabs().isEmpty());
    }

    void detachLeavesANewerPageAttached()
    {
        WorkspaceController c;
        QSignalSpy changed(&c, &WorkspaceController::changed);
        QWidget oldPage;
        QWidget newPage;
        c.attachWorkspaceView(&oldPage);
        c.attachWorkspaceView(&newPage);
        // The order when one page replaces another: the new page attaches before the old one
        // detaches. Detaching must compare the page given with the attached one, or the late call
        // would drop the new page.
        c.detachWorkspaceView(&oldPage);
        QCOMPARE(c.attachedPage(), &newPage);
        c.detachWorkspaceView(&newPage);
        QCOMPARE(c.attachedPage(), nullptr);
        // Attaching, replacing and detaching a page are not changes that listeners hear of.
        QCOMPARE(changed.count(), 0);
    }

    void aDestroyedPageIsNoLongerAttached()
    {
        WorkspaceController c;
        auto page = std::make_unique<QWidget>();
        c.attachWorkspaceView(page.get());
        page.reset();
        // The controller must not keep a dangling pointer when a page is deleted without being
        // detached first; it reports null instead.
        QCOMPARE(c.attachedPage(), nullptr);
    }

    // The workspace is hidden before the section opens, so the section is
    // what the user sees.
    void hideAndOpenSection()
    {
        WorkspaceController c;
        c.beginSession({QStringLiteral("s1")});
        QObject shell;
        QList<bool> shownWhenOpened;
        QList<PanelLinkTarget> opened;
        c.setSectionOpener(&shell, [&](PanelLinkTarget target) {
            opened.append(target);
            shownWhenOpened.append(c.shown());
        });

        // Without a target the call just hides the workspace, and the opener is not run even
        // though one is set.
        c.hideWorkspaceAndOpenSection(std::nullopt);
        QVERIFY(!c.shown());
        QVERIFY(opened.isEmpty());

        // Shown again first, so that the false recorded by the opener comes from the hiding within
        // the next call and not from the one before.
        c.showWorkspace();
        c.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QCOMPARE(opened, QList<PanelLinkTarget>{PanelLinkTarget::backup});
        QCOMPARE(shownWhenOpened, QList<bool>{false});
    }

    void hideAndOpenSectionWithoutOpenerOnlyHides()
    {
        WorkspaceController c;
        c.beginSession({QStringLiteral("s1")});
        // With no opener set the target is dropped and the call still hides. The session survives
        // and can be shown again.
        c.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QVERIFY(!c.shown());
        QVERIFY(c.hasSession());
    }

    // A disposed shell removes its opener only while it is still its own.
    void sectionOpenerBelongsToItsOwner()
    {
        WorkspaceController c;
        QObject oldShell;
        QObject newShell;
        int newCalls = 0;
        // QFAIL inside the lambda records the failure and returns from the lambda only; that is
        // enough to fail the test if the replaced opener is run.
        c.setSectionOpener(&oldShell, [](PanelLinkTarget) { QFAIL("old opener ran"); });
        c.setSectionOpener(&newShell, [&](PanelLinkTarget) { ++newCalls; });
        // The old shell goes after the new one has registered. The owner passed here is no longer
        // the current one, so the call has no effect.
        c.clearSectionOpener(&oldShell);
        QVERIFY(c.hasSectionOpener());
        c.beginSession({QStringLiteral("s1")});
        c.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
        QCOMPARE(newCalls, 1);
        c.clearSectionOpener(&newShell);
        QVERIFY(!c.hasSectionOpener());
    }

    void sectionOpenerGoesWithItsOwner()
    {
        WorkspaceController c;
        auto shell = std::make_unique<QObject>();
        c.setSectionOpener(shell.get(), [](PanelLinkTarget) { QFAIL("opener of a destroyed shell ran"); });
        // The shell is destroyed without clearSectionOpener(). The opener has to go with its
        // owner, since it may capture things that die with the shell.
        shell.reset();
        QVERIFY(!c.hasSectionOpener());
        c.beginSession({QStringLiteral("s1")});
        // Runs the path that would call the opener. If it had outlived its owner, its QFAIL would
        // fail the test here.
        c.hideWorkspaceAndOpenSection(PanelLinkTarget::backup);
    }
};

// The tests create widgets, so the target has to be built with Qt Widgets for this macro to set up
// a QApplication. The moc include after it is needed because a class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestWorkspaceController)
#include "tst_workspace_controller.moc"
