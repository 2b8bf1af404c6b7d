// The organisation's conversation history page against a loopback test
// panel: the query each load sends, which answer a page shows when loads
// overlap, paging, the chips, the rows, failures, opening a row, and the
// sample organisation's history.

#include "client/core/settings_store.h"
#include "client/org/org_history_page.h"
#include "client/org/org_history_row.h"
#include "client/store/pill_chip.h"
#include "client/ui/empty_state.h"
#include "client/ui/error_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_card.h"
#include "client/ui/snackbar.h"
#include "client/ui/window_layers.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/gate.h"
#include "tests/support/sample_org.h"
#include "tests/support/sample_panel.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarovel;
using storetest::kWaitMs;
using storetest::withoutIsolates;
using testsupport::ScriptedAnswer;

namespace {

// The page's own text for an answer it cannot read. Both kinds of load are held to it:
// wrongShapeFails expects it as the load error, moreFailureKeepsRows in the snack bar.
const QString kReadFailed = QStringLiteral("تاریخچه خوانده نشد");

// One chat as the panel sends it, built so that every field follows from n: chat(4) has id "c4"
// and path "/c/4".
QJsonObject chat(int n, const QString &member = QStringLiteral("سارا رضایی"), bool openable = true)
{
    // The day is n % 8 + 1 after a fixed 2, so it stays between 21 and 28 and the date is valid
    // for any n from 0 up: n = 1 gives 2025-03-22, n = 8 gives 2025-03-21.
    QJsonObject row{{QStringLiteral("id"), QStringLiteral("c%1").arg(n)},
                    {QStringLiteral("title"), QStringLiteral("گفت\u200cوگوی شمارهٔ %1 دربارهٔ گزارش فروش").arg(n)},
                    {QStringLiteral("at"), QStringLiteral("2025-03-2%1T09:30:00").arg(n % 8 + 1)},
                    {QStringLiteral("memberName"), member},
                    {QStringLiteral("accountLabel"), QStringLiteral("ChatGPT Team")},
                    {QStringLiteral("path"), QStringLiteral("/c/%1").arg(n)}};
    // The key is left out rather than sent empty, and a row without it gets no open button (see
    // rowLook).
    if (openable)
        row.insert(QStringLiteral("openSub"), QStringLiteral("s-501"));
    return row;
}

// A run of consecutive chats starting at number from: chats(4, 2) is c4 and c5, which lets a test
// tell pages apart by their titles.
QJsonArray chats(int from, int count)
{
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(chat(i));
    return rows;
}

// Deliberately not in chip order: the largest count is in the middle, and m1 and m3 tie at 3, so
// sorting and the order of ties both show. 1234 is large enough to need a thousands separator.
QJsonArray sampleMembers()
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")}, {QStringLiteral("name"), QStringLiteral("علی")},
                    {QStringLiteral("chats"), 3}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m2")}, {QStringLiteral("name"), QStringLiteral("سارا رضایی")},
                    {QStringLiteral("chats"), 1234}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("m3")}, {QStringLiteral("name"), QStringLiteral("Reza")},
                    {QStringLiteral("chats"), 3}},
    };
}

// A 200 answer with the given rows. Leaving next out sends "next": null, because a default
// QJsonValue is null; only QJsonValue::Undefined drops the key from the body. A delay keeps the
// load running long enough for a test to look at the page meanwhile.
ScriptedAnswer answer(const QJsonArray &rows, const QJsonValue &next = QJsonValue(),
                      const QJsonArray &members = sampleMembers(), int delayMs = 0)
{
    QJsonObject body{{QStringLiteral("chats"), rows}, {QStringLiteral("members"), members}};
    if (!next.isUndefined())
        body.insert(QStringLiteral("next"), next);
    ScriptedAnswer a = ScriptedAnswer::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    a.delayMs = delayMs;
    return a;
}

// The query keys in the order they were sent, as "k=v&k=v", decoded.
QString sentQuery(const testsupport::RecordedRequest &request)
{
    QStringList pairs;
    // Decoding fully lets a test compare Persian text as it was typed. QUrlQuery keeps the order
    // of its items, so a comparison with the result also fixes the order of the keys.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
        pairs << key + QLatin1Char('=') + value;
    return pairs.join(QLatin1Char('&'));
}

// A signed-in client whose panel answers the history with whatever the test
// sets next, and the page shown in a window as a route of its own.
struct Fixture : storetest::StoreFixture
{
    // Asked once per request, so a test can replace it between loads, or decide from the query as
    // laterLoadWins does.
    std::function<ScriptedAnswer(const testsupport::RecordedRequest &)> history;
    // Turns null if the page is destroyed, which loaded() checks before it asks the page anything.
    QPointer<OrgHistoryPage> page;

    // By default three chats and a null cursor, so the list is complete and there is no button for
    // more.
    explicit Fixture(ScriptedAnswer first = answer(chats(1, 3)))
    {
        history = [first](const testsupport::RecordedRequest &) { return first; };
        // The handler reads history through this at the time of the request, not when it is
        // registered. That is what makes a later assignment take effect, and also why the fixture
        // must stay where it was built.
        server.onHandler("GET", QStringLiteral("/org/history"),
                         [this](const testsupport::RecordedRequest &r) { return history(r); });
    }

    // Every history request from now on gets this same answer, not just the next one.
    void answerWith(ScriptedAnswer a)
    {
        history = [a](const testsupport::RecordedRequest &) { return a; };
    }

    // Creates the page and shows it; its first load starts without another call. The answer for
    // that load must therefore be set before this, normally through the constructor.
    bool open(OrgHistoryPage::OpenChat openChat = {}, QSize size = QSize(420, 900))
    {
        page = new OrgHistoryPage(*api, std::move(openChat));
        return show(page, size);
    }

    // Tells only that no load is running, not which one ended. Tests that start another load
    // usually wait for the request count as well, so that the state left by the load before cannot
    // satisfy the wait.
    bool loaded() const { return page && !page->isLoading(); }
    // The server records requests for every path, so the history ones are picked out here, in the
    // order they arrived.
    QList<testsupport::RecordedRequest> historyRequests() const
    {
        QList<testsupport::RecordedRequest> found;
        for (const testsupport::RecordedRequest &r : server.requests())
            if (r.path == u"/org/history")
                found << r;
        return found;
    }
    // Needs at least one history request, since last() may not be called on an empty list.
    QString lastQuery() const { return sentQuery(historyRequests().last()); }
    QStringList titles() const
    {
        QStringList shown;
        for (const OrgChat &c : page->chats())
            shown << c.title;
        return shown;
    }
    // Finds a chip by the memberId property the page puts on it, so tests do not depend on its
    // place or label. Null when the member has no chip.
    PillChip *chip(const QString &id) const
    {
        for (PillChip *c : page->chips())
            if (c->property("memberId").toString() == id)
                return c;
        return nullptr;
    }
    // Empty both when there is no window and when no snack bar is showing, which lets a test poll
    // it until the text appears.
    QString snackText() const
    {
        const Snackbar *snack = layers ? layers->currentSnack() : nullptr;
        return snack ? snack->text() : QString();
    }
};

// Takes the title from chat() itself, so the expected text cannot drift from what the panel sent.
QString titleOf(int n)
{
    return chat(n).value(QStringLiteral("title")).toString();
}

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of its _data partner. Each
// test builds its own panel and page, so none depends on what an earlier one loaded; the theme is
// shared by the whole application and is reset after each run.
class TestOrgHistoryPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    void cleanup() { testsupport::resetTheme(); }

    void freshLoadQuery_data();
    void freshLoadQuery();
    void moreRepeatsLastFreshQuery();
    void laterLoadWins();
    void moreButtonFollowsNext_data();
    void moreButtonFollowsNext();
    void chipsByChatCount();
    void rowLook_data();
    void rowLook();
    void wrongShapeFails();
    void freshFailureKeepsRows();
    void moreFailureKeepsRows();
    void oneOpenAtATime();
    void sampleOrganisation();
    void tenThousandRowsMadeAsNeeded();
    void renderScreens();
};

// typed goes into the search field, member names the chip to click (empty means press Enter
// instead), and sent is the exact query expected. The last row shows both rules at once: the
// leading space is trimmed and memberId comes before q.
void TestOrgHistoryPage::freshLoadQuery_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("sent");

    QTest::newRow("nothing") << QString() << QString() << QString();
    QTest::newRow("spaces only") << QStringLiteral("   ") << QString() << QString();
    QTest::newRow("trimmed") << QStringLiteral("  x  ") << QString() << QStringLiteral("q=x");
    QTest::newRow("member only") << QString() << QStringLiteral("m2") << QStringLiteral("memberId=m2");
    QTest::newRow("member and text") << QStringLiteral(" گزارش") << QStringLiteral("m1")
                                     << QStringLiteral("memberId=m1&q=گزارش");
}

// The page's first load, then the search field's Enter (or a chip), sends
// exactly the keys there are values for.
void TestOrgHistoryPage::freshLoadQuery()
{
    QFETCH(QString, typed);
    QFETCH(QString, member);
    QFETCH(QString, sent);

    Fixture f;
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // Opening the page sends one request, and with no member and no text it carries no query at
    // all, not even empty keys.
    QCOMPARE(f.historyRequests().size(), 1);
    QVERIFY(f.historyRequests().first().query.isEmpty());

    f.page->searchField()->setText(typed);
    // A chip click has to pick up the text in the field by itself; nobody presses Enter in that
    // case.
    if (member.isEmpty()) {
        QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    } else {
        PillChip *chip = f.chip(member);
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    // In the rows that send nothing, the second query equals the first, so only the count proves
    // that another request went out.
    QTRY_COMPARE_WITH_TIMEOUT(f.historyRequests().size(), 2, kWaitMs);
    QCOMPARE(f.lastQuery(), sent);
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.page->memberFilter(), member);
    QCOMPARE(f.page->query(), typed.trimmed());
}

// "نمایش بیشتر" sends the cursor with the member and the query of the last
// fresh load, whatever was typed since, and adds rows without remaking those
// already made.
void TestOrgHistoryPage::moreRepeatsLastFreshQuery()
{
    // This answer is repeated for the search and the chip load below, so there is still a cursor,
    // c3, when the button is clicked.
    Fixture f(answer(chats(1, 3), QStringLiteral("c3")));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    // The filters add up: the search fixes q as the trimmed text, then the chip adds memberId and
    // keeps q.
    f.page->searchField()->setText(QStringLiteral(" فروش "));
    f.page->searchAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 2 && f.loaded(), kWaitMs);
    QTest::mouseClick(f.chip(QStringLiteral("m2")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 3 && f.loaded(), kWaitMs);
    QCOMPARE(f.lastQuery(), QStringLiteral("memberId=m2&q=فروش"));
    QVERIFY(f.chip(QStringLiteral("m2"))->isSelected());

    // Kept to compare by address after more rows arrive: the same widget must still be row 0.
    QWidget *firstRow = f.page->list()->row(0);
    QVERIFY(firstRow);
    // Typed but never searched for. If the button read the field instead of the last fresh load,
    // this text would turn up in the query checked below.
    f.page->searchField()->setText(QStringLiteral("چیز دیگری"));
    PanelButton *more = f.page->moreButton();
    QVERIFY(more->isVisible());
    QVERIFY(more->isEnabled());
    // Two further chats and no cursor, so the list grows from 3 to 5 and the button then
    // disappears. The 300 ms give the checks on the running load time to see it.
    f.answerWith(answer(chats(4, 2), QJsonValue::Null, sampleMembers(), 300));
    QTest::mouseClick(more, Qt::LeftButton);
    // While it runs the rows stay and the button waits.
    QVERIFY(f.page->isLoading());
    QVERIFY(!more->isEnabled());
    QVERIFY(f.page->listCard()->isVisible());
    QVERIFY(!f.page->spinner()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    QCOMPARE(f.lastQuery(), QStringLiteral("memberId=m2&q=فروش&after=c3"));
    QCOMPARE(f.titles(), (QStringList{titleOf(1), titleOf(2), titleOf(3), titleOf(4), titleOf(5)}));
    QCOMPARE(f.page->list()->count(), 5);
    QCOMPARE(f.page->list()->row(0), firstRow);
    QCOMPARE(f.page->query(), QStringLiteral("فروش"));
    QVERIFY(!more->isVisible());
}

// A chip tapped while a load is on its way: the earlier answer, arriving
// after the later one, is dropped unseen.
void TestOrgHistoryPage::laterLoadWins()
{
    Fixture f;
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    // The earlier load's answer comes late; the later one at once.
    f.history = [&](const testsupport::RecordedRequest &r) {
        if (r.query.hasQueryItem(QStringLiteral("memberId")))
            return answer(chats(20, 1), QJsonValue::Null);
        return answer(chats(10, 2), QJsonValue::Null, sampleMembers(), 600);
    };
    auto earlier = storetest::start(f.page->loadOrgHistory());
    // The slow request must have reached the server before the chip is clicked, otherwise the
    // overlap this test is about might not happen.
    QVERIFY(f.server.waitForRequests(2, kWaitMs));
    QTest::mouseClick(f.chip(QStringLiteral("m1")), Qt::LeftButton);
    // Three loads have started: the one on opening, the direct call and the chip's.
    QCOMPARE(f.page->generation(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(f.titles(), QStringList{titleOf(20)}, kWaitMs);
    // The late answer must have been dealt with before the titles are compared again. Without this
    // wait the second comparison could pass simply because that answer had not arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(earlier->done, kWaitMs);
    // Being overtaken is not a failure: the dropped load ends normally.
    QVERIFY(!earlier->error);
    QCOMPARE(f.titles(), QStringList{titleOf(20)});
    QCOMPARE(f.page->memberFilter(), QStringLiteral("m1"));
    QVERIFY(!f.page->isLoading());
}

// A missing key and an explicit null both mean the last page; a string is a cursor for the next
// one.
void TestOrgHistoryPage::moreButtonFollowsNext_data()
{
    QTest::addColumn<QJsonValue>("next");
    QTest::addColumn<bool>("shown");

    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("cursor") << QJsonValue(QStringLiteral("c3")) << true;
}

void TestOrgHistoryPage::moreButtonFollowsNext()
{
    QFETCH(QJsonValue, next);
    QFETCH(bool, shown);

    Fixture f(answer(chats(1, 3), next));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QVERIFY(f.page->listCard()->isVisible());
    QCOMPARE(f.page->moreButton()->isVisible(), shown);
    QCOMPARE(f.page->next().has_value(), shown);
}

// One chip per member with an id, by chat count (ties in the server's order),
// the count in Persian digits; tapping the selected chip again shows all.
void TestOrgHistoryPage::chipsByChatCount()
{
    // The extra member has no id and by far the highest count, so a chip made for it would come
    // first and be noticed at once. The page still keeps it in members(), hence 4 members but 3
    // chips.
    QJsonArray members = sampleMembers();
    members.append(QJsonObject{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), QStringLiteral("بی‌شناسه")},
                               {QStringLiteral("chats"), 99999}});
    Fixture f(answer(chats(1, 2), QJsonValue::Null, members));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    QCOMPARE(f.page->members().size(), 4);
    QStringList labels;
    for (PillChip *chip : f.page->chips())
        labels << withoutIsolates(chip->label());
    // 1234 comes first; the two members with 3 keep the order in which the server sent them, m1
    // before m3.
    QCOMPARE(labels, (QStringList{QStringLiteral("سارا رضایی · ۱٬۲۳۴"), QStringLiteral("علی · ۳"),
                                  QStringLiteral("Reza · ۳")}));
    for (PillChip *chip : f.page->chips())
        QVERIFY(!chip->isSelected());
    // Made after the field, the chips still come before it on Tab, as they stand.
    f.page->chips().first()->setFocus(Qt::TabFocusReason);
    // Each Tab must land on the next chip in the order shown, and the one after the last chip on
    // the search field.
    for (PillChip *chip : f.page->chips()) {
        QCOMPARE(QApplication::focusWidget(), chip);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), f.page->searchField());

    // The pointer is used across two reloads, so this also relies on the chips not being rebuilt
    // when the members are unchanged.
    PillChip *reza = f.chip(QStringLiteral("m3"));
    QTest::mouseClick(reza, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 2 && f.loaded(), kWaitMs);
    // The same members: the chips stay and only the selection moves.
    QCOMPARE(f.chip(QStringLiteral("m3")), reza);
    QVERIFY(reza->isSelected());
    // The second click clears the filter and loads again, with an empty query.
    QTest::mouseClick(reza, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 3 && f.loaded(), kWaitMs);
    QCOMPARE(f.lastQuery(), QString());
    QVERIFY(!reza->isSelected());
    QCOMPARE(f.page->memberFilter(), QString());
}

// The three rows cover the meta line's parts. 21 March 2025 is 1 Farvardin 1404 in the Persian
// calendar. An empty member name leaves its separator in place, while a missing date goes together
// with its separator. Markup in a name must reach the label unchanged.
void TestOrgHistoryPage::rowLook_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("meta");
    QTest::addColumn<bool>("openable");

    QJsonObject full = chat(1, QStringLiteral("علی"));
    full.insert(QStringLiteral("at"), QStringLiteral("2025-03-21T09:30:00"));
    QTest::newRow("everything") << full << QStringLiteral("علی · ChatGPT Team · ۱ فروردین ۱۴۰۴") << true;
    QJsonObject noName = chat(2, QString());
    noName.remove(QStringLiteral("at"));
    QTest::newRow("no member name") << noName << QStringLiteral(" · ChatGPT Team") << true;
    QJsonObject closed = chat(3, QStringLiteral("<b>علی</b>"), false);
    closed.remove(QStringLiteral("at"));
    QTest::newRow("nothing to open, markup") << closed << QStringLiteral("<b>علی</b> · ChatGPT Team") << false;
}

void TestOrgHistoryPage::rowLook()
{
    QFETCH(QJsonObject, row);
    QFETCH(QString, meta);
    QFETCH(bool, openable);

    // The row under test is second, behind an ordinary one, so one answer shows both sides of the
    // divider rule: a line above row 1 and none above row 0.
    Fixture f(answer(QJsonArray{chat(9), row}));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    // Rows are made as needed and row() is null until then, so the end of the load alone does not
    // guarantee a widget to inspect.
    QTRY_VERIFY_WITH_TIMEOUT(f.page->row(1), kWaitMs);
    OrgHistoryRow *shown = f.page->row(1);
    QCOMPARE(withoutIsolates(shown->metaLabel()->text()), meta);
    QCOMPARE(shown->titleLabel()->text(), row.value(QStringLiteral("title")).toString());
    QVERIFY(shown->hasDividerAbove());
    QVERIFY(!f.page->row(0)->hasDividerAbove());
    // Without openSub the button does not exist at all, rather than being there and disabled.
    QCOMPARE(shown->openButton() != nullptr, openable);
    if (openable) {
        QCOMPARE(shown->openButton()->toolTip(), QStringLiteral("مشاهده"));
        QVERIFY(shown->openButton()->isEnabled());
    }
}

// openSub of the wrong kind fails the whole load with the page's own text.
void TestOrgHistoryPage::wrongShapeFails()
{
    // Everything else in the row is well formed, so the number in openSub is the only reason for
    // the load to fail.
    QJsonObject row = chat(1);
    row.insert(QStringLiteral("openSub"), 5);
    Fixture f(answer(QJsonArray{row}));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.page->loadError(), std::optional<QString>(kReadFailed));
    QVERIFY(f.page->errorState()->isVisible());
    QVERIFY(!f.page->listCard()->isVisible());
    QVERIFY(!f.page->emptyState()->isVisible());
}

// A failed fresh load shows the error card; the rows of the load before come
// back as soon as another load starts, and stay while it runs.
void TestOrgHistoryPage::freshFailureKeepsRows()
{
    Fixture f(answer(chats(1, 3), QStringLiteral("c3")));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    // The message comes from the server here, and the page must show it as it is instead of its
    // own text.
    f.answerWith(ScriptedAnswer::error(503, QStringLiteral("سرور موقتاً در دسترس نیست.")));
    QTest::keyClick(f.page->searchField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 2 && f.loaded(), kWaitMs);
    QCOMPARE(f.page->loadError(), std::optional<QString>(QStringLiteral("سرور موقتاً در دسترس نیست.")));
    QVERIFY(f.page->errorState()->isVisible());
    QVERIFY(!f.page->listCard()->isVisible());
    QVERIFY(!f.page->moreButton()->isVisible());
    // The list is hidden but not thrown away: the chats and the cursor of the last good load are
    // still held, which is how they can come back below.
    QCOMPARE(f.page->chats().size(), 3);
    QCOMPARE(f.page->next(), std::optional<QString>(QStringLiteral("c3")));

    f.answerWith(answer(chats(7, 1), QJsonValue::Null, sampleMembers(), 300));
    // The error card's button starts a fresh load, without a cursor, so its one chat replaces the
    // three instead of joining them.
    QTest::mouseClick(f.page->errorState()->findChild<PanelButton *>(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 3, kWaitMs);
    // These checks must run within the 300 ms delay set above, while the old rows are back on
    // screen and the new ones have not arrived.
    QVERIFY(f.page->isLoading());
    QVERIFY(!f.page->errorState()->isVisible());
    QVERIFY(f.page->listCard()->isVisible());
    QCOMPARE(f.page->chats().size(), 3);
    QVERIFY(!f.page->moreButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.titles(), QStringList{titleOf(7)});
}

// A failed more load keeps the list and its cursor, enables the button
// again and says why in a snack bar.
void TestOrgHistoryPage::moreFailureKeepsRows()
{
    Fixture f(answer(chats(1, 3), QStringLiteral("c3")));
    QVERIFY(f.open());
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);

    // The status is 200, but the row is a string and the cursor a number, so the failure comes
    // from reading the body and not from the server.
    f.answerWith(answer(QJsonArray{QStringLiteral("not an object")}, 7));
    // The button is worked by keyboard because focus matters here: it is disabled while the load
    // runs, and Qt takes focus away from a widget that is disabled. The last check needs the page
    // to give it back.
    f.page->moreButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.page->moreButton(), Qt::Key_Space);
    QVERIFY(f.page->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 2 && f.loaded(), kWaitMs);
    // The snack bar has a wait of its own, as it need not be up at the moment the load ends.
    QTRY_COMPARE_WITH_TIMEOUT(f.snackText(), kReadFailed, kWaitMs);
    // A failed load of more rows is not a page error; if it were recorded as one, the error card
    // would take the place of the list.
    QVERIFY(!f.page->loadError());
    QCOMPARE(f.page->chats().size(), 3);
    QCOMPARE(f.page->next(), std::optional<QString>(QStringLiteral("c3")));
    QVERIFY(f.page->listCard()->isVisible());
    QVERIFY(f.page->moreButton()->isVisible());
    QVERIFY(f.page->moreButton()->isEnabled());
    // The key press that started it finds the button again.
    QCOMPARE(QApplication::focusWidget(), f.page->moreButton());
}

// While a row opens the open buttons wait, and a second open does nothing.
void TestOrgHistoryPage::oneOpenAtATime()
{
    // The gate and the list of calls are declared before the fixture because the page's callback
    // refers to both. Locals are destroyed in reverse order, so the page goes first.
    testsupport::Gate opened;
    QList<QPair<QString, QString>> calls;
    Fixture f;
    // Notes the call, then stays suspended at the gate, which keeps the page in its opening state
    // until the test lets it go.
    QVERIFY(f.open([&](QString subscriptionId, QString path) -> QCoro::Task<> {
        calls.append({subscriptionId, path});
        co_await opened.pass();
    }));
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded() && f.page->row(1), kWaitMs);

    IconAction *first = f.page->row(0)->openButton();
    IconAction *second = f.page->row(1)->openButton();
    QTest::mouseClick(first, Qt::LeftButton);
    // The callback runs up to the gate within the click itself, so the call can be checked without
    // waiting. It gets the row's openSub and path.
    QCOMPARE(calls, (QList<QPair<QString, QString>>{{QStringLiteral("s-501"), QStringLiteral("/c/1")}}));
    QVERIFY(f.page->isOpening());
    QVERIFY(!second->isEnabled());
    // Calling the page directly goes round the disabled button, so this tests the page's own
    // guard: the second call finishes at once and never reaches the callback.
    auto again = storetest::start(f.page->openOrgChat(f.page->chats().at(1)));
    QVERIFY(again->done);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(opened.waiting, 1);

    opened.open();
    QTRY_VERIFY_WITH_TIMEOUT(!f.page->isOpening(), kWaitMs);
    QVERIFY(first->isEnabled());
    QVERIFY(second->isEnabled());
}

// The sample organisation's owner: a page of 50 with a cursor, members with
// their counts, a second page, and the filter by a member.
void TestOrgHistoryPage::sampleOrganisation()
{
    // This test uses the sample panel in place of the scripted one, so counts and cursors come
    // from its data and the window is put together by hand.
    testsupport::SamplePanel panel;
    QVERIFY(panel.listen());
    testsupport::ClientFixture client(panel.server().baseUrl(), {}, testsupport::ClientFixture::kTimeouts);
    // The owner's token has to be in the settings before the page exists, because the page starts
    // loading on its own.
    client.memory->values.insert(
        SettingsKeys::accessToken,
        QString::fromLatin1(panel.createSession(QLatin1String(testsupport::SampleOrg::kOwnerPhone))));
    WindowLayers layers;
    layers.resize(1200, 900);
    layers.pushPage(new testsupport::Backdrop);
    auto *page = new OrgHistoryPage(*client.api);
    layers.pushPage(page);
    layers.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layers));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWaitMs);

    QVERIFY2(!page->loadError(), qPrintable(page->loadError().value_or(QString())));
    QCOMPARE(page->chats().size(), 50);
    QVERIFY(page->next());
    QVERIFY(!page->chips().isEmpty());
    // Counts never rise from one member to the next; equal neighbours are allowed.
    for (qsizetype i = 1; i < page->members().size(); ++i)
        QVERIFY(page->members().at(i - 1).chats >= page->members().at(i).chats);
    // Far fewer rows made than there are.
    QVERIFY(page->list()->madeCount() < 50);

    // A second full page is appended, so the list goes from 50 to 100.
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->chats().size(), 100, kWaitMs);

    // Copied before the filter load, so that the checks after it compare with the count as it was
    // when the chip was clicked.
    const HistoryMember top = page->members().first();
    QVERIFY(!top.id.isEmpty());
    QTest::mouseClick(page->chips().first(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->memberFilter() == top.id, kWaitMs);
    // The filtered list is one page at most: a member with 57 chats would give 50 and a cursor,
    // one with 12 would give 12 and none. Exactly 50 also means no cursor.
    QCOMPARE(page->chats().size(), std::min<qint64>(50, top.chats));
    QCOMPARE(page->next().has_value(), top.chats > 50);
}

// Ten thousand chats in one answer: the page makes only the rows in view,
// and scrolling makes those it reaches.
void TestOrgHistoryPage::tenThousandRowsMadeAsNeeded()
{
    Fixture f(answer(chats(1, 10000), QStringLiteral("c10000")));
    QVERIFY(f.open({}, QSize(1200, 900)));
    QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
    QCOMPARE(f.page->list()->count(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.page->list()->madeCount() > 0, kWaitMs);
    QVERIFY(f.page->list()->madeCount() < 100);
    // The number made for the first screenful, used below as the measure of what one jump may add.
    const int madeAtTop = f.page->list()->madeCount();
    QVERIFY(!f.page->list()->row(5000));
    QScrollBar *bar = f.page->body()->verticalScrollBar();
    // The whole list's height, rows not made yet at their estimate.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 10000 * 30, kWaitMs);
    bar->setValue(bar->maximum() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(f.page->list()->madeCount() > madeAtTop, kWaitMs);
    // A jump to the middle may add about another screenful but not the thousands of rows it skips:
    // with 20 made at the top, fewer than 60 may exist afterwards.
    QVERIFY(f.page->list()->madeCount() < 2 * madeAtTop + 20);
    // Which rows are in view depends on the estimated heights, so any made row from 1000 to 8999
    // is accepted as proof that the jump reached the middle.
    int middle = -1;
    for (int i = 1000; i < 9000 && middle < 0; ++i)
        if (f.page->list()->row(i))
            middle = i;
    QVERIFY2(middle > 0, "no row in the middle was made");
}

// Saves the list, its end, the empty page and the error page in two themes and at two widths, 16
// pictures in all. The pictures are not compared with anything; the test fails only if a step or a
// save does.
void TestOrgHistoryPage::renderScreens()
{
    QJsonArray rows = chats(1, 6);
    QJsonObject noName = chat(7, QString(), false);
    noName.insert(QStringLiteral("title"),
                  QStringLiteral("یک عنوان بسیار بلند برای دیدن اینکه متن در دو خط می‌شکند و پس از آن با سه نقطه کوتاه "
                                 "می‌شود، چون نباید ردیف را بیش از اندازه بلند کند و باید خوانا بماند"));
    // Second in the list, so the hard case is in the first screenful: a very long title, no member
    // name and nothing to open.
    rows.insert(1, noName);
    QJsonArray members = sampleMembers();
    members.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("m4")},
                               {QStringLiteral("name"), QStringLiteral("محمدحسین کریمی")},
                               {QStringLiteral("chats"), 57}});
    members.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("m5")},
                               {QStringLiteral("name"), QStringLiteral("نگار")},
                               {QStringLiteral("chats"), 12}});
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // The theme is set before the pages are built and holds for all fixtures of this pass;
        // cleanup() restores it after the test.
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            // Part of each file name, such as "dark-420", so no picture overwrites another.
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            {
                // Each fixture has a block of its own, so its window and server are gone before
                // the next one starts.
                Fixture f(answer(rows, QStringLiteral("c6"), members));
                QVERIFY(f.open({}, size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                // Puts a selected chip in the picture. The answer is the same with or without the
                // filter, so the rows do not change.
                QTest::mouseClick(f.chip(QStringLiteral("m1")), Qt::LeftButton);
                QTRY_VERIFY_WITH_TIMEOUT(f.historyRequests().size() == 2 && f.loaded(), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-history-list-%1").arg(tag)));
                QScrollBar *bar = f.page->body()->verticalScrollBar();
                // Scrolled to the end, where the cursor c6 keeps the button for more rows in the
                // picture.
                bar->setValue(bar->maximum());
                QTest::qWait(100);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-history-list-end-%1").arg(tag)));
            }
            {
                // No members either, so this picture has no chips.
                Fixture f(answer(QJsonArray{}, QJsonValue::Null, QJsonArray{}));
                QVERIFY(f.open({}, size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-history-empty-%1").arg(tag)));
            }
            {
                Fixture f(ScriptedAnswer::error(403, QStringLiteral("پنل سازمانی شما فعال نیست.")));
                QVERIFY(f.open({}, size));
                QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), kWaitMs);
                QTest::qWait(200);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("org-history-error-%1").arg(tag)));
            }
        }
    }
}

QTEST_MAIN(TestOrgHistoryPage)
#include "tst_org_history_page.moc"
