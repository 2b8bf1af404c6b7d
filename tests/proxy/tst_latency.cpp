// The latency rules (sample choice, fastest and recommended server,
// freshness) and the two measurements against real loopback servers.

#include "client/core/api_client.h"
#include "client/proxy/latency.h"

#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/test_http_proxy.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <optional>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ClientFixture;
using testsupport::RecordedRequest;
using testsupport::ScriptedAnswer;

// Makes the type known to Qt's meta-type system, which holds the cells of a data table; the
// expected column of sampleChoice has this type.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// "a:120,b:-,c:" reads as a = 120, b without answer, c not measured at all
// (left out); "direct" stands for the direct route.
PingResults resultsOf(const QString &text)
{
    PingResults results;
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString key = entry.section(QLatin1Char(':'), 0, 0);
        const QString value = entry.section(QLatin1Char(':'), 1);
        if (key == QLatin1String("direct"))
            key = kDirectRouteKey;
        // An entry without a value and a missing entry must stay apart: hasFreshPing counts "a:-"
        // as a result of the run, but not an empty map.
        if (value == QLatin1String("-"))
            results.insert(key, std::nullopt);
        else if (!value.isEmpty())
            results.insert(key, value.toInt());
    }
    return results;
}

// The tests compare servers by id alone, so host and port stay empty and zero; nothing here
// connects to them.
QList<ProxyServer> serversOf(const QStringList &ids)
{
    QList<ProxyServer> servers;
    for (const QString &id : ids)
        servers << ProxyServer{id, id.toUpper(), QString(), 0, std::nullopt};
    return servers;
}

QString idOf(const std::optional<ProxyServer> &server)
{
    return server ? server->id : QStringLiteral("<none>");
}

// "/ping" answering each request after the next of these delays.
void answerPingAfter(testsupport::TestPanelServer &server, QList<int> delays, int status = 200)
{
    // The handler is kept by the server and runs after this function has returned, so the list is
    // shared with it. Each call takes one delay off the front; once the list is empty the answers
    // come without delay, which is also what an empty list gives from the start.
    auto pending = std::make_shared<QList<int>>(std::move(delays));
    server.onHandler("GET", QStringLiteral("/ping"), [pending, status](const RecordedRequest &) {
        ScriptedAnswer answer = ScriptedAnswer::text(status, "pong");
        answer.delayMs = pending->isEmpty() ? 0 : pending->takeFirst();
        return answer;
    });
}

// The system picks a free port, and the listener closes as the function returns, so a connection
// to that port is refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestLatency : public QObject
{
    Q_OBJECT

private slots:
    void sampleChoice_data()
    {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("none") << QList<int>{} << std::optional<int>();
        QTest::newRow("one counts as it is") << QList<int>{70} << std::optional<int>(70);
        QTest::newRow("two: the second") << QList<int>{90, 30} << std::optional<int>(30);
        // The first sample is dropped for its place, not its size: 10 goes although it is the
        // lowest. That leaves 40 and 50, and of an even number the higher middle one is taken, 50.
        QTest::newRow("three: first dropped, upper middle of two") << QList<int>{10, 50, 40} << std::optional<int>(50);
        QTest::newRow("four: first dropped, middle of three") << QList<int>{90, 40, 60, 50} << std::optional<int>(50);
    }

    void sampleChoice()
    {
        QFETCH(QList<int>, samples);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(latencyOfSamples(samples), expected);
    }

    void fastestServer_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("fastest");
        QTest::newRow("lowest wins") << "a:300,b:120,c:200" << "b";
        // Equal figures keep the order of the server list: b and c both have 120, and b stands
        // first.
        QTest::newRow("first of equal figures") << "a:150,b:120,c:120" << "b";
        QTest::newRow("no answer and unmeasured skipped") << "a:-,c:400" << "c";
        QTest::newRow("direct is not a server") << "direct:10,a:90" << "a";
        QTest::newRow("nothing measured") << "a:-,b:-,direct:50" << "<none>";
    }

    void fastestServer()
    {
        QFETCH(QString, results);
        QFETCH(QString, fastest);
        const QList<ProxyServer> servers = serversOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Inside the class the plain name would find the test slot, so the free function needs its
        // namespace.
        QCOMPARE(idOf(tarovel::fastestServer(servers, resultsOf(results))), fastest);
    }

    void routeAdvice_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("recommended");
        // Two conditions must hold together: below 85 % of the direct figure, and at least 40 ms
        // quicker. With direct at 200 the limit is 170, so 160 passes both, while 165 is below the
        // limit but saves just 35. With direct at 300 the limit is 255, so 260 fails although it
        // saves 40.
        QTest::newRow("below 85 % and 40 ms quicker") << "direct:200,a:160" << "a";
        QTest::newRow("below 85 % but only 35 ms quicker") << "direct:200,a:165" << "<none>";
        QTest::newRow("exactly 85 % is not below") << "direct:400,a:340" << "<none>";
        QTest::newRow("just below 85 %") << "direct:400,a:339" << "a";
        QTest::newRow("40 ms quicker but not below 85 %") << "direct:300,a:260" << "<none>";
        QTest::newRow("the fastest is what is advised") << "direct:1000,a:600,b:500" << "b";
        // Without a direct figure there is nothing to compare with, so the fastest server is
        // advised however slow it is.
        QTest::newRow("direct without answer") << "direct:-,a:900" << "a";
        QTest::newRow("direct not measured") << "a:900,b:800" << "b";
        QTest::newRow("no server answered") << "direct:200,a:-" << "<none>";
        QTest::newRow("nothing at all") << "" << "<none>";
    }

    void routeAdvice()
    {
        QFETCH(QString, results);
        QFETCH(QString, recommended);
        const QList<ProxyServer> servers = serversOf({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(idOf(recommendedServer(servers, resultsOf(results))), recommended);
    }

    void freshness_data()
    {
        QTest::addColumn<bool>("ran");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("just measured") << true << "a:100" << 0 << true;
        QTest::newRow("59 s old") << true << "a:100" << 59 << true;
        // The limit itself is already too old: 59 seconds pass, 60 do not.
        QTest::newRow("60 s old") << true << "a:100" << 60 << false;
        QTest::newRow("only no answers still count") << true << "a:-" << 10 << true;
        QTest::newRow("run left no figures") << true << "" << 10 << false;
        QTest::newRow("never ran") << false << "a:100" << 0 << false;
    }

    void freshness()
    {
        QFETCH(bool, ran);
        QFETCH(QString, results);
        QFETCH(int, ageSeconds);
        QFETCH(bool, fresh);
        // The current time is passed in as the end time plus the age, so the rows need neither
        // waiting nor the real clock.
        const QDateTime endedAt(QDate(2026, 3, 1), QTime(10, 0));
        const std::optional<QDateTime> last = ran ? std::optional<QDateTime>(endedAt) : std::nullopt;
        QCOMPARE(hasFreshPing(last, resultsOf(results), endedAt.addSecs(ageSeconds)), fresh);
    }

    void measureTakesUpToFourSamplesAndTheMiddleOfTheLast()
    {
        // The token gives the check for a missing authorization header something to catch.
        ClientFixture client(QStringLiteral("token-1"));
        // The delays are chosen so that other rules miss the band checked below. The lowest sample
        // would be about 10, and the upper middle of all four, with 200 still counted, about 120;
        // dropping 200 leaves 10, 50 and 120, whose middle is about 50.
        answerPingAfter(client.server, {200, 10, 120, 50});
        const std::optional<int> ms = testsupport::await(measureLatency(*client.api, std::nullopt));

        QVERIFY(ms);
        // 200 is dropped; of about 10, 50 and 120 the middle one counts.
        QVERIFY2(*ms >= 45 && *ms < 120, qPrintable(QString::number(*ms)));
        const QList<RecordedRequest> requests = client.server.requests();
        QCOMPARE(requests.size(), 4);
        for (const RecordedRequest &request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path, QStringLiteral("/ping"));
            QCOMPARE(request.rawHeader("cache-control"), QByteArray("no-cache"));
            // A bare connection client: none of the API client's own headers.
            QVERIFY(!request.hasHeader("authorization"));
            QVERIFY(!request.hasHeader("x-install-id"));
            QVERIFY(!request.rawHeader("user-agent").contains("Tarovel"));
        }
    }

    void measureCountsAnyStatus()
    {
        ClientFixture client;
        // A 503 is still a completed round trip. The four requests show that an error status
        // neither voids a sample nor ends the run early.
        answerPingAfter(client.server, {}, 503);
        QVERIFY(testsupport::await(measureLatency(*client.api, std::nullopt)));
        QCOMPARE(client.server.requestCount(QStringLiteral("/ping")), 4);
    }

    void budgetEndsTheMeasurement()
    {
        ClientFixture client;
        // The samples end at about 150 and 300 ms; the third would end at 450, past the budget of
        // 400. Of the two that count the second is taken, about 150, and the third still shows up
        // among the server's requests.
        answerPingAfter(client.server, {150, 150, 150, 150});
        QElapsedTimer clock;
        clock.start();
        const std::optional<int> ms = testsupport::await(measureLatency(*client.api, std::nullopt, 400ms));
        const qint64 elapsed = clock.elapsed();

        // Two whole samples fit; the third is cut off and does not count.
        QVERIFY2(elapsed >= 380 && elapsed < 700, qPrintable(QString::number(elapsed)));
        QVERIFY(ms);
        QVERIFY2(*ms >= 140 && *ms < 400, qPrintable(QString::number(*ms)));
        QCOMPARE(client.server.requestCount(QStringLiteral("/ping")), 3);
    }

    void measureWithoutAnswer_data()
    {
        QTest::addColumn<bool>("throughProxy");
        QTest::newRow("panel not reachable") << false;
        QTest::newRow("no proxy on the port") << true;
    }

    void measureWithoutAnswer()
    {
        QFETCH(bool, throughProxy);
        ClientFixture client;
        if (!throughProxy)
            client.server.close();
        // In the proxy row the panel stays up, so a missing answer can come from the closed port
        // alone and a silent fall back to the direct route would be noticed.
        const std::optional<quint16> port = throughProxy ? std::optional<quint16>(closedPort()) : std::nullopt;
        QCOMPARE(testsupport::await(measureLatency(*client.api, port)), std::optional<int>());
    }

    void measureThroughTheLocalProxy()
    {
        ClientFixture client;
        testsupport::TestHttpProxy proxy;
        QVERIFY(proxy.listen());
        QVERIFY(testsupport::await(measureLatency(*client.api, proxy.port())));
        const QString panel = QStringLiteral("127.0.0.1:%1").arg(client.server.port());
        // The proxy must have seen the panel's address four times, once for each sample; a sample
        // that went round it would reach the panel but be missing here.
        QCOMPARE(proxy.targets(), QStringList(4, panel));
        QCOMPARE(client.server.requestCount(QStringLiteral("/ping")), 4);
    }

    void tcpConnect_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: a listening server's
        QTest::addColumn<bool>("answers");
        QTest::newRow("listening") << "127.0.0.1" << 0 << true;
        QTest::newRow("refused") << "127.0.0.1" << -1 << false;
        // The port is passed as an int so that the function can see it is out of range; cut to 16
        // bits, 70000 would become 4464, a valid port.
        QTest::newRow("port out of range") << "127.0.0.1" << 70000 << false;
        // Port 0 is replaced by that of a real listener, so the empty host alone is the reason for
        // no answer.
        QTest::newRow("no host") << "" << 0 << false;
    }

    void tcpConnect()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, answers);
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost));
        if (port == 0)
            port = listening.serverPort();
        else if (port == -1)
            port = closedPort();

        QElapsedTimer clock;
        clock.start();
        const std::optional<int> ms = testsupport::await(tcpConnectLatency(host, port));
        QCOMPARE(ms.has_value(), answers);
        if (ms)
            QVERIFY(*ms >= 0 && *ms < 3000);
        // A refusal is no answer at once, not after the time-out.
        QVERIFY(clock.elapsed() < 2000);
    }

    void tcpConnectGivesUpAfterItsTimeout()
    {
        // Once the kernel's accept queue is full, further attempts hang unanswered.
        QTcpServer full;
        QVERIFY(full.listen(QHostAddress::LocalHost));
        // Qt stops taking connections, so those that the kernel completes stay in its queue.
        full.pauseAccepting();
        QList<QTcpSocket *> fillers;
        // Qt asks for a queue of 50 by default, so 64 attempts are more than it holds.
        for (int i = 0; i < 64; ++i) {
            // The parent frees the sockets if a failed check returns before qDeleteAll.
            auto *socket = new QTcpSocket(this);
            socket->connectToHost(QHostAddress::LocalHost, full.serverPort());
            fillers << socket;
        }
        // Connecting is asynchronous: the event loop has to run for the attempts to reach the
        // kernel before the measured one starts.
        QTest::qWait(100);

        QElapsedTimer clock;
        clock.start();
        const std::optional<int> ms = testsupport::await(tcpConnectLatency(QStringLiteral("127.0.0.1"), full.serverPort(), 300ms));
        QVERIFY(!ms);
        // The lower bound tells a time-out from a refusal, which would come at once.
        QVERIFY2(clock.elapsed() >= 250 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        // The fillers have to live until here, since closing them earlier could free places in the
        // queue.
        qDeleteAll(fillers);
    }
};

QTEST_GUILESS_MAIN(TestLatency)
#include "tst_latency.moc"
