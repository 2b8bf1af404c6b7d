/*
 * Drives refreshInboxCounts against a scripted local server and checks what it leaves in an
 * InboxCounts. A typical test scripts the answer for GET /inbox, stores an earlier value, awaits
 * the refresh, then reads the value or the number of changed signals. A usable answer replaces
 * both numbers together; an error, a wrong shape or a lost connection leaves both as they were and
 * emits nothing. Refreshes may overlap, and then the answer that arrives last decides the value.
 */
#include "client/core/inbox_counts.h"
#include "client/store/refresh_inbox_counts.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Both numbers are nonzero, so a count that was kept can be told from one reset to zero.
const InboxCountsValue kEarlier{4, 1};

// Works on its own copy, so it can wrap a temporary inside a data row.
ScriptedAnswer withType(ScriptedAnswer answer, const QByteArray &contentType)
{
    answer.contentType = contentType;
    return answer;
}

} // namespace

class TestInboxCounts : public QObject
{
    Q_OBJECT

private slots:
    void answerSetsCounts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("gifts");
        QTest::addColumn<int>("invites");
        QTest::newRow("gifts only") << QByteArray(R"({"gifts":2})") << 2 << 0;
        QTest::newRow("both") << QByteArray(R"({"gifts":3,"invites":5})") << 3 << 5;
        // Truncated, not rounded: 2.9 gives 2, where rounding would give 3.
        QTest::newRow("fractions dropped") << QByteArray(R"({"gifts":2.9,"invites":1.2})") << 2 << 1;
        QTest::newRow("nulls are zero") << QByteArray(R"({"gifts":null,"invites":null})") << 0 << 0;
        // A missing key means zero, not "keep the old count": the earlier 4 and 1 must both be
        // gone.
        QTest::newRow("empty object") << QByteArray("{}") << 0 << 0;
        QTest::newRow("other keys ignored") << QByteArray(R"({"invites":7,"unread":"x"})") << 0 << 7;
    }

    void answerSetsCounts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, gifts);
        QFETCH(int, invites);
        ClientFixture client;
        client.server.on("GET", "/inbox", ScriptedAnswer::json(200, body));
        InboxCounts counts;
        counts.setValue(kEarlier);

        testsupport::await(refreshInboxCounts(*client.api, counts));
        QCOMPARE(counts.value().gifts, gifts);
        QCOMPARE(counts.value().invites, invites);
        QCOMPARE(client.server.lastRequest().method, QByteArray("GET"));
        QCOMPARE(client.server.lastRequest().path, QStringLiteral("/inbox"));
    }

    void failureLeavesCounts_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        // The body holds a valid count of 9, so this row fails if the body is read without looking
        // at the status.
        QTest::newRow("server error") << ScriptedAnswer::json(500, R"({"gifts":9})");
        QTest::newRow("forbidden") << ScriptedAnswer::error(403, QStringLiteral("دسترسی ندارید"));
        QTest::newRow("list answer") << ScriptedAnswer::json(200, R"([1,2])");
        QTest::newRow("string answer") << ScriptedAnswer::json(200, R"("2")");
        QTest::newRow("plain text") << withType(ScriptedAnswer::json(200, "gifts=2"), "text/plain");
        QTest::newRow("string count") << ScriptedAnswer::json(200, R"({"gifts":"2","invites":0})");
        // One bad field rejects the whole answer. The valid gifts count of 1 must not be stored
        // beside the earlier invites.
        QTest::newRow("bool count") << ScriptedAnswer::json(200, R"({"gifts":1,"invites":true})");
        QTest::newRow("object count") << ScriptedAnswer::json(200, R"({"gifts":{"n":1}})");
        QTest::newRow("dropped connection") << ScriptedAnswer::dropped();
    }

    void failureLeavesCounts()
    {
        QFETCH(ScriptedAnswer, answer);
        ClientFixture client;
        client.server.on("GET", "/inbox", answer);
        InboxCounts counts;
        counts.setValue(kEarlier);
        QSignalSpy changes(&counts, &InboxCounts::changed);

        testsupport::await(refreshInboxCounts(*client.api, counts));
        QVERIFY(counts.value() == kEarlier);
        QCOMPARE(changes.count(), 0);
    }

    void noServerLeavesCounts()
    {
        ClientFixture client(QStringLiteral("http://127.0.0.1:1/api/app"), {}, ClientFixture::kTimeouts);
        InboxCounts counts;
        counts.setValue(kEarlier);
        testsupport::await(refreshInboxCounts(*client.api, counts));
        QVERIFY(counts.value() == kEarlier);
    }

    void equalAnswerNotifiesNobody()
    {
        ClientFixture client;
        client.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":4,"invites":1})"));
        InboxCounts counts;
        counts.setValue(kEarlier);
        QSignalSpy changes(&counts, &InboxCounts::changed);

        testsupport::await(refreshInboxCounts(*client.api, counts));
        QCOMPARE(changes.count(), 0);

        // Only invites differs here, from 1 to 2. It is fetched twice, so the total of one signal
        // proves that the repeat stayed silent.
        client.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":4,"invites":2})"));
        testsupport::await(refreshInboxCounts(*client.api, counts));
        testsupport::await(refreshInboxCounts(*client.api, counts));
        QCOMPARE(changes.count(), 1);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        QVERIFY((counts.value() == InboxCountsValue{4, 2}));
    }

    void lastAnswerWins()
    {
        ClientFixture client;
        ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"gifts":1})");
        // The delay has to outlast the whole second refresh, so that the older request is answered
        // last.
        slow.delayMs = 300;
        client.server.on("GET", "/inbox", slow);
        InboxCounts counts;
        auto first = refreshInboxCounts(*client.api, counts);
        // The first request must have reached the server before the script is swapped, or it could
        // be served the second answer.
        QVERIFY(client.server.waitForRequests(1));
        client.server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":2})"));
        testsupport::await(refreshInboxCounts(*client.api, counts));
        QCOMPARE(counts.value().gifts, 2);
        testsupport::await(std::move(first));
        // The late answer overwrites 2 with 1: overlapping refreshes are applied in order of
        // arrival, not of sending.
        QCOMPARE(counts.value().gifts, 1);
    }
};

QTEST_MAIN(TestInboxCounts)
#include "tst_inbox_counts.moc"
