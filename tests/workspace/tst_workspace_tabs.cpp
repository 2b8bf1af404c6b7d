/*
 * Exercises the workspace tab model through a small text notation. build() turns a strip such as
 * "a *b +" into a WorkspaceTabs, a test calls the operation under test, and the describe() helpers
 * turn the result back into text for comparison. The strip order and the view order are checked
 * separately, because moving a tab changes the first and not the second. The rest covers tab keys,
 * titles, and the mapping of codes and key events to actions. Tests share only constants and build
 * their own model, so they can run in any order.
 */
#include "client/workspace/workspace_tabs.h"

#include "tests/support/sample_workspaces.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTest>

using namespace tarovel;

namespace {

// tabKeys_data() appends a path to this base to get a URL that ties a tab to its subscription.
const QString kPanel = testsupport::kSamplePinnedBase;

// Every sample has the same title, so only the id tells tabs apart in the expected strings.
Subscription subscription(const QString &id)
{
    return testsupport::sampleSubscription(id, QStringLiteral("ChatGPT"));
}

// With pinned set, the workspace merely offers a pinned URL and still keys by its cookie;
// pinnedCopy() is what turns it into a copy on that URL.
Workspace workspace(const QString &cookieOwner, bool pinned = false)
{
    return testsupport::sampleWorkspace(cookieOwner, pinned);
}

QString describe(const WorkspaceTab &tab)
{
    // The blank test has to come first: the line after it dereferences subscription and workspace,
    // which only a service tab can be relied on to carry.
    if (tab.isBlank())
        return QStringLiteral("+");
    return tab.subscription->id + (tab.workspace->isPinnedCopy ? QStringLiteral("^") : QString());
}

// The strip as "a *b +": ids of service tabs, "+" for the blank tab, "^" for
// a tab on a pinned copy, "*" before the current tab.
QString describe(const WorkspaceTabs &tabs)
{
    QStringList parts;
    // The marker goes in front of whatever the tab describes as, so a current blank tab reads "*+"
    // and a current pinned copy of a reads "*a^".
    for (const WorkspaceTab &t : tabs.tabs())
        parts << (t.id == tabs.current() ? QStringLiteral("*") : QString()) + describe(t);
    return parts.join(u' ');
}

QString describeViews(const WorkspaceTabs &tabs)
{
    // Lists the views in their own order and without "*", so a result can differ from describe()
    // both in order and in marker.
    QStringList parts;
    // The lookup is dereferenced unchecked: each id in views() must still name a listed tab.
    for (const WorkspaceTabId id : tabs.views())
        parts << describe(*tabs.tab(id));
    return parts.join(u' ');
}

// The page's tabs after opening them in the order given; a service's cookie is
// its own unless written "a=b" (subscription a, cookie of b). Each service
// token must name a new subscription.
WorkspaceTabs build(const QString &strip)
{
    // Example: "x b=a^ a" opens x with its own cookie, then b on a pinned copy of a's workspace,
    // then a with its own cookie.
    QStringList tokens = strip.split(u' ', Qt::SkipEmptyParts);
    // Empty until the first token, because a WorkspaceTabs is constructed from its first service.
    // The strip must therefore name at least one service and start with one, not with "+".
    std::optional<WorkspaceTabs> tabs;
    std::optional<WorkspaceTabId> current;
    for (QString token : tokens) {
        // The "*" is stripped before the other tests so that "*+" is still recognised as the blank
        // tab.
        const bool isCurrent = token.startsWith(u'*');
        if (isCurrent)
            token.remove(0, 1);
        if (token == QStringLiteral("+")) {
            Q_ASSERT(tabs);
            tabs->newBlankTab();
        } else {
            const bool onPinnedCopy = token.endsWith(u'^');
            if (onPinnedCopy)
                token.chop(1);
            // Without "=" the list has one part, so first() and last() are the same and the
            // service gets its own cookie. "b=a" gives subscription b and cookie owner a.
            const QStringList parts = token.split(u'=');
            const Subscription s = subscription(parts.first());
            const Workspace w = workspace(parts.last(), onPinnedCopy);
            if (!tabs) {
                Q_ASSERT(!onPinnedCopy);
                tabs.emplace(s, w);
            } else {
                // pinnedCopy() is dereferenced here, which relies on w having been made with a
                // pinned URL; onPinnedCopy passed that flag a few lines up.
                const Workspace opened = onPinnedCopy ? *pinnedCopy(w) : w;
                // The placement is written by hand instead of coming from placeTab(), so neither
                // the limit nor a shared cookie alters the strip. With no source tab and nothing
                // to replace, the tab is appended.
                tabs->openTab(std::nullopt, s, {opened, std::nullopt, false});
            }
        }
        // A newly opened tab sits at the end of the strip, so last() is the tab this token made. A
        // second "+" would break that, since the existing blank tab is reused.
        if (isCurrent)
            current = tabs->tabs().last().id;
    }
    // Done after the loop because each opening makes its own tab current. Without a "*" the last
    // opened tab stays current: "a b" becomes "a *b".
    if (current)
        tabs->activateTab(*current);
    return std::move(*tabs);
}

// The index counts in the present strip order, so take the id after any reordering and before a
// call that shifts tabs.
WorkspaceTabId idAt(const WorkspaceTabs &tabs, int index)
{
    return tabs.tabs().at(index).id;
}

// -1 for none, else the strip index of the tab.
int indexOfId(const WorkspaceTabs &tabs, std::optional<WorkspaceTabId> id)
{
    // An id that is set but not in the strip gives -2, so a stale id cannot pass for the -1 that
    // tests expect when there is none.
    if (!id)
        return -1;
    for (int i = 0; i < tabs.tabs().size(); ++i) {
        if (tabs.tabs().at(i).id == *id)
            return i;
    }
    return -2;
}

// Exactly as many services as may be open at once; one more own session is refused.
const QString kSixServices = QStringLiteral("a b c d e f");

} // namespace

// Test data columns carry values through Qt's meta-type system, which is why both types are
// declared. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TabClose)
Q_DECLARE_METATYPE(Workspace)

class TestWorkspaceTabs : public QObject
{
    Q_OBJECT

private slots:
    // Two key forms are expected: "ck:" with the cookie name when the tab depends on the cookie,
    // and "sub:" with the subscription id when it runs on a pinned URL.
    void tabKeys_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<QString>("key");

        Workspace onPinnedUrl = workspace(QStringLiteral("a"));
        // Only the URL changes here, without going through pinnedCopy(); a URL under the pinned
        // base is enough to give the "sub:" key.
        onPinnedUrl.url = kPanel + QStringLiteral("x1/proxy");
        QTest::newRow("choice cookie") << workspace(QStringLiteral("a")) << QStringLiteral("ck:mg_ws_a");
        QTest::newRow("a pinned URL on offer does not bind the tab")
            << workspace(QStringLiteral("a"), true) << QStringLiteral("ck:mg_ws_a");
        QTest::newRow("pinned copy") << *pinnedCopy(workspace(QStringLiteral("a"), true)) << QStringLiteral("sub:s1");
        QTest::newRow("loaded from a pinned URL") << onPinnedUrl << QStringLiteral("sub:s1");
    }

    void tabKeys()
    {
        // The subscription is s1 while the cookie belongs to a, so the key shows which of the two
        // it was derived from.
        QFETCH(Workspace, workspace);
        QFETCH(QString, key);
        QCOMPARE(workspaceTabKey(subscription(QStringLiteral("s1")), workspace), key);
    }

    void titles()
    {
        WorkspaceTabs tabs = build(QStringLiteral("a +"));
        QCOMPARE(tabTitle(tabs.tabs().at(1)), QStringLiteral("تب جدید"));
        QCOMPARE(tabTitle(tabs.tabs().at(0)), QStringLiteral("ChatGPT"));

        // Works on a copy, so the new title does not reach the strip. The spaces around it are
        // expected back: titles are not trimmed.
        WorkspaceTab named = tabs.tabs().at(0);
        named.subscription->title = QStringLiteral(" کار ");
        QCOMPARE(tabTitle(named), QStringLiteral(" کار "));
        // The escape is a zero-width non-joiner, spelled out because it is invisible in an editor;
        // the comparison is exact, so it has to match.
        QCOMPARE(tabLimitText(), QStringLiteral("حداکثر ۶ سرویس همزمان باز می\u200cشود؛ اول یکی را ببندید."));
    }

    void startsWithTheSessionsService()
    {
        // The first service is current and has a view at once, with no activateTab() call.
        const WorkspaceTabs tabs(subscription(QStringLiteral("a")), workspace(QStringLiteral("a")));
        QCOMPARE(describe(tabs), QStringLiteral("*a"));
        QCOMPARE(describeViews(tabs), QStringLiteral("a"));
        QCOMPARE(tabs.currentTab().workspace, workspace(QStringLiteral("a")));
    }

    // The new service is "n" with the cookie of cookieOwner.
    void placement_data()
    {
        // replaceIndex is a strip index, or -1 for no replacement. onPinnedCopy says whether the
        // placement should carry the pinned copy in place of the given workspace.
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("cookieOwner");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("replaceIndex");
        QTest::addColumn<bool>("limitReached");
        QTest::addColumn<bool>("onPinnedCopy");

        QTest::newRow("own session, room") << "a b" << "n" << false << -1 << false << false;
        // n would use the cookie that b at index 1 already holds, so b has to give way.
        QTest::newRow("shared session is replaced") << "a b" << "b" << false << 1 << false << false;
        // The cookie is taken by a, but the pinned URL lets n run without it, so a stays open.
        QTest::newRow("shared session with a pinned URL opens beside it")
            << "a b" << "a" << true << -1 << false << true;
        QTest::newRow("six services: own session refused") << kSixServices << "n" << false << -1 << true << false;
        // Swapping n for c keeps the count at six, so the limit does not apply.
        QTest::newRow("six services: replacing needs no room") << kSixServices << "c" << false << 2 << false << false;
        // The pinned copy would be a seventh service next to c. The placement is refused yet still
        // names the copy as its workspace.
        QTest::newRow("six services: pinned copy still needs room")
            << kSixServices << "c" << true << -1 << true << true;
        // Five services and a blank tab leave room for a sixth service.
        QTest::newRow("the blank tab is not counted") << "a b c d e +" << "n" << false << -1 << false << false;
        QTest::newRow("six services and a blank one") << "a b c d e f +" << "n" << false << -1 << true << false;
        // b at index 1 came from a's workspace but runs on a pinned copy, so the search must pass
        // over it and find the real cookie holder at index 2.
        QTest::newRow("a tab on a pinned copy holds no cookie") << "x b=a^ a" << "a" << false << 2 << false << false;
    }

    void placement()
    {
        QFETCH(QString, strip);
        QFETCH(QString, cookieOwner);
        QFETCH(bool, pinned);
        QFETCH(int, replaceIndex);
        QFETCH(bool, limitReached);
        QFETCH(bool, onPinnedCopy);

        // The strip is const: placeTab() only works out a decision, and openTab() is what carries
        // it out.
        const WorkspaceTabs tabs = build(strip);
        const Workspace given = workspace(cookieOwner, pinned);
        const TabPlacement placed = tabs.placeTab(subscription(QStringLiteral("n")), given);
        QCOMPARE(indexOfId(tabs, placed.replaceTab), replaceIndex);
        QCOMPARE(placed.limitReached, limitReached);
        QCOMPARE(placed.workspace, onPinnedCopy ? *pinnedCopy(given) : given);
    }

    // A seventh service changes nothing; a blank tab still opens, only once.
    void limitLeavesRoomForTheBlankTab()
    {
        WorkspaceTabs tabs = build(kSixServices);
        QVERIFY(tabs.placeTab(subscription(QStringLiteral("n")), workspace(QStringLiteral("n"))).limitReached);
        QCOMPARE(describe(tabs), QStringLiteral("a b c d e *f"));

        const WorkspaceTabId blank = tabs.newBlankTab();
        QCOMPARE(describe(tabs), QStringLiteral("a b c d e f *+"));
        // Leaving the blank tab first makes the next call prove two things: it returns the id of
        // the existing blank tab, and it makes that tab current again.
        tabs.activateTab(idAt(tabs, 0));
        QCOMPARE(tabs.newBlankTab(), blank);
        QCOMPARE(describe(tabs), QStringLiteral("a b c d e f *+"));
        QCOMPARE(describeViews(tabs), QStringLiteral("a b c d e f +"));
    }

    void confirmationHolds_data()
    {
        // Compares the placement the user agreed to with one worked out later. It still holds when
        // nothing would be replaced now, or the same tab as agreed; a tab the user was not asked
        // about must not go.
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<int>("now");
        QTest::addColumn<bool>("holds");

        QTest::newRow("same tab") << 1 << 1 << true;
        QTest::newRow("that tab went meanwhile") << 1 << -1 << true;
        QTest::newRow("another tab would now go") << 1 << 2 << false;
        QTest::newRow("a tab would now go unasked") << -1 << 2 << false;
        QTest::newRow("nothing to replace") << -1 << -1 << true;
    }

    void confirmationHolds()
    {
        QFETCH(int, confirmed);
        QFETCH(int, now);
        QFETCH(bool, holds);
        // A negative id leaves replaceTab unset. The ids need not exist in a strip, since the
        // check is static and compares only the two placements.
        const auto placement = [](int id) {
            TabPlacement p;
            if (id >= 0)
                p.replaceTab = WorkspaceTabId(id);
            return p;
        };
        QCOMPARE(WorkspaceTabs::placementStillHolds(placement(confirmed), placement(now)), holds);
    }

    // "n" opens; fromIndex is the tab the pick came from (-1: none), and
    // replaceIndex the tab the placement replaces.
    void opening_data()
    {
        // after and views are the two orders once n is open. replaced describes the tab that
        // openTab() removed, and closeAfterIndex is the tab it leaves for the caller to close.
        QTest::addColumn<QString>("strip");
        QTest::addColumn<bool>("lastMovedToFront");
        QTest::addColumn<int>("fromIndex");
        QTest::addColumn<int>("replaceIndex");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<int>("closeAfterIndex");

        QTest::newRow("appended") << "*a b" << false << -1 << -1 << "a b *n" << "a b n" << "" << -1;
        // n takes the blank tab's slot in the strip, but its view is a new one and goes last: "a b
        // n".
        QTest::newRow("takes the blank tab's place") << "a + b" << false << 1 << -1 << "a *n b" << "a b n" << "+" << -1;
        QTest::newRow("replaces a shared session in place")
            << "a b c" << false << -1 << 1 << "a *n c" << "a c n" << "b" << -1;
        // n takes a's slot, so the blank tab it was picked from is left over. It stays listed at
        // index 2 and is reported through closeAfter.
        QTest::newRow("replacing from the blank tab closes it")
            << "a b +" << false << 2 << 0 << "*n b +" << "b + n" << "a" << 2;
        // The move gives the strip "c a b", so index 0 is c. n takes that front slot, while the
        // views "a b c" lose c and gain n at the end.
        QTest::newRow("replacing a moved tab keeps its strip slot")
            << "a b c" << true << -1 << 0 << "*n a b" << "a b n" << "c" << -1;
    }

    void opening()
    {
        QFETCH(QString, strip);
        QFETCH(bool, lastMovedToFront);
        QFETCH(int, fromIndex);
        QFETCH(int, replaceIndex);
        QFETCH(QString, after);
        QFETCH(QString, views);
        QFETCH(QString, replaced);
        QFETCH(int, closeAfterIndex);

        WorkspaceTabs tabs = build(strip);
        // Must run before the indexes below are turned into ids, as the data rows count in the
        // moved strip.
        if (lastMovedToFront)
            QVERIFY(tabs.reorderTab(int(tabs.tabs().size()) - 1, 0));
        std::optional<WorkspaceTabId> from;
        if (fromIndex >= 0)
            from = idAt(tabs, fromIndex);
        TabPlacement placement{workspace(QStringLiteral("n")), std::nullopt, false};
        if (replaceIndex >= 0)
            placement.replaceTab = idAt(tabs, replaceIndex);

        const OpenedTab opened = tabs.openTab(from, subscription(QStringLiteral("n")), placement);
        QCOMPARE(describe(tabs), after);
        QCOMPARE(describeViews(tabs), views);
        QCOMPARE(opened.id, tabs.current());
        // The replaced tab has already left the strip, so it can only be described from what
        // openTab() hands back.
        QCOMPARE(opened.replaced ? describe(*opened.replaced) : QString(), replaced);
        // Looked up in the strip as it is after opening.
        QCOMPARE(indexOfId(tabs, opened.closeAfter), closeAfterIndex);
    }

    // Picking a service that is already open.
    void activatingAnOpenService()
    {
        WorkspaceTabs tabs = build(QStringLiteral("a b *+"));
        // Remembered while it is still current; after the switch below, current() is another tab.
        const WorkspaceTabId blank = tabs.current();
        const std::optional<WorkspaceTabId> open = tabs.findTabOf(QStringLiteral("a"));
        QCOMPARE(indexOfId(tabs, open), 0);
        QVERIFY(!tabs.findTabOf(QStringLiteral("n")));

        QVERIFY(tabs.activateTab(*open));
        // The second call returns false because the tab is already current: the result reports a
        // change, not whether the tab exists.
        QVERIFY(!tabs.activateTab(*open));
        // Only a listed blank tab is offered for closing. No source tab, a service tab, or a blank
        // tab that has since been closed gives nothing.
        QCOMPARE(tabs.blankToCloseAfterActivating(blank), blank);
        QVERIFY(!tabs.blankToCloseAfterActivating(std::nullopt));
        QVERIFY(!tabs.blankToCloseAfterActivating(idAt(tabs, 1)));
        // Closed after the switch, so a stays current and no neighbour has to be chosen.
        QCOMPARE(tabs.closeTab(blank), TabClose::removed);
        QVERIFY(!tabs.blankToCloseAfterActivating(blank));
        QCOMPARE(describe(tabs), QStringLiteral("*a b"));
    }

    void closing_data()
    {
        // Closing the current tab selects the one that slides into its index, or the new last tab
        // if there is none: "a *b c" without b is "a *c".
        QTest::addColumn<QString>("strip");
        QTest::addColumn<int>("closeIndex");
        QTest::addColumn<TabClose>("result");
        QTest::addColumn<QString>("after");

        QTest::newRow("the next tab slides in") << "a *b c" << 1 << TabClose::removed << "a *c";
        QTest::newRow("the last tab: the new last") << "a b *c" << 2 << TabClose::removed << "a *b";
        QTest::newRow("the first tab") << "*a b c" << 0 << TabClose::removed << "*b c";
        QTest::newRow("another tab keeps the current one") << "*a b c" << 2 << TabClose::removed << "*a b";
        QTest::newRow("the blank tab") << "a *+" << 1 << TabClose::removed << "*a";
        // The strip never becomes empty: the only tab stays listed and current, and the result
        // tells the caller to close the workspace instead.
        QTest::newRow("the only tab closes the workspace") << "*a" << 0 << TabClose::closesWorkspace << "*a";
        QTest::newRow("a tab no longer listed") << "*a b" << -1 << TabClose::notListed << "*a b";
    }

    void closing()
    {
        QFETCH(QString, strip);
        QFETCH(int, closeIndex);
        QFETCH(TabClose, result);
        QFETCH(QString, after);

        WorkspaceTabs tabs = build(strip);
        WorkspaceTabId id = 0;
        if (closeIndex >= 0) {
            id = idAt(tabs, closeIndex);
        } else {
            // Opening and closing a blank tab yields an id that was once valid but is no longer
            // listed. That moves the current tab, so the first one is activated again to match the
            // row's "*a b".
            id = tabs.newBlankTab();
            tabs.closeTab(id);
            tabs.activateTab(idAt(tabs, 0));
        }
        QCOMPARE(tabs.closeTab(id), result);
        QCOMPARE(describe(tabs), after);
        // Nothing is reordered here, so the views must match the strip once the marker is removed.
        QCOMPARE(describeViews(tabs), QString(after).remove(u'*'));
    }

    void cycling_data()
    {
        // delta is one step right or left, wrapping at both ends; the blank tab counts as a stop
        // like any other.
        QTest::addColumn<QString>("strip");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("after");

        QTest::newRow("forward") << "*a b c" << 1 << "a *b c";
        QTest::newRow("forward wraps") << "a b *c" << 1 << "*a b c";
        QTest::newRow("backward") << "a *b c" << -1 << "*a b c";
        QTest::newRow("backward wraps") << "*a b c" << -1 << "a b *c";
        QTest::newRow("through the blank tab") << "a *b +" << 1 << "a b *+";
        QTest::newRow("two tabs") << "*a b" << -1 << "a *b";
        QTest::newRow("one tab stays") << "*a" << 1 << "*a";
    }

    void cycling()
    {
        QFETCH(QString, strip);
        QFETCH(int, delta);
        QFETCH(QString, after);

        WorkspaceTabs tabs = build(strip);
        QCOMPARE(tabs.cycleTab(delta), describe(tabs) != after);
        QCOMPARE(describe(tabs), after);
    }

    // The strip follows the strip's order after a move; the views never move.
    void cyclingFollowsTheStrip()
    {
        WorkspaceTabs tabs = build(QStringLiteral("*a b c"));
        // Gives "c *a b": the move leaves a current, so one step back lands on c.
        QVERIFY(tabs.reorderTab(2, 0));
        QVERIFY(tabs.cycleTab(-1));
        QCOMPARE(describe(tabs), QStringLiteral("*c a b"));
        QCOMPARE(describeViews(tabs), QStringLiteral("a b c"));
    }

    // newIndex is the slot the tab is dropped before.
    void reordering_data()
    {
        // Slots are counted before the tab is taken out, so moving right lands one index lower:
        // from 0 to 2 drops a before c, giving "b *a c d" with a at index 1. With four tabs the
        // valid slots are 0 to 4, where 4 means the end.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");

        QTest::newRow("one step right") << 0 << 2 << "b *a c d";
        QTest::newRow("to the end") << 0 << 4 << "b c d *a";
        QTest::newRow("to the front") << 3 << 0 << "d *a b c";
        QTest::newRow("one step left") << 2 << 1 << "*a c b d";
        // The slot before the right neighbour is where the tab already stands, so this counts as
        // no move, just like dropping it onto itself.
        QTest::newRow("before its right neighbour: no move") << 1 << 2 << "*a b c d";
        QTest::newRow("onto itself") << 1 << 1 << "*a b c d";
        QTest::newRow("past the end") << 0 << 5 << "*a b c d";
        QTest::newRow("from past the end") << 4 << 0 << "*a b c d";
        QTest::newRow("negative") << -1 << 0 << "*a b c d";
    }

    void reordering()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, after);

        WorkspaceTabs tabs = build(QStringLiteral("*a b c d"));
        // An expected strip equal to the starting one marks the rows without a move, for which
        // reorderTab() must return false.
        QCOMPARE(tabs.reorderTab(from, to), after != QStringLiteral("*a b c d"));
        QCOMPARE(describe(tabs), after);
        QCOMPARE(describeViews(tabs), QStringLiteral("a b c d"));
    }

    void titleBarListsServiceTabsInStripOrder()
    {
        WorkspaceTabs tabs = build(QStringLiteral("a *b + c"));
        // Index 3 is c, counting the blank tab, so the strip becomes "c a *b +". The infos skip
        // the blank tab and give c, a, b.
        QVERIFY(tabs.reorderTab(3, 0));
        const QList<OpenTabInfo> infos = tabs.openTabInfos();
        QCOMPARE(infos.size(), 3);
        QCOMPARE(infos.at(0).subscriptionId, QStringLiteral("c"));
        QCOMPARE(infos.at(1).subscriptionId, QStringLiteral("a"));
        QCOMPARE(infos.at(2).subscriptionId, QStringLiteral("b"));
        QVERIFY(infos.at(2).isCurrent);
        QVERIFY(!infos.at(0).isCurrent && !infos.at(1).isCurrent);
        QCOMPARE(infos.at(0).product.id, QStringLiteral("p-c"));
        QCOMPARE(infos.at(0).title, QStringLiteral("ChatGPT"));

        // Makes the existing blank tab current. As it has no info of its own, no entry may be
        // marked current.
        tabs.newBlankTab();
        for (const OpenTabInfo &info : tabs.openTabInfos())
            QVERIFY(!info.isCurrent);
    }

    void actionCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("action");

        // Codes 1 to 5 must map to the action with the same number; the neighbours 0 and 6 and a
        // negative code map to none, written as 0.
        for (int code = 1; code <= 5; ++code)
            QTest::addRow("%d", code) << code << code;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("6") << 6 << 0;
        QTest::newRow("-1") << -1 << 0;
    }

    void actionCodes()
    {
        QFETCH(int, code);
        QFETCH(int, action);
        const std::optional<WorkspaceAction> mapped = workspaceActionFromCode(code);
        QCOMPARE(mapped ? int(*mapped) : 0, action);
    }

    void keys_data()
    {
        // action is the number of the expected WorkspaceAction, with 0 for a key that is not a
        // shortcut. Modifiers must match exactly, apart from the keypad flag.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("release");
        QTest::addColumn<int>("action");

        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const Qt::KeyboardModifiers none = Qt::NoModifier;

        QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl << false << false << 1;
        // Auto-repeat is refused for opening, closing and F5, where a held key would repeat the
        // action; only cycling with Ctrl+Tab accepts it.
        QTest::newRow("Ctrl+T held opens one tab") << int(Qt::Key_T) << ctrl << true << false << 0;
        QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << ctrlShift << false << false << 0;
        QTest::newRow("Ctrl+Alt+T") << int(Qt::Key_T) << (ctrl | Qt::AltModifier) << false << false << 0;
        QTest::newRow("Ctrl+Meta+T") << int(Qt::Key_T) << (ctrl | Qt::MetaModifier) << false << false << 0;
        QTest::newRow("T alone") << int(Qt::Key_T) << none << false << false << 0;
        QTest::newRow("Ctrl+T released") << int(Qt::Key_T) << ctrl << false << true << 0;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << ctrl << false << false << 2;
        QTest::newRow("Ctrl+W held") << int(Qt::Key_W) << ctrl << true << false << 0;
        QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << ctrlShift << false << false << 0;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << false << false << 3;
        QTest::newRow("Ctrl+Tab held keeps cycling") << int(Qt::Key_Tab) << ctrl << true << false << 3;
        // Qt can report Shift+Tab as Key_Backtab or as Key_Tab with Shift, so both forms must give
        // the same action.
        QTest::newRow("Ctrl+Shift+Tab as Backtab") << int(Qt::Key_Backtab) << ctrlShift << false << false << 4;
        QTest::newRow("Ctrl+Shift+Tab as Backtab, held") << int(Qt::Key_Backtab) << ctrlShift << true << false << 4;
        QTest::newRow("Ctrl+Shift+Tab as Tab") << int(Qt::Key_Tab) << ctrlShift << false << false << 4;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                   << false << 0;
        QTest::newRow("Alt+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::AltModifier) << false << false
                                 << 0;
        QTest::newRow("Ctrl+Alt+Tab") << int(Qt::Key_Tab) << (ctrl | Qt::AltModifier) << false << false << 0;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << false << false << 5;
        QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << ctrlShift << false << false << 0;
        QTest::newRow("F5") << int(Qt::Key_F5) << none << false << false << 5;
        QTest::newRow("F5 held") << int(Qt::Key_F5) << none << true << false << 0;
        QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << false
                                  << 0;
        QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << ctrl << false << false << 0;
        // The keypad flag says where the key sits, not that a modifier is held, so it must not
        // turn F5 into a different combination.
        QTest::newRow("F5 on a keypad-flagged event")
            << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << false << 5;
        // The key of T on a Persian layout gives its own letter.
        QTest::newRow("Ctrl+T on a Persian layout") << 0x0641 << ctrl << false << false << 0;
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << false << false << 0;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, release);
        QFETCH(int, action);

        // The event is built directly and its text is left empty, so the mapping can depend only
        // on type, key, modifiers and auto-repeat.
        const QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        const std::optional<WorkspaceAction> mapped = workspaceActionForKey(event);
        QCOMPARE(mapped ? int(*mapped) : 0, action);
    }
};

// No test opens a window, so the run needs no GUI application. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestWorkspaceTabs)
#include "tst_workspace_tabs.moc"
