// The organisation service against a real test panel: what each call sends,
// byte for byte and key by key, and which answers it refuses.

#include "client/core/api_error.h"
#include "client/org/org_actions.h"
#include "client/org/org_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QTest>

// Checks the organisation client in both directions: what it puts on the wire and what it makes of
// the answer. A test scripts its routes on the fixture's server, builds an OrgService on the same
// fixture's client, waits for the call with await(), then looks at the parsed result, the thrown
// error or the recorded request. The request can be read back only once the call has ended.
// Table-driven tests pass a ScriptedAnswer or an optional text through QTest's data rows, which is
// why both are declared as meta-types. Each test builds its own fixture, so no answer or request
// carries over.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

using QueryItems = QList<std::pair<QString, QString>>;

// The test runner calls the private slots in the order they are declared, and runs a test with a
// _data twin once for each row. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// later lines may rely on what earlier ones checked.
class TestOrgService : public QObject
{
    Q_OBJECT

private slots:
    void fetchOrgReadsTheView();
    void fetchOrgRefusesWrongShapes_data();
    void fetchOrgRefusesWrongShapes();
    void postSendsTheBodyAsBuilt();
    void postRefusesWrongShapes_data();
    void postRefusesWrongShapes();
    void refusalsPassAsApiError();
    void historyQuery_data();
    void historyQuery();
    void historyRefusesWrongShapes();
};

void TestOrgService::fetchOrgReadsTheView()
{
    ClientFixture client;
    // The wallet has to survive as a signed number: -150000 is a debt, not an error. The account
    // holds nothing but an id, so the reader must accept an object with its other fields left out.
    client.server.on("GET", "/org", ScriptedAnswer::json(200, R"({"enabled":true,"wallet":-150000,"accounts":[{"id":"a1"}]})"));
    OrgService service(*client.api);

    const OrgView view = testsupport::await(service.fetchOrg());
    QVERIFY(view.enabled);
    QCOMPARE(view.wallet, -150000);
    QCOMPARE(view.accounts.size(), 1);
    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QStringLiteral("/org"));
    QVERIFY(request.query.isEmpty());
    // The parsed query would be empty for "/org?" as well, so the raw target is searched for a
    // bare question mark too.
    QVERIFY(!request.target.contains('?'));
}

void TestOrgService::fetchOrgRefusesWrongShapes_data()
{
    // Each answer comes with status 200, so the body alone has to make the call fail.
    QTest::addColumn<ScriptedAnswer>("answer");

    QTest::newRow("a list") << ScriptedAnswer::json(200, "[]");
    QTest::newRow("a text") << ScriptedAnswer::json(200, R"("org")");
    QTest::newRow("null") << ScriptedAnswer::json(200, "null");
    QTest::newRow("plain text") << ScriptedAnswer::text(200, "<html>ok</html>", "text/html");
    // The price is a number written as text; it must be refused, not converted to 100.
    QTest::newRow("a field of the wrong kind") << ScriptedAnswer::json(200, R"({"plans":[{"price":"100"}]})");
    // This is 2 to the power of 64, one more than the largest unsigned 64-bit value. It must be
    // refused, not rounded or wrapped round to 0.
    QTest::newRow("a number past 64 bits") << ScriptedAnswer::json(200, R"({"wallet":18446744073709551616})");
}

void TestOrgService::fetchOrgRefusesWrongShapes()
{
    QFETCH(ScriptedAnswer, answer);
    ClientFixture client;
    client.server.on("GET", "/org", answer);
    OrgService service(*client.api);
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchOrg()));
}

void TestOrgService::postSendsTheBodyAsBuilt()
{
    ClientFixture client;
    client.server.on("POST", "/org",
                     ScriptedAnswer::json(200, R"({"view":{"wallet":10},"invite":{"invited":2,"bad":["x"]}})"));
    OrgService service(*client.api);

    const QList<InvitePerson> people{{QStringLiteral("۰۹۱۲ ۱۱۱ ۱۱۱۱"), QStringLiteral("علی")},
                                     {QStringLiteral("09122222222"), QString()}};
    const OrderedJsonObject body = orgaction::invite(people);
    const OrgActionResult result = testsupport::await(service.postOrgAction(body));
    QCOMPARE(result.view.wallet, 10);
    QVERIFY(result.invite);
    QCOMPARE(result.invite->invited, 2);
    // The answer lists the bad phones and the result keeps how many there were: ["x"] becomes 1.
    QCOMPARE(result.invite->bad, 1);

    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/org"));
    QVERIFY(request.rawHeader("content-type").startsWith("application/json"));
    // Compared as bytes because key order counts: a QJsonObject would sort its keys and put "name"
    // before "phone". The first phone keeps its Persian digits and spaces. The second person's
    // name is a null string, so the "name" key is left out.
    QCOMPARE(request.body,
             QByteArray(R"({"action":"invite","people":[{"phone":"۰۹۱۲ ۱۱۱ ۱۱۱۱","name":"علی"},{"phone":"09122222222"}]})"));

    // Ids and dates go back exactly as they came.
    OrgAccount account;
    account.id = QStringLiteral(" a/1 ");
    account.renewPrice = 4800000;
    const OrderedJsonObject renew = orgaction::renewAccount(account);
    testsupport::await(service.postOrgAction(renew));
    // An unset paidUntil goes out as null, while the missing name above dropped its key. The
    // spaces around the id stay, and its slash is not escaped.
    QCOMPARE(client.server.lastRequest().body,
             QByteArray(R"({"action":"renewAccount","accountId":" a/1 ","paidUntil":null,"price":4800000})"));
}

void TestOrgService::postRefusesWrongShapes_data()
{
    QTest::addColumn<QByteArray>("answer");

    // A success flag does not stand in for the view: callers go on from the view an action
    // returns.
    QTest::newRow("no view") << QByteArray(R"({"ok":true})");
    QTest::newRow("view null") << QByteArray(R"({"view":null})");
    QTest::newRow("view a list") << QByteArray(R"({"view":[]})");
    QTest::newRow("a list") << QByteArray(R"([{"view":{}}])");
    // The view is an object here, so what must be refused is "bad": it has to be a list for its
    // entries to be counted.
    QTest::newRow("bad as object") << QByteArray(R"({"view":{},"invite":{"bad":{}}})");
}

void TestOrgService::postRefusesWrongShapes()
{
    QFETCH(QByteArray, answer);
    ClientFixture client;
    client.server.on("POST", "/org", ScriptedAnswer::json(200, answer));
    OrgService service(*client.api);
    const OrderedJsonObject body = orgaction::revokeSeat(QStringLiteral("st1"));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.postOrgAction(body)));
    // One request and no more. The panel may have carried the action out before its answer proved
    // unreadable, so sending it again could do it twice.
    QCOMPARE(client.server.requestCount("POST", QStringLiteral("/org")), 1);
}

void TestOrgService::refusalsPassAsApiError()
{
    ClientFixture client;
    const QString message = QStringLiteral("موجودی کیف پول کافی نیست.");
    client.server.on("POST", "/org", ScriptedAnswer::error(400, message));
    client.server.on("GET", "/org", ScriptedAnswer::error(403, message));
    client.server.on("GET", "/org/history", ScriptedAnswer::error(500, message));
    OrgService service(*client.api);

    const OrderedJsonObject body = orgaction::cancelRequest(QStringLiteral("a1"));
    // Turn 0 posts and meets the 400, turn 1 reads the view and meets the 403, turn 2 reads the
    // history and meets the 500. The panel's own text must arrive unchanged each time.
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0)
                testsupport::await(service.postOrgAction(body));
            else if (i == 1)
                testsupport::await(service.fetchOrg());
            else
                testsupport::await(service.fetchOrgHistory(std::nullopt, QString(), QString()));
            // Reached when the call returned normally. QFAIL ends the test here and is no
            // ApiError, so the catch below does not take it.
            QFAIL("no error");
        } catch (const ApiError &e) {
            QCOMPARE(e.message(), message);
        }
    }
}

void TestOrgService::historyQuery_data()
{
    QTest::addColumn<std::optional<QString>>("after");
    QTest::addColumn<QString>("memberId");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QueryItems>("expected");

    // An unset cursor and null texts leave no key behind, not even one with an empty value.
    QTest::newRow("fresh, everyone, no search") << std::optional<QString>() << QString() << QString() << QueryItems{};
    QTest::newRow("member alone") << std::optional<QString>() << QStringLiteral("m1") << QString()
                                  << QueryItems{{QStringLiteral("memberId"), QStringLiteral("m1")}};
    // An unencoded & would end the value early and leave " co" as an item of its own; the two
    // spaces between the words must not shrink to one.
    QTest::newRow("search alone, Persian and inner spaces")
        << std::optional<QString>() << QString() << QStringLiteral("گزارش  فروش & co")
        << QueryItems{{QStringLiteral("q"), QStringLiteral("گزارش  فروش & co")}};
    QTest::newRow("more with everything, in order")
        << std::optional<QString>(QStringLiteral("c-50")) << QStringLiteral("m1") << QStringLiteral("فروش")
        << QueryItems{{QStringLiteral("memberId"), QStringLiteral("m1")},
                      {QStringLiteral("q"), QStringLiteral("فروش")},
                      {QStringLiteral("after"), QStringLiteral("c-50")}};
    // Unset and empty differ for the cursor: unset asks for the first page, while an empty text is
    // a cursor like any other and goes out as a key without a value.
    QTest::newRow("an empty cursor is still sent") << std::optional<QString>(QString()) << QString() << QString()
                                                   << QueryItems{{QStringLiteral("after"), QString()}};
}

void TestOrgService::historyQuery()
{
    QFETCH(std::optional<QString>, after);
    QFETCH(QString, memberId);
    QFETCH(QString, query);
    QFETCH(QueryItems, expected);

    ClientFixture client;
    client.server.on("GET", "/org/history",
                     ScriptedAnswer::json(200, R"({"chats":[{"title":"a","openSub":"s-501","path":"/c/1"}],"next":"c-1"})"));
    OrgService service(*client.api);
    const OrgHistoryResult result = testsupport::await(service.fetchOrgHistory(after, memberId, query));
    QCOMPARE(result.chats.size(), 1);
    QCOMPARE(result.next, std::optional<QString>(QStringLiteral("c-1")));

    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/org/history"));
    QueryItems items;
    // Decoding first makes the test compare keys, values and their order, whatever the escaping
    // looks like. QUrlQuery leaves a plus sign alone, so spaces sent as "+" would not match.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
        items.append({key, value});
    QCOMPARE(items, expected);
}

void TestOrgService::historyRefusesWrongShapes()
{
    ClientFixture client;
    OrgService service(*client.api);
    // In turn: a list where an object belongs, a number for openSub, a number for the cursor, and
    // a text for a member's chat count. The route is set again each round, so one client meets all
    // four.
    for (const QByteArray &wrong : {QByteArray("[]"), QByteArray(R"({"chats":[{"openSub":5}]})"),
                                    QByteArray(R"({"next":1})"), QByteArray(R"({"members":[{"chats":"3"}]})")}) {
        client.server.on("GET", "/org/history", ScriptedAnswer::json(200, wrong));
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 testsupport::await(service.fetchOrgHistory(std::nullopt, QString(), QString())));
    }
}

// Runs the slots under a QCoreApplication, which gives an event loop without needing a display.
// The class with Q_OBJECT lives in this source file, so its moc output has to be included after
// it.
QTEST_GUILESS_MAIN(TestOrgService)
#include "tst_org_service.moc"
