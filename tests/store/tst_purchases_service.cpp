/*
 * Runs the purchase readers and PurchasesService against scripted answers and checks both what
 * comes back and what goes out. The reader tests call readPurchaseOrder and readPurchaseOrderList
 * directly on parsed JSON. The service tests script a route first, then build the service on the
 * fixture's api, await one call, and look at the result or at the request the server recorded.
 * Table-driven tests take their rows from the slot of the same name ending in _data. No state is
 * shared between tests, since each service test builds its own ClientFixture.
 */
#include "client/core/api_error.h"
#include "client/store/purchases_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

// Lets a ScriptedAnswer travel inside a QVariant, which is how addColumn and QFETCH carry row
// values. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Stands for an optional without a value, so that absent and empty stay apart: an empty status
// shows as nothing between two bars, a missing time as this mark.
const QString kNone = QStringLiteral("<none>");

// Text that does not parse, or whose root is not an object, gives an empty object here without any
// error. A typo in a row's JSON would therefore read like the row "defaults".
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// id|productName|amount|status|createdAt|delivery
QString describe(const PurchaseOrder &order)
{
    // Each arg call fills the lowest-numbered markers still left: the first takes %1 and %2, the
    // amount %3, and the last call %4 to %6. Times are turned to UTC, so the text does not depend
    // on the zone the value was held in.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(order.id, order.productName)
        .arg(order.amount)
        .arg(order.status, order.createdAt ? order.createdAt->toUTC().toString(Qt::ISODate) : kNone,
             order.delivery.value_or(kNone));
}

// Names the service call a row makes. Rows store it as an int, and the test casts it back for its
// switch.
enum class Call { gatewayCheckout, renewByWallet, renewByGateway };

} // namespace

class TestPurchasesService : public QObject
{
    Q_OBJECT

private slots:
    void readOrder_data();
    void readOrder();
    void readOrderListFails_data();
    void readOrderListFails();

    void fetchMyOrdersWithoutIdSendsNoQuery();
    void fetchMyOrdersSendsTheIdWhole_data();
    void fetchMyOrdersSendsTheIdWhole();
    void fetchMyOrdersRejectsNonList();
    void purchaseCallsSendTheirBodies_data();
    void purchaseCallsSendTheirBodies();
    void purchaseAnswerMustBeAnObject_data();
    void purchaseAnswerMustBeAnObject();
    void purchaseFailuresPassAsApiError_data();
    void purchaseFailuresPassAsApiError();
};

void TestPurchasesService::readOrder_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << QByteArray("{}") << "|محصول|0|pending|<none>|<none>";
    // An explicit null must read exactly like a missing key, for every field that describe prints.
    QTest::newRow("nulls are defaults")
        << QByteArray(R"({"id":null,"product":null,"amount":null,"status":null,"createdAt":null,"delivery":null})")
        << "|محصول|0|pending|<none>|<none>";
    QTest::newRow("product without a name") << QByteArray(R"({"product":{}})") << "|محصول|0|pending|<none>|<none>";
    // The unparsable paidAt leaves the order readable, and the product's own id does not replace
    // the order's id.
    QTest::newRow("given")
        << QByteArray(R"({"id":"o-1","product":{"id":"p1","name":"ChatGPT Plus"},"amount":890000,"status":"paid","createdAt":"2026-05-01T10:00:00Z","paidAt":"x","delivery":"queued"})")
        << "o-1|ChatGPT Plus|890000|paid|2026-05-01T10:00:00Z|queued";
    // Numbers and booleans are accepted where text is expected: 42 becomes "42" and false becomes
    // "false", which is a given delivery and not an absent one.
    QTest::newRow("text forms")
        << QByteArray(R"({"id":42,"product":{"name":7},"status":3,"delivery":false})") << "42|7|0|3|<none>|false";
    QTest::newRow("empty status kept") << QByteArray(R"({"status":""})") << "|محصول|0||<none>|<none>";
    // 5000000000.9 must give 5000000000: rounding would end in 1, and a 32-bit integer, which
    // stops below 4294967296 even unsigned, could not hold it.
    QTest::newRow("amount fraction dropped, past 32 bits")
        << QByteArray(R"({"amount":5000000000.9})") << "|محصول|5000000000|pending|<none>|<none>";
    // The text has no offset. 13:30 matches 10:00 UTC only when local time is read as three and a
    // half hours ahead of UTC.
    QTest::newRow("local created time") << QByteArray(R"({"createdAt":"2026-05-01T13:30:00"})")
                                        << "|محصول|0|pending|2026-05-01T10:00:00Z|<none>";
    QTest::newRow("unparsable created time") << QByteArray(R"({"createdAt":"دیروز"})")
                                             << "|محصول|0|pending|<none>|<none>";
}

void TestPurchasesService::readOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    QCOMPARE(describe(readPurchaseOrder(object(json))), expected);
}

void TestPurchasesService::readOrderListFails_data()
{
    QTest::addColumn<QByteArray>("badItem");

    QTest::newRow("product a text") << QByteArray(R"({"product":"ChatGPT"})");
    QTest::newRow("product a list") << QByteArray(R"({"product":[]})");
    QTest::newRow("amount as text") << QByteArray(R"({"amount":"1000"})");
}

void TestPurchasesService::readOrderListFails()
{
    QFETCH(QByteArray, badItem);

    // The bad item follows a good one, so the throw shows that one unreadable order fails the
    // whole list instead of being skipped.
    const QJsonArray list{QJsonObject{{"id", "o1"}}, object(badItem)};
    QVERIFY_THROWS_EXCEPTION(FormatError, readPurchaseOrderList(list));
    QVERIFY_THROWS_EXCEPTION(FormatError, readPurchaseOrderList(QJsonArray{QJsonObject{}, 1}));
    QVERIFY_THROWS_EXCEPTION(FormatError, readPurchaseOrderList(QJsonObject{{"orders", QJsonArray{}}}));
}

void TestPurchasesService::fetchMyOrdersWithoutIdSendsNoQuery()
{
    ClientFixture client;
    client.server.on("GET", "/purchases/me", ScriptedAnswer::json(200, R"([
        {"id":"o2","status":"pending","amount":100},{"id":"o1","status":"paid","delivery":"preorder"}])"));
    PurchasesService service(*client.api);

    const QList<PurchaseOrder> orders = testsupport::await(service.fetchMyOrders());
    // The server's order is kept: o2 stays ahead of o1.
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders[0].id, QStringLiteral("o2"));
    QCOMPARE(orders[1].delivery, std::optional(QStringLiteral("preorder")));
    // Ending exactly at the path proves that not even a bare question mark follows it.
    QVERIFY(client.server.lastRequest().target.endsWith("/purchases/me"));
}

void TestPurchasesService::fetchMyOrdersSendsTheIdWhole_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("plain") << "o-17";
    // Sent unescaped, the ampersand would start a second item, the hash would cut the query short,
    // and %41 could come back as the letter A.
    QTest::newRow("characters a query gives a meaning") << "a+b&c=d#e%41";
    // An empty id is still sent as an item, unlike a call made with no id at all.
    QTest::newRow("empty") << "";
}

void TestPurchasesService::fetchMyOrdersSendsTheIdWhole()
{
    QFETCH(QString, id);
    ClientFixture client;
    client.server.on("GET", "/purchases/me", ScriptedAnswer::json(200, "[]"));
    PurchasesService service(*client.api);

    testsupport::await(service.fetchMyOrders(id));
    const testsupport::RecordedRequest request = client.server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QStringLiteral("/purchases/me"));
    QCOMPARE(request.query.queryItems(QUrl::FullyDecoded).size(), 1);
    QCOMPARE(request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), id);
}

void TestPurchasesService::fetchMyOrdersRejectsNonList()
{
    ClientFixture client;
    client.server.on("GET", "/purchases/me", ScriptedAnswer::json(200, R"({"orders":[]})"));
    PurchasesService service(*client.api);

    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchMyOrders()));
}

void TestPurchasesService::purchaseCallsSendTheirBodies_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    // Bodies are compared as bytes further down, so key order and spacing count as well as the
    // values.
    QTest::newRow("gateway checkout") << int(Call::gatewayCheckout) << "/purchases/checkout"
                                      << QByteArray(R"({"productId":"p-claude-max","planIndex":2})");
    QTest::newRow("renewal from the wallet") << int(Call::renewByWallet) << "/purchases/renew"
                                             << QByteArray(R"({"subscriptionId":"s-1","method":"wallet"})");
    QTest::newRow("renewal through the gateway") << int(Call::renewByGateway) << "/purchases/renew"
                                                 << QByteArray(R"({"subscriptionId":"s-1","method":"gateway"})");
}

void TestPurchasesService::purchaseCallsSendTheirBodies()
{
    QFETCH(int, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    ClientFixture client;
    // Returned unread: keys of any type pass through.
    const QByteArray answer = R"({"paymentUrl":5,"orderId":"o-9","extra":[1]})";
    client.server.on("POST", path, ScriptedAnswer::json(200, answer));
    PurchasesService service(*client.api);

    QJsonObject result;
    switch (Call(call)) {
    case Call::gatewayCheckout:
        result = testsupport::await(service.checkout(QStringLiteral("p-claude-max"), 2));
        break;
    case Call::renewByWallet:
        result = testsupport::await(service.renew(QStringLiteral("s-1"), PurchasesService::walletMethod));
        break;
    case Call::renewByGateway:
        result = testsupport::await(service.renew(QStringLiteral("s-1"), PurchasesService::gatewayMethod));
        break;
    }
    QCOMPARE(result, object(answer));
    // Exactly one POST: a purchase call must not be repeated behind the caller's back.
    QCOMPARE(client.server.requestCount("POST", path), 1);
    QCOMPARE(client.server.lastRequest().body, body);
    QVERIFY(client.server.lastRequest().rawHeader("content-type").startsWith("application/json"));
}

void TestPurchasesService::purchaseAnswerMustBeAnObject_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");

    QTest::newRow("list") << ScriptedAnswer::json(200, "[]");
    QTest::newRow("number") << ScriptedAnswer::json(200, "1");
    // A JSON null is refused too, not taken for an empty object.
    QTest::newRow("null") << ScriptedAnswer::json(200, "null");
    QTest::newRow("plain text") << ScriptedAnswer::text(200, "ok");
}

void TestPurchasesService::purchaseAnswerMustBeAnObject()
{
    QFETCH(ScriptedAnswer, answer);
    ClientFixture client;
    client.server.on("POST", "/purchases/checkout", answer);
    client.server.on("POST", "/purchases/renew", answer);
    PurchasesService service(*client.api);

    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.checkout(QStringLiteral("p1"), 0)));
    QVERIFY_THROWS_EXCEPTION(FormatError,
                             testsupport::await(service.renew(QStringLiteral("s1"), PurchasesService::walletMethod)));
}

void TestPurchasesService::purchaseFailuresPassAsApiError_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<int>>("status");

    QTest::newRow("refused with the panel's text")
        << ScriptedAnswer::error(409, QStringLiteral("تمدید این اشتراک ممکن نیست.")) << "تمدید این اشتراک ممکن نیست."
        << std::optional<int>(409);
    // A dropped connection carries no HTTP status, so the expected optional is empty. The empty
    // message means that the text is not compared.
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << QString() << std::optional<int>();
}

void TestPurchasesService::purchaseFailuresPassAsApiError()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);
    QFETCH(std::optional<int>, status);
    ClientFixture client;
    client.server.on("POST", "/purchases/renew", answer);
    client.server.on("GET", "/purchases/me", answer);
    PurchasesService service(*client.api);

    // The first pass makes a POST and the second a GET, so both kinds of call are held to the same
    // error.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                testsupport::await(service.renew(QStringLiteral("s1"), PurchasesService::gatewayMethod));
            else
                testsupport::await(service.fetchMyOrders(QStringLiteral("o1")));
            // Reached only when the awaited call did not throw. Only ApiError is caught below, so
            // another exception type does not pass as the expected failure.
            QFAIL("no error");
        } catch (const ApiError &e) {
            if (!message.isEmpty())
                QCOMPARE(e.message(), message);
            QCOMPARE(e.statusCode(), status);
        }
    }
}

// No widget is used here, so a core application without a GUI is enough to run the event loop.
QTEST_GUILESS_MAIN(TestPurchasesService)
#include "tst_purchases_service.moc"
