/*
 * Checks how subscription JSON becomes Subscription values, first by calling the readers directly
 * and then through a SubscriptionsService against a scripted server. A row lays a few keys over a
 * valid subscription, the reader turns the result into a Subscription, and describe() flattens the
 * field the row names into text, so one test body serves rows of different types. The list tests
 * pin the strict side, where a single bad item fails the whole list. The fetch tests check that
 * the server's order is kept and that errors reach the caller.
 */
#include "client/core/api_error.h"
#include "client/store/subscriptions_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

namespace {

// Stands for an absent optional in the expected texts, which keeps it apart from an optional that
// holds an empty or blank text.
const QString kNone = QStringLiteral("<none>");

// A valid subscription with the row's keys laid over it.
QJsonObject subscriptionWith(const QByteArray &overrides)
{
    // An id and a product with an id and a name are enough for a subscription to read; the failure
    // rows take these away one at a time.
    QJsonObject subscription{{"id", "s1"}, {"product", QJsonObject{{"id", "p1"}, {"name", "ChatGPT Plus"}}}};
    const QJsonObject extra = QJsonDocument::fromJson(overrides).object();
    // A key replaces its whole value, so a row that overrides product must give the id and name
    // again. A null is stored as a JSON null and does not remove the key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        subscription.insert(it.key(), it.value());
    return subscription;
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(kNone);
}

// Turns the chosen field, or a group of fields, into one text so that numbers, flags, dates and
// optionals share a single expected column. A new field name needs a branch here before a row can
// use it.
QString describe(const Subscription &s, const QString &field)
{
    // Flags print as 0 or 1 through int(), so a waiting, active preorder with 12 days that can
    // renew reads "waiting|1|12|1|1".
    if (field == u"summary")   // status|isActive|daysRemaining|preorder|canRenew
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(s.status)
            .arg(int(s.isActive))
            .arg(s.daysRemaining)
            .arg(int(s.preorder))
            .arg(int(s.canRenew));
    if (field == u"renewPrice")
        return QString::number(s.renewPrice);
    if (field == u"canRenew")
        return QString::number(int(s.canRenew));
    if (field == u"daysRemaining")
        return QString::number(s.daysRemaining);
    // Converting to UTC makes the text independent of the offset the stored time carries.
    if (field == u"expiresAt")
        return s.expiresAt ? s.expiresAt->toUTC().toString(Qt::ISODateWithMs) : kNone;
    if (field == u"workspace")
        return s.workspace ? s.workspace->cookieDomain : kNone;
    // One arg() call with four values substitutes them in a single pass, so a percent sign and
    // digit inside a value is not taken for a placeholder.
    if (field == u"texts")   // planName|planId|title|orgName
        return QStringLiteral("%1|%2|%3|%4").arg(text(s.planName), text(s.planId), text(s.title), text(s.orgName));
    if (field == u"waiting")   // isWaiting, isWaitingPreorder
        return QStringLiteral("%1%2").arg(int(s.isWaiting())).arg(int(s.isWaitingPreorder()));
    if (field == u"serviceTitle")
        return serviceTitle(s);
    // Ends the program, so a misspelt field name cannot pass as an empty text.
    qFatal("unknown field");
}

} // namespace

class TestSubscriptionsService : public QObject
{
    Q_OBJECT

private slots:
    void readSubscription_data();
    void readSubscription();
    void readSubscriptionListFails_data();
    void readSubscriptionListFails();
    void workspaceOfAnotherTypeLeavesTheRestRead();

    void fetchReadsTheListInServerOrder();
    void fetchRejectsNonList();
    void fetchPassesApiError();
};

void TestSubscriptionsService::readSubscription_data()
{
    QTest::addColumn<QByteArray>("overrides");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Of the three flags in the summary, canRenew is the one that defaults to true, hence the last
    // 1.
    QTest::newRow("defaults") << QByteArray("{}") << "summary" << "|0|0|0|1";
    QTest::newRow("nulls are defaults")
        << QByteArray(R"({"status":null,"isActive":null,"daysRemaining":null,"preorder":null,"canRenew":null})")
        << "summary" << "|0|0|0|1";
    QTest::newRow("given") << QByteArray(R"({"status":"waiting","isActive":true,"daysRemaining":12,"preorder":true})")
                           << "summary" << "waiting|1|12|1|1";
    // The status accepts a number in its text form, while the same in planName or planId fails the
    // list test below.
    QTest::newRow("status text form") << QByteArray(R"({"status":12})") << "summary" << "12|0|0|0|1";
    QTest::newRow("days fraction dropped") << QByteArray(R"({"daysRemaining":2.9})") << "daysRemaining" << "2";
    // The cut goes toward zero: -1.5 gives -1, where rounding down would give -2.
    QTest::newRow("negative days toward zero") << QByteArray(R"({"daysRemaining":-1.5})") << "daysRemaining" << "-1";
    QTest::newRow("no end of days") << QByteArray(R"({"daysRemaining":9999})") << "daysRemaining" << "9999";

    // The price is searched in the order renewPrice, the product's listPrice, the product's price,
    // then 0. A null counts as absent, but a given 0 is a find and ends the search, so the rows
    // below yield 0, 900, 0 and 800 in turn.
    QTest::newRow("renew price of its own")
        << QByteArray(R"({"renewPrice":500,"product":{"id":"p1","name":"x","listPrice":900,"price":800}})")
        << "renewPrice" << "500";
    QTest::newRow("own renew price 0 stops the search")
        << QByteArray(R"({"renewPrice":0,"product":{"id":"p1","name":"x","listPrice":900,"price":800}})")
        << "renewPrice" << "0";
    QTest::newRow("null renew price: the list price")
        << QByteArray(R"({"renewPrice":null,"product":{"id":"p1","name":"x","listPrice":900,"price":800}})")
        << "renewPrice" << "900";
    QTest::newRow("list price 0 stops the search")
        << QByteArray(R"({"product":{"id":"p1","name":"x","listPrice":0,"price":800}})") << "renewPrice" << "0";
    QTest::newRow("no list price: the price")
        << QByteArray(R"({"product":{"id":"p1","name":"x","listPrice":null,"price":800}})") << "renewPrice" << "800";
    QTest::newRow("none of the three") << QByteArray("{}") << "renewPrice" << "0";
    QTest::newRow("renew price fraction dropped") << QByteArray(R"({"renewPrice":99.9})") << "renewPrice" << "99";
    // 12 000 000 000 is above the 32-bit limit of about 4.29 billion, so the value has to stay 64
    // bits wide from the JSON to the field.
    QTest::newRow("renew price past 32 bits")
        << QByteArray(R"({"renewPrice":12000000000})") << "renewPrice" << "12000000000";

    // A JSON false is what turns renewal off; absent, the text "false" and the number 0 all leave
    // it on. isActive is stricter and fails on a text.
    QTest::newRow("can renew absent") << QByteArray("{}") << "canRenew" << "1";
    QTest::newRow("can renew the text false") << QByteArray(R"({"canRenew":"false"})") << "canRenew" << "1";
    QTest::newRow("can renew 0") << QByteArray(R"({"canRenew":0})") << "canRenew" << "1";
    QTest::newRow("can renew true") << QByteArray(R"({"canRenew":true})") << "canRenew" << "1";
    QTest::newRow("can renew false") << QByteArray(R"({"canRenew":false})") << "canRenew" << "0";

    QTest::newRow("expiry in utc") << QByteArray(R"({"expiresAt":"2030-01-01T03:30:00+03:30"})") << "expiresAt"
                                   << "2030-01-01T00:00:00.000Z";
    // This row and the next hold with a local zone of +03:30. A time without an offset is local,
    // so 03:30 is 00:00 UTC, and a bare date is local midnight, which falls at 20:30 UTC on the
    // day before.
    QTest::newRow("expiry local") << QByteArray(R"({"expiresAt":"2030-01-01T03:30:00"})") << "expiresAt"
                                  << "2030-01-01T00:00:00.000Z";
    QTest::newRow("expiry bare date") << QByteArray(R"({"expiresAt":"2030-01-02"})") << "expiresAt"
                                      << "2030-01-01T20:30:00.000Z";
    // An expiry that cannot be read is simply absent; unlike a price of the wrong type, it does
    // not fail the subscription.
    QTest::newRow("expiry unparsable") << QByteArray(R"({"expiresAt":"soon"})") << "expiresAt" << kNone;
    QTest::newRow("expiry a number") << QByteArray(R"({"expiresAt":1893456000})") << "expiresAt" << kNone;

    // The domain comes back with a leading dot that the JSON does not have.
    QTest::newRow("workspace read")
        << QByteArray(R"({"workspace":{"url":"https://chat.tarovel.example/","cookieDomain":"tarovel.example","choiceCookie":"mg_ws_s1"}})")
        << "workspace" << ".tarovel.example";
    // Differs from the row above in its http scheme alone, which is enough to drop the whole
    // workspace.
    QTest::newRow("invalid workspace is none")
        << QByteArray(R"({"workspace":{"url":"http://chat.tarovel.example/","cookieDomain":"tarovel.example","choiceCookie":"mg_ws_s1"}})")
        << "workspace" << kNone;
    QTest::newRow("workspace a list is none") << QByteArray(R"({"workspace":[1]})") << "workspace" << kNone;

    QTest::newRow("no texts") << QByteArray("{}") << "texts" << "<none>|<none>|<none>|<none>";
    // The plan name loses its outer spaces, while the plan id and the title keep theirs.
    QTest::newRow("texts") << QByteArray(R"({"planName":"  سه ماهه ","planId":" t1 ","title":" کاری ","orgName":"شرکت"})")
                           << "texts" << "سه ماهه| t1 | کاری |شرکت";
    // Trimming leaves nothing of the plan name, so it becomes absent; the title stays as its two
    // spaces.
    QTest::newRow("blank plan name is none") << QByteArray(R"({"planName":"   ","title":"  "})") << "texts"
                                             << "<none>|<none>|  |<none>";

    QTest::newRow("waiting") << QByteArray(R"({"status":"waiting"})") << "waiting" << "10";
    QTest::newRow("waiting preorder") << QByteArray(R"({"status":"waiting","preorder":true})") << "waiting" << "11";
    // An active subscription is not waiting, whatever its status says, and without waiting there
    // is no waiting preorder either.
    QTest::newRow("active is not waiting") << QByteArray(R"({"status":"waiting","isActive":true,"preorder":true})")
                                           << "waiting" << "00";
    QTest::newRow("paused is not waiting") << QByteArray(R"({"status":"paused","preorder":true})") << "waiting" << "00";
    QTest::newRow("waiting compared exactly") << QByteArray(R"({"status":"Waiting"})") << "waiting" << "00";

    QTest::newRow("service title: product name") << QByteArray("{}") << "serviceTitle" << "ChatGPT Plus";
    // A title with visible characters is used as it stands, spaces included. The two rows below
    // show blank and empty titles giving way to the product's name.
    QTest::newRow("service title: own title untrimmed") << QByteArray(R"({"title":" کاری "})") << "serviceTitle"
                                                        << " کاری ";
    QTest::newRow("service title: blank title") << QByteArray(R"({"title":" \t "})") << "serviceTitle"
                                                << "ChatGPT Plus";
    QTest::newRow("service title: empty title") << QByteArray(R"({"title":""})") << "serviceTitle" << "ChatGPT Plus";
}

void TestSubscriptionsService::readSubscription()
{
    QFETCH(QByteArray, overrides);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // The namespace is spelled out because the bare name would find this slot, which hides the
    // function of the same name.
    QCOMPARE(describe(tarovel::readSubscription(subscriptionWith(overrides)), field), expected);
}

void TestSubscriptionsService::readSubscriptionListFails_data()
{
    QTest::addColumn<QByteArray>("badItem");

    // Each row spoils one field. The required id and product fail on null; the optional fields
    // fail on a wrong type, though a null in them would read as absent.
    QTest::newRow("id missing") << QByteArray(R"({"id":null})");
    QTest::newRow("id a number") << QByteArray(R"({"id":7})");
    QTest::newRow("product missing") << QByteArray(R"({"product":null})");
    QTest::newRow("product a text") << QByteArray(R"({"product":"p1"})");
    QTest::newRow("product without a name") << QByteArray(R"({"product":{"id":"p1"}})");
    QTest::newRow("product list price a text") << QByteArray(R"({"product":{"id":"p1","name":"x","listPrice":"9"}})");
    QTest::newRow("active as text") << QByteArray(R"({"isActive":"true"})");
    QTest::newRow("preorder a number") << QByteArray(R"({"preorder":1})");
    QTest::newRow("days as text") << QByteArray(R"({"daysRemaining":"3"})");
    QTest::newRow("renew price as text") << QByteArray(R"({"renewPrice":"500"})");
    QTest::newRow("plan name a number") << QByteArray(R"({"planName":5})");
    QTest::newRow("plan id a number") << QByteArray(R"({"planId":5})");
    QTest::newRow("title a bool") << QByteArray(R"({"title":true})");
    QTest::newRow("org name an object") << QByteArray(R"({"orgName":{}})");
}

void TestSubscriptionsService::readSubscriptionListFails()
{
    QFETCH(QByteArray, badItem);

    // The bad item sits between two good ones, so a reader that skipped it or returned what it had
    // so far would not throw and would fail here.
    const QJsonArray list{subscriptionWith("{}"), subscriptionWith(badItem), subscriptionWith(R"({"id":"s3"})")};
    QVERIFY_THROWS_EXCEPTION(FormatError, readSubscriptionList(list));

    // An item that is no object and an object in place of the list both throw, while an empty list
    // is a valid answer with no subscriptions.
    QVERIFY_THROWS_EXCEPTION(FormatError, readSubscriptionList(QJsonArray{subscriptionWith("{}"), "s2"}));
    QVERIFY_THROWS_EXCEPTION(FormatError, readSubscriptionList(QJsonObject{{"items", QJsonArray{}}}));
    QCOMPARE(readSubscriptionList(QJsonArray{}).size(), 0);
}

void TestSubscriptionsService::workspaceOfAnotherTypeLeavesTheRestRead()
{
    // The workspace is optional to the rest: a text in its place leaves it absent, and the fields
    // after it are still read.
    const Subscription s =
        tarovel::readSubscription(subscriptionWith(R"({"workspace":"https://chat.tarovel.example/","isActive":true,"daysRemaining":4,"planName":"یک ماهه"})"));
    QVERIFY(!s.workspace);
    QVERIFY(s.isActive);
    QCOMPARE(s.daysRemaining, 4);
    QCOMPARE(s.planName, std::optional(QStringLiteral("یک ماهه")));
}

void TestSubscriptionsService::fetchReadsTheListInServerOrder()
{
    ClientFixture client;
    // The ids arrive as s2 and then s1, so a list sorted by id would show up in the checks below.
    client.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, R"([
        {"id":"s2","product":{"id":"p2","name":"Claude","tiers":[{"id":"t1"},{"id":"t2"}]},"status":"waiting","planId":"t2"},
        {"id":"s1","product":{"id":"p1","name":"ChatGPT Plus","price":890000},"isActive":true,"daysRemaining":24}])"));
    SubscriptionsService service(*client.api);

    const QList<Subscription> subscriptions = testsupport::await(service.fetchMySubscriptions());
    QCOMPARE(subscriptions.size(), 2);
    QCOMPARE(subscriptions[0].id, QStringLiteral("s2"));
    QCOMPARE(subscriptions[0].product.tiers.size(), 2);
    QVERIFY(subscriptions[0].isWaiting());
    QCOMPARE(subscriptions[1].id, QStringLiteral("s1"));
    // This item has neither a renew price nor a list price, so the search ends at the product's
    // price.
    QCOMPARE(subscriptions[1].renewPrice, 890000);

    // One fetch makes one request, with no query attached.
    QCOMPARE(client.server.requestCount("GET", "/subscriptions/me"), 1);
    QVERIFY(client.server.lastRequest().query.isEmpty());
    QVERIFY(client.server.lastRequest().target.endsWith("/subscriptions/me"));
}

void TestSubscriptionsService::fetchRejectsNonList()
{
    ClientFixture client;
    client.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, R"({"items":[]})"));
    SubscriptionsService service(*client.api);

    // The server answered 200, so the exchange itself succeeded and the failure is one of format,
    // not an ApiError.
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchMySubscriptions()));
}

void TestSubscriptionsService::fetchPassesApiError()
{
    ClientFixture client;
    client.server.on("GET", "/subscriptions/me", ScriptedAnswer::error(500, QStringLiteral("خطای سرور")));
    SubscriptionsService service(*client.api);

    try {
        testsupport::await(service.fetchMySubscriptions());
        // Reached when the call does not throw; QFAIL then records the failure and leaves the
        // function.
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("خطای سرور"));
        QCOMPARE(e.statusCode(), std::optional<int>(500));
    }
}

QTEST_GUILESS_MAIN(TestSubscriptionsService)
#include "tst_subscriptions_service.moc"
