/*
 * Checks how the heartbeat answer is read and how the request is sent. The reading tests feed JSON
 * straight to readHeartbeatResult(), while the sending tests run a HeartbeatService through a real
 * ApiClient against a local scripted server and then inspect the request that arrived. Answers of
 * the wrong shape must surface as FormatError on both paths.
 */
#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/workspace/heartbeat_service.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/test_panel_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <exception>
#include <memory>

using namespace tarovel;
using testsupport::ScriptedAnswer;
using testsupport::TestPanelServer;

// Registers the type with Qt's metatype system, through which QTest columns store their values.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Gives the reader a value as it would get from an answer. Text that does not parse comes out as
// an empty object and not as an error, so a row meant to test the reader needs valid JSON.
QJsonValue parse(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

} // namespace

class TestHeartbeatService : public QObject
{
    Q_OBJECT

private slots:
    void readResult_data();
    void readResult();
    void sendsSubscriptionQuery_data();
    void sendsSubscriptionQuery();
    void nonObjectAnswerIsFormatError();
};

void TestHeartbeatService::readResult_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("expected");   // 1 active, 0 ended, -1 FormatError

    // A missing or null subscription counts as active; only a subscription object that is present
    // can report an end.
    QTest::newRow("no subscription") << QByteArray(R"({"ok":true})") << 1;
    QTest::newRow("null subscription") << QByteArray(R"({"ok":true,"subscription":null})") << 1;
    QTest::newRow("active")
        << QByteArray(R"({"ok":true,"sessionId":"s1","subscription":{"id":"x","status":"active","isActive":true,"daysRemaining":3}})")
        << 1;
    QTest::newRow("ended") << QByteArray(R"({"subscription":{"isActive":false,"daysRemaining":0}})") << 0;
    // Once the object is there, the default flips: a missing or null flag means ended.
    QTest::newRow("subscription without flag is ended") << QByteArray(R"({"subscription":{}})") << 0;
    QTest::newRow("null flag is ended") << QByteArray(R"({"subscription":{"isActive":null}})") << 0;
    // Fields the result does not use may have any type, so a change to them on the server does not
    // break the heartbeat.
    QTest::newRow("unkept fields of any type")
        << QByteArray(R"({"ok":"yes","sessionId":5,"subscription":{"id":7,"status":null,"isActive":true}})") << 1;
    QTest::newRow("subscription as text") << QByteArray(R"({"subscription":"active"})") << -1;
    QTest::newRow("subscription as list") << QByteArray(R"({"subscription":[]})") << -1;
    // No conversion takes place: neither the text "true" nor the number 1 passes for a boolean.
    QTest::newRow("flag as text") << QByteArray(R"({"subscription":{"isActive":"true"}})") << -1;
    QTest::newRow("flag as number") << QByteArray(R"({"subscription":{"isActive":1}})") << -1;
    // The day count is checked for its type even though the flag beside it is valid.
    QTest::newRow("days as text") << QByteArray(R"({"subscription":{"isActive":true,"daysRemaining":"3"}})") << -1;
    QTest::newRow("answer a list") << QByteArray(R"([{"subscription":null}])") << -1;
}

void TestHeartbeatService::readResult()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, expected);

    if (expected < 0)
        QVERIFY_THROWS_EXCEPTION(FormatError, readHeartbeatResult(parse(answer)));
    else
        QCOMPARE(readHeartbeatResult(parse(answer)).active, expected == 1);
}

void TestHeartbeatService::sendsSubscriptionQuery_data()
{
    QTest::addColumn<std::optional<QString>>("subscriptionId");
    QTest::addColumn<QString>("expectedQuery");   // decoded "key=value", empty for none

    QTest::newRow("none") << std::optional<QString>() << "";
    // An optional that holds an empty string must act like one that holds nothing, with no
    // parameter sent.
    QTest::newRow("empty") << std::optional<QString>(QString()) << "";
    QTest::newRow("given") << std::optional<QString>(QStringLiteral("sub-1")) << "subscriptionId=sub-1";
    // Sent unescaped, the & would split this into two parameters, which the item count in the test
    // would catch.
    QTest::newRow("needs escaping") << std::optional<QString>(QStringLiteral("a b&c=d"))
                                    << "subscriptionId=a b&c=d";
}

void TestHeartbeatService::sendsSubscriptionQuery()
{
    QFETCH(std::optional<QString>, subscriptionId);
    QFETCH(QString, expectedQuery);

    TestPanelServer server;
    QVERIFY(server.listen());
    // The answer says ended on purpose: an answer without a subscription reads as active, so
    // getting false shows that the body was really read.
    server.on("GET", "/me/heartbeat",
              ScriptedAnswer::json(200, R"({"ok":true,"subscription":{"isActive":false}})"));
    // Each object is built from the one before it, and reverse destruction takes the service down
    // before the client, and the client before its settings.
    SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
    ApiClient client(settings, {server.baseUrl(), {}, {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}});
    HeartbeatService service(client);

    QCOMPARE(testsupport::await(service.sendHeartbeat(subscriptionId)).active, false);
    QCOMPARE(server.requestCount("GET", "/me/heartbeat"), 1);
    const QUrlQuery query = server.lastRequest().query;
    if (expectedQuery.isEmpty()) {
        QVERIFY(query.isEmpty());
        // An empty query and a bare "?" at the end both parse as no items, so the raw target is
        // checked too.
        QVERIFY(!server.lastRequest().target.contains('?'));
    } else {
        // One item, with its value decoded back to the original text, shows that the escaping held
        // on the way.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        const auto item = query.queryItems(QUrl::FullyDecoded).first();
        QCOMPARE(item.first + u'=' + item.second, expectedQuery);
    }
}

void TestHeartbeatService::nonObjectAnswerIsFormatError()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    // The status is 200, so only the body can cause the failure.
    server.on("GET", "/me/heartbeat", ScriptedAnswer::text(200, "ok"));
    SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
    ApiClient client(settings, {server.baseUrl(), {}, {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}});
    HeartbeatService service(client);

    // The request fails while the event loop runs, so await() has to rethrow the exception here
    // for the macro to see it.
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.sendHeartbeat(QStringLiteral("sub-1"))));
}

QTEST_GUILESS_MAIN(TestHeartbeatService)
#include "tst_heartbeat_service.moc"
