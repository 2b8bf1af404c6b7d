// The test fixtures themselves: panel server, certificates, proxy and sample panel.

#include "tests/support/sample_panel.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/test_panel_server.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// Runs the fixtures against real clients on loopback: Qt's network manager, raw TCP sockets and a
// child process. A test scripts answers on a server it starts itself, sends requests through
// exchange() or rawExchange(), then compares what the client got with what the server or proxy
// recorded. The test class has no member data, so no test depends on another having run before it.
// In-process servers answer from the same thread as the client, so waits must spin the event loop;
// a blocking wait would leave the request unanswered. Routes must be scripted and name maps filled
// before the request that needs them is sent.
constexpr int kWaitMs = 5000;

struct Answer
{
    // The defaults also stand for "no HTTP answer": status stays 0 when the connection fails
    // before a status line arrives, so a test for a failed exchange should look at error rather
    // than status.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QNetworkReply *reply = nullptr; // kept alive by the manager until it goes
};

// Sends one request and waits for its end.
Answer exchange(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &method = "GET",
                const QByteArray &body = {})
{
    // The reply cancels itself after 5000 ms without progress, and this replaces any timeout the
    // caller had set on the request. A test that needs a shorter limit has to send its request
    // without this helper, as brokenAnswers() does.
    request.setTransferTimeout(kWaitMs);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    // A reply may already be finished when it is returned. Its finished signal would then come too
    // early for the spy, and the wait below would run its full length for nothing.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // One second longer than the transfer timeout (6000 against 5000 ms), so that a stalled
        // request ends with its own error before this wait gives up.
        finished.wait(kWaitMs + 1000);
    }
    Answer answer;
    answer.error = reply->error();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // This empties the reply's buffer. Callers read the body from Answer::body and use
    // Answer::reply for headers.
    answer.body = reply->readAll();
    answer.reply = reply;
    // Ties the reply to the manager, so Answer::reply can be read as long as the manager lives and
    // needs no deleting by hand. Once the manager is gone the pointer dangles.
    reply->setParent(&manager);
    return answer;
}

std::unique_ptr<QNetworkAccessManager> directManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    // Set explicitly so that a proxy configured for the application or the system cannot come
    // between the test and the server on loopback.
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

// Writes raw bytes and collects everything until the server closes the socket.
// Event-driven, because the server answers from this thread's event loop.
QByteArray rawExchange(quint16 port, const QByteArray &bytes, int waitMs = kWaitMs)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QByteArray received;
    // The bytes go out in one write once the connection stands, so several requests in one array
    // arrive pipelined, without waiting for answers in between. The lambdas hold references to
    // locals, which works because the wait below ends before this function returns.
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Ends at the disconnect or after waitMs, whichever comes first. On a timeout the bytes
    // received so far are still returned, so a server that wrongly keeps the socket open shows up
    // as a slow test, not as an empty result.
    closed.wait(waitMs);
    return received;
}

// An absolute plain URL to the test panel server under any host name.
QUrl plainUrl(const QString &host, quint16 port)
{
    return QUrl(QStringLiteral("http://%1:%2/api/app/echo?q=1").arg(host).arg(port));
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table for the slot of the
// same name, which then runs once per row, building new servers each time.
class TestPanelServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptedAnswerAndRecordedRequest();
    void keepAliveReusesOneConnection();
    void delayedAnswerKeepsPipelinedOrder();
    void malformedInputIsRejected_data();
    void malformedInputIsRejected();
    void brokenAnswers_data();
    void brokenAnswers();
    void takenPortIsRefused();
    void tlsPinnedToTestCa_data();
    void tlsPinnedToTestCa();
    void proxyTunnelsAndForwards();
    void proxyTunnelsMappedNames_data();
    void proxyTunnelsMappedNames();
    void proxyForwardsMappedNames_data();
    void proxyForwardsMappedNames();
    void proxyDialsTheMappedAddress();
    void samplePanelSignInAndProfile();
    void standalonePanelProgram();
};

void TestPanelServerTest::scriptedAnswerAndRecordedRequest()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    ScriptedAnswer scripted = ScriptedAnswer::json(201, R"({"id":7})");
    scripted.headers.append(std::pair<QByteArray, QByteArray>("X-Trace", "abc"));
    // Routes are given below the API root: "/orders" here answers the target /api/app/orders,
    // since baseUrl() already carries the /api/app part.
    server.on("POST", QStringLiteral("/orders"), scripted);

    // The spy has to exist before the request goes out, because it records only signals sent after
    // it was attached.
    QSignalSpy received(&server, &TestPanelServer::requestReceived);

    auto manager = directManager();
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/orders?kind=gift&note=%D8%B3%D9%84%D8%A7%D9%85")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer t0k3n");
    const Answer answer = exchange(*manager, request, "POST", R"({"amount":5000})");

    QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.status, 201);
    QCOMPARE(answer.body, QByteArray(R"({"id":7})"));
    QCOMPARE(answer.reply->rawHeader("X-Trace"), QByteArray("abc"));
    QCOMPARE(answer.reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));

    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest recorded = server.lastRequest();
    QCOMPARE(recorded.method, QByteArray("POST"));
    QCOMPARE(recorded.path, QStringLiteral("/orders"));
    // The target keeps the percent encoding exactly as sent, query included, while path holds
    // neither the API root nor the query. The decoded text is read from query: the eight encoded
    // bytes of note come back as four letters.
    QCOMPARE(recorded.target, QByteArray("/api/app/orders?kind=gift&note=%D8%B3%D9%84%D8%A7%D9%85"));
    QCOMPARE(recorded.query.queryItemValue(QStringLiteral("kind")), QStringLiteral("gift"));
    QCOMPARE(recorded.query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded), QStringLiteral("سلام"));
    // Asked for in capitals although it was sent as "Authorization": rawHeader() must ignore case.
    // The headers container is queried directly below, under the lower-case name.
    QCOMPARE(recorded.rawHeader("AUTHORIZATION"), QByteArray("Bearer t0k3n"));
    QCOMPARE(recorded.bearerToken(), QByteArray("t0k3n"));
    QVERIFY(recorded.headers.contains("content-type"));
    QCOMPARE(recorded.jsonBody().value(QStringLiteral("amount")).toInt(), 5000);
    QCOMPARE(server.requestCount(QStringLiteral("/orders")), 1);
    QCOMPARE(received.size(), 1);
    // The signal's first argument is the recorded request itself, so a listener need not go back
    // to the server for it.
    QCOMPARE(received.at(0).at(0).value<RecordedRequest>().path, QStringLiteral("/orders"));

    // Exact paths win over a prefix route; the prefix takes everything below it.
    server.on("GET", QStringLiteral("/chat-backup/*"), ScriptedAnswer::text(200, "any"));
    // Scripted after the prefix route on purpose. A lookup that took the first matching route
    // would answer "any" for /chat-backup/status, so the "status" body proves that exactness
    // decides and not the order of registration.
    server.on("GET", QStringLiteral("/chat-backup/status"), ScriptedAnswer::text(200, "status"));
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/chat-backup/status")))).body,
             QByteArray("status"));
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/chat-backup/c-17")))).body,
             QByteArray("any"));

    // Unscripted paths and methods get the default 404.
    const Answer missing = exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/orders"))));
    // The path /orders is scripted, but for POST. A GET to it still gets 404, so a route is
    // matched by method and path together.
    QCOMPARE(missing.status, 404);
    QCOMPARE(QJsonDocument::fromJson(missing.body).object().value(QStringLiteral("error")).toString(),
             QStringLiteral("not found"));
}

void TestPanelServerTest::keepAliveReusesOneConnection()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", QStringLiteral("/ping"), ScriptedAnswer::json(200, R"({"ok":true})"));
    auto manager = directManager();

    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/ping")))).status, 200);
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/ping")))).status, 200);
    // Two requests over one connection. The manager must be the same object for both, since the
    // pool of open connections belongs to it.
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.requests().at(0).connection, server.requests().at(1).connection);

    // After an answer with Connection: close the client has to come back on a new one.
    ScriptedAnswer closing = ScriptedAnswer::json(200, R"({"ok":true})");
    closing.closeAfterAnswer = true;
    // Scripting the same method and path again replaces the earlier answer; the count of
    // connections below depends on it.
    server.on("GET", QStringLiteral("/ping"), closing);
    // This request still travels on the first connection, which closes after the answer. The next
    // one has to open a second, so the total is 2 and not 3.
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/ping")))).status, 200);
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/ping")))).status, 200);
    QCOMPARE(server.connectionCount(), 2);
}

void TestPanelServerTest::delayedAnswerKeepsPipelinedOrder()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    ScriptedAnswer slow = ScriptedAnswer::text(200, "slow");
    // Long enough for the fast answer to be ready well before the slow one. A server that wrote
    // answers as they became ready would send "fast" first.
    slow.delayMs = 300;
    server.on("GET", QStringLiteral("/slow"), slow);
    server.on("GET", QStringLiteral("/fast"), ScriptedAnswer::text(200, "fast"));

    // Both requests leave in one write. The second asks for Connection: close, which makes the
    // server end the connection after the last answer and lets rawExchange() return without using
    // up its full wait.
    const QByteArray received = rawExchange(server.port(),
                                            "GET /api/app/slow HTTP/1.1\r\nHost: x\r\n\r\n"
                                            "GET /api/app/fast HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Searching for the blank line together with the body finds the start of an answer's body, not
    // a header that happens to hold the same word. A missing answer gives -1, which the check
    // below turns into a failure.
    const qsizetype slowAt = received.indexOf("\r\n\r\nslow");
    const qsizetype fastAt = received.indexOf("\r\n\r\nfast");
    QVERIFY2(slowAt > 0 && fastAt > slowAt, received.constData());
    QCOMPARE(received.count("HTTP/1.1 200 OK"), 2);
    QCOMPARE(server.requests().size(), 2);
}

// A row pairs the raw bytes with the start of the status line expected for them. The bytes are
// written straight to a socket because an HTTP client would not send requests this broken.
void TestPanelServerTest::malformedInputIsRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::newRow("not http") << QByteArray("hello there\r\n\r\n") << QByteArray("HTTP/1.1 400");
    // The length is passed because the data holds zero bytes: without it the array would end at
    // the first one, after three bytes, and the blank line would never be sent.
    QTest::newRow("binary") << QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15)
                            << QByteArray("HTTP/1.1 400");
    QTest::newRow("unknown version") << QByteArray("GET /api/app/x HTTP/2.0\r\n\r\n") << QByteArray("HTTP/1.1 400");
    QTest::newRow("header without colon") << QByteArray("GET /api/app/x HTTP/1.1\r\nHost x\r\n\r\n")
                                          << QByteArray("HTTP/1.1 400");
    QTest::newRow("folded header") << QByteArray("GET /api/app/x HTTP/1.1\r\nA: b\r\n c\r\n\r\n")
                                   << QByteArray("HTTP/1.1 400");
    QTest::newRow("negative length") << QByteArray("POST /api/app/x HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                     << QByteArray("HTTP/1.1 400");
    // The two lengths disagree, and the three bytes of body would satisfy either. The server must
    // reject the request rather than pick one of the values.
    QTest::newRow("conflicting lengths")
        << QByteArray("POST /api/app/x HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc")
        << QByteArray("HTTP/1.1 400");
    // 1048577 is 1024 * 1024 + 1, one byte over the limit. No body follows, so the 413 has to come
    // from the declared length alone, before any body is read.
    QTest::newRow("body over 1 MB") << QByteArray("POST /api/app/x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n")
                                    << QByteArray("HTTP/1.1 413");
    // 70 * 1024 = 71680 bytes of one header value, with no line end after them. The server has to
    // give up while the header is still incomplete; waiting for the blank line would hang until
    // the client's timeout.
    QTest::newRow("endless header") << QByteArray("GET /api/app/x HTTP/1.1\r\nA: ") + QByteArray(70 * 1024, 'a')
                                    << QByteArray("HTTP/1.1 431");
}

void TestPanelServerTest::malformedInputIsRejected()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, statusLine);
    TestPanelServer server;
    QVERIFY(server.listen());

    // rawExchange returns only once the server has closed the connection.
    const QByteArray received = rawExchange(server.port(), bytes);
    // Only the version and the code are compared, so the reason phrase may change freely. On
    // failure the whole received text is printed.
    QVERIFY2(received.startsWith(statusLine), received.constData());
    QVERIFY(received.contains("Connection: close"));
    // Rejected input leaves no trace in the record, so tests that count requests see only those
    // that could be parsed.
    QVERIFY(server.requests().isEmpty());

    // The server keeps serving others.
    server.on("GET", QStringLiteral("/x"), ScriptedAnswer::json(200, "{}"));
    auto manager = directManager();
    QCOMPARE(exchange(*manager, QNetworkRequest(server.url(QStringLiteral("/x")))).status, 200);
}

void TestPanelServerTest::brokenAnswers_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    ScriptedAnswer dropped = ScriptedAnswer::dropped();
    ScriptedAnswer stalledHeaders = ScriptedAnswer::json(200, R"({"ok":true})");
    // The client gets a status and headers but no body, so it cannot tell the answer from a slow
    // one until its own timeout.
    stalledHeaders.stallAfterHeaders = true;
    ScriptedAnswer stalledBody = ScriptedAnswer::json(200, R"({"ok":true})");
    // Three of the body's eleven bytes are sent and then nothing more, so the client holds part of
    // the JSON and waits for the rest.
    stalledBody.stallAfterBodyBytes = 3;
    // A closed connection is reported by the socket as RemoteHostClosedError. In the two stalled
    // rows the connection stays open, so it is the client's transfer timeout that ends the
    // request, reported as OperationCanceledError.
    QTest::newRow("dropped") << dropped << QNetworkReply::RemoteHostClosedError;
    QTest::newRow("stall after headers") << stalledHeaders << QNetworkReply::OperationCanceledError;
    QTest::newRow("stall inside body") << stalledBody << QNetworkReply::OperationCanceledError;
}

void TestPanelServerTest::brokenAnswers()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QNetworkReply::NetworkError, error);
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", QStringLiteral("/broken"), answer);
    auto manager = directManager();

    QNetworkRequest request(server.url(QStringLiteral("/broken")));
    // This is what ends the stalled rows, after 400 ms without data. The request is sent directly
    // because exchange() would raise the limit to 5000 ms.
    request.setTransferTimeout(400);
    QNetworkReply *reply = manager->get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(reply->error(), error);
    // At least one, not exactly one: Qt may send a request again when its connection closes before
    // an answer arrived.
    QVERIFY(server.requestCount(QStringLiteral("/broken")) >= 1);
}

void TestPanelServerTest::takenPortIsRefused()
{
    TestPanelServer first;
    QVERIFY(first.listen());
    TestPanelServer second;
    QVERIFY(!second.listen(first.port()));
    // A failed listen() must leave the port at 0, so that the caller cannot take the busy port for
    // its own.
    QCOMPARE(second.port(), quint16(0));
}

// The trust column picks the client's roots, "test", "none" or "other". With intermediate set, the
// leaf is signed by a CA that is itself signed by the test CA, and the client still trusts only
// the latter.
void TestPanelServerTest::tlsPinnedToTestCa_data()
{
    QTest::addColumn<QString>("trust");
    QTest::addColumn<bool>("intermediate");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exactly the test CA") << QStringLiteral("test") << false << true;
    QTest::newRow("test CA behind an intermediate") << QStringLiteral("test") << true << true;
    QTest::newRow("empty CA list") << QStringLiteral("none") << false << false;
    QTest::newRow("another CA") << QStringLiteral("other") << false << false;
}

void TestPanelServerTest::tlsPinnedToTestCa()
{
    QFETCH(QString, trust);
    QFETCH(bool, intermediate);
    QFETCH(bool, accepted);
    const TestCa ca = makeTestCa();
    const TestCa issuer = intermediate ? makeIntermediateCa(ca) : ca;
    const TestLeaf leaf = makeLeaf(issuer);
    // Sent along with the leaf. With an intermediate the client needs it to link the leaf to its
    // root: leaf, issuer.cert, ca.cert. Without one the leaf is signed by the root directly and
    // the chain stays empty.
    QList<QSslCertificate> chain;
    if (intermediate)
        chain.append(issuer.cert);
    TestPanelServer server;
    QVERIFY(server.listenTls(leaf.cert, chain, leaf.key));
    QVERIFY(server.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
    server.on("GET", QStringLiteral("/version"), ScriptedAnswer::json(200, R"({"v":1})"));

    // Stays empty for "none", which is a case of its own: an empty list must mean that nothing is
    // trusted, not a return to the system's certificates.
    QList<QSslCertificate> roots;
    if (trust == QLatin1String("test"))
        roots = {ca.cert};
    else if (trust == QLatin1String("other"))
        roots = {makeTestCa(QStringLiteral("Some Other CA")).cert};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the whole list taken from the default configuration, so that the test's own roots
    // alone decide whether the server is accepted.
    tls.setCaCertificates(roots);
    QNetworkRequest request(server.url(QStringLiteral("/version")));
    request.setSslConfiguration(tls);
    auto manager = directManager();
    const Answer answer = exchange(*manager, request);

    if (accepted) {
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.body, QByteArray(R"({"v":1})"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(server.handshakeFailures(), 0);
    } else {
        QCOMPARE(answer.error, QNetworkReply::SslHandshakeFailedError);
        // The client may learn of the failure before the server has handled its side, and both
        // need the same event loop. QTRY_COMPARE keeps the loop running until the count arrives,
        // where a plain compare could come too early.
        QTRY_COMPARE(server.handshakeFailures(), 1);
        QVERIFY(server.requests().isEmpty());
        // A connection counts only once its handshake has succeeded, so a failed one appears in
        // handshakeFailures() alone.
        QCOMPARE(server.connectionCount(), 0);
    }
}

void TestPanelServerTest::proxyTunnelsAndForwards()
{
    const TestCa ca = makeTestCa();
    const TestLeaf leaf = makeLeaf(ca);
    TestPanelServer tlsServer;
    QVERIFY(tlsServer.listenTls(leaf.cert, {}, leaf.key));
    tlsServer.on("GET", QStringLiteral("/secure"), ScriptedAnswer::json(200, R"({"via":"tunnel"})"));
    TestPanelServer plainServer;
    QVERIFY(plainServer.listen());
    plainServer.on("POST", QStringLiteral("/plain"), ScriptedAnswer::json(200, R"({"via":"forward"})"));
    TestHttpProxy proxy;
    QVERIFY(proxy.listen());

    // Not from directManager(), which switches proxies off. One manager serves both servers, so
    // the proxy sees a tunnel for https and a forwarded request for http from the same client.
    QNetworkAccessManager manager;
    manager.setProxy(proxy.networkProxy());

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({ca.cert});
    QNetworkRequest secure(tlsServer.url(QStringLiteral("/secure")));
    secure.setSslConfiguration(tls);
    const Answer tunnelled = exchange(manager, secure);
    QCOMPARE(tunnelled.error, QNetworkReply::NoError);
    QCOMPARE(tunnelled.body, QByteArray(R"({"via":"tunnel"})"));
    QCOMPARE(tlsServer.requestCount(QStringLiteral("/secure")), 1);

    QNetworkRequest plain(plainServer.url(QStringLiteral("/plain?a=1")));
    plain.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Sent twice to see whether the proxy keeps its connection to the server open between
    // requests; the count of 1 below would be 2 if it dialled anew.
    for (int i = 0; i < 2; ++i) {
        const Answer forwarded = exchange(manager, plain, "POST", R"({"n":1})");
        QCOMPARE(forwarded.error, QNetworkReply::NoError);
        QCOMPARE(forwarded.body, QByteArray(R"({"via":"forward"})"));
    }
    const RecordedRequest recorded = plainServer.lastRequest();
    QCOMPARE(recorded.target, QByteArray("/api/app/plain?a=1")); // origin form, not the absolute URI
    QCOMPARE(recorded.body, QByteArray(R"({"n":1})"));
    // This header is meant for the proxy itself and must be removed before the request is passed
    // on.
    QVERIFY(!recorded.hasHeader("proxy-connection"));
    QCOMPARE(plainServer.connectionCount(), 1); // both requests on one forwarded connection

    const QString tlsTarget = QStringLiteral("127.0.0.1:%1").arg(tlsServer.port());
    const QString plainTarget = QStringLiteral("127.0.0.1:%1").arg(plainServer.port());
    // A tunnel is recorded once, when it is opened, and a plain request each time it is forwarded,
    // hence one TLS target followed by the plain one twice. The order is that of arrival.
    QCOMPARE(proxy.targets(), (QStringList{tlsTarget, plainTarget, plainTarget}));
    // Client connections to the proxy: one given over to the tunnel and one shared by both plain
    // requests.
    QCOMPARE(proxy.connectionCount(), 2);

    // Only loopback targets are served.
    const Answer refused = exchange(manager, QNetworkRequest(QUrl(QStringLiteral("http://panel.example/api/app/x"))));
    // The proxy answers this itself, so the outcome does not depend on name lookup or on a network
    // outside the machine.
    QCOMPARE(refused.status, 403);
    // Refused targets are recorded too. The URL names no port, so the default port of http, 80, is
    // filled in.
    QCOMPARE(proxy.targets().last(), QStringLiteral("panel.example:80"));
}

void TestPanelServerTest::proxyTunnelsMappedNames_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("served");
    QTest::newRow("workspace host") << SampleServiceSite::hostFor(QStringLiteral("chatgpt")) << true;
    QTest::newRow("panel host") << QString(SampleServiceSite::kPanelHost) << true;
    QTest::newRow("outside the map") << QString(SampleServiceSite::kOutsideHost) << false;
}

void TestPanelServerTest::proxyTunnelsMappedNames()
{
    QFETCH(QString, host);
    QFETCH(bool, served);
    SampleServiceSite site;
    QVERIFY(site.listen());
    TestHttpProxy proxy;
    proxy.mapDomain(SampleServiceSite::kCookieDomain);
    QVERIFY(proxy.listen());
    QNetworkAccessManager manager;
    manager.setProxy(proxy.networkProxy());

    QNetworkRequest request(site.url(host, SampleServiceSite::kCookiesPath));
    request.setRawHeader("Cookie", "session=abc");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The client checks the certificate against the host in the URL, although the tunnel ends at a
    // loopback address. The site's certificate must therefore cover the mapped names, not just be
    // signed by this CA.
    tls.setCaCertificates({site.ca().cert});
    request.setSslConfiguration(tls);
    const Answer answer = exchange(manager, request);

    QCOMPARE(proxy.requests().size(), 1);
    const ProxiedRequest recorded = proxy.requests().first();
    QCOMPARE(recorded.kind, ProxiedRequest::Kind::Connect);
    QCOMPARE(recorded.host, host);
    QCOMPARE(recorded.port, site.port());
    // CONNECT names a host and a port and nothing else. The path travels inside the encrypted
    // tunnel, where the proxy cannot read it.
    QVERIFY(recorded.path.isEmpty());
    QCOMPARE(recorded.refused, !served);
    if (served) {
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.status, 200);
        // The page lists the names of the cookies it received, which shows that the Cookie header
        // passed through the tunnel.
        QVERIFY2(answer.body.contains(R"(<span class="name">session</span>)"), answer.body.constData());
        // The site saw the name, not the address the tunnel dialled.
        QCOMPARE(site.server().lastRequest().rawHeader("host"),
                 QStringLiteral("%1:%2").arg(host).arg(site.port()).toUtf8());
    } else {
        // Which error Qt reports for a refused tunnel is left open; the proof is that the site
        // received no request.
        QVERIFY(answer.error != QNetworkReply::NoError);
        QVERIFY(site.server().requests().isEmpty());
    }
}

void TestPanelServerTest::proxyForwardsMappedNames_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("served");
    QTest::newRow("name under the domain") << QStringLiteral("chatgpt.tarovel.example") << true;
    QTest::newRow("two labels under it") << QStringLiteral("a.b.tarovel.example") << true;
    QTest::newRow("the domain itself") << QStringLiteral("tarovel.example") << true;
    QTest::newRow("exact name") << QStringLiteral("panel.local") << true;
    // Served without being mapped: a loopback address passes in its own right.
    QTest::newRow("loopback address") << QStringLiteral("127.0.0.1") << true;
    // The name ends in "tarovel.example", but no dot stands before that ending. A bare suffix
    // comparison would let it through, so the domain must match at a label boundary.
    QTest::newRow("same ending, no dot") << QStringLiteral("eviltarovel.example") << false;
    // mapHost() covers one name and nothing below it, unlike mapDomain(), which takes the domain
    // itself and names at any depth under it.
    QTest::newRow("below an exact name") << QStringLiteral("x.panel.local") << false;
    QTest::newRow("unmapped name") << QStringLiteral("outside.example") << false;
}

void TestPanelServerTest::proxyForwardsMappedNames()
{
    QFETCH(QString, host);
    QFETCH(bool, served);
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", QStringLiteral("/echo"), ScriptedAnswer::json(200, R"({"ok":true})"));
    TestHttpProxy proxy;
    // Given in mixed case while the rows use lower case, so the rows marked as served pass only if
    // names are compared without regard to case.
    proxy.mapDomain(QStringLiteral("Tarovel.Example"));
    proxy.mapHost(QStringLiteral("Panel.Local"));
    QVERIFY(proxy.listen());
    QNetworkAccessManager manager;
    manager.setProxy(proxy.networkProxy());

    const Answer answer = exchange(manager, QNetworkRequest(plainUrl(host, server.port())));

    QCOMPARE(proxy.requests().size(), 1);
    const ProxiedRequest recorded = proxy.requests().first();
    QCOMPARE(recorded.kind, ProxiedRequest::Kind::Plain);
    QCOMPARE(recorded.host, host);
    QCOMPARE(recorded.port, server.port());
    // A plain request reaches the proxy with an absolute URL. The record splits it: host and port
    // have fields of their own, and path keeps the rest, query included.
    QCOMPARE(recorded.path, QByteArray("/api/app/echo?q=1"));
    QCOMPARE(recorded.refused, !served);
    QCOMPARE(proxy.targets(), QStringList(QStringLiteral("%1:%2").arg(host).arg(server.port())));
    if (served) {
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(server.lastRequest().rawHeader("host"), QStringLiteral("%1:%2").arg(host).arg(server.port()).toUtf8());
    } else {
        QCOMPARE(answer.status, 403);
        QVERIFY(server.requests().isEmpty());
    }
}

// The server listens on 127.0.0.1 only, so a name sent to 127.0.0.2 finds no
// one there: the answer tells which address the proxy used.
void TestPanelServerTest::proxyDialsTheMappedAddress()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", QStringLiteral("/echo"), ScriptedAnswer::json(200, R"({"ok":true})"));
    TestHttpProxy proxy;
    // The leading dot is accepted and means the same as no dot. This broad rule is added first and
    // also covers the two names below, so their 200 answers show that a narrower rule wins
    // whatever the order.
    proxy.mapDomain(QStringLiteral(".tarovel.example"), QHostAddress(QStringLiteral("127.0.0.2")));
    proxy.mapDomain(QStringLiteral("files.tarovel.example"));
    proxy.mapHost(QStringLiteral("panel.tarovel.example"));
    QVERIFY(proxy.listen());
    QNetworkAccessManager manager;
    manager.setProxy(proxy.networkProxy());

    const auto statusFor = [&](const QString &host) {
        return exchange(manager, QNetworkRequest(plainUrl(host, server.port()))).status;
    };
    QCOMPARE(statusFor(QStringLiteral("panel.tarovel.example")), 200);
    QCOMPARE(statusFor(QStringLiteral("a.files.tarovel.example")), 200);
    QCOMPARE(statusFor(QStringLiteral("chatgpt.tarovel.example")), 502);
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(proxy.requests().size(), 3);
    // The flag speaks of the map, not of the outcome: a name that was allowed but could not be
    // reached is not marked as refused.
    QCOMPARE(proxy.requests().last().refused, false);

    // One call empties both records, so a test can start counting afresh without building a new
    // proxy.
    proxy.clearTargets();
    QVERIFY(proxy.requests().isEmpty());
    QVERIFY(proxy.targets().isEmpty());
}

void TestPanelServerTest::samplePanelSignInAndProfile()
{
    SamplePanel panel;
    QVERIFY(panel.listen());
    TestPanelServer &server = panel.server();
    auto manager = directManager();
    // An empty token leaves the Authorization header out altogether, which is how the signed-out
    // cases are made. An empty body object is still sent, as the two bytes {}.
    const auto post = [&](const QString &path, const QJsonObject &body, const QByteArray &token = {}) {
        QNetworkRequest request(server.url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        return exchange(*manager, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    // Takes a method as well, so it also sends the PATCH further down. Unlike post, it sends
    // neither a body nor a content type when the object is empty.
    const auto get = [&](const QString &path, const QByteArray &token, const QByteArray &method = "GET",
                         const QJsonObject &body = {}) {
        QNetworkRequest request(server.url(path));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        return exchange(*manager, request, method,
                        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    const QString phone = QStringLiteral("09351112233");

    // Four digits are too short for a phone number. The 422 marks a value that is not acceptable,
    // as against the 401 for a wrong code.
    QCOMPARE(post(QStringLiteral("/auth/request-code"), {{QStringLiteral("phone"), QStringLiteral("0935")}}).status, 422);
    QCOMPARE(post(QStringLiteral("/auth/request-code"), {{QStringLiteral("phone"), phone}}).status, 200);
    // A wrong code must not use up the pending sign-in: the right one is accepted straight
    // afterwards, with no new code requested.
    QCOMPARE(post(QStringLiteral("/auth/verify-code"),
                  {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), QStringLiteral("11111")}})
                 .status,
             401);
    const Answer signedIn = post(QStringLiteral("/auth/verify-code"),
                                 {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), QStringLiteral("12345")}});
    QCOMPARE(signedIn.status, 200);
    const QJsonObject session = QJsonDocument::fromJson(signedIn.body).object();
    const QByteArray token = session.value(QStringLiteral("accessToken")).toString().toLatin1();
    QVERIFY(!token.isEmpty());
    QCOMPARE(session.value(QStringLiteral("needProfile")).toBool(), true);

    QCOMPARE(get(QStringLiteral("/profile"), {}).status, 401);
    const Answer profile = get(QStringLiteral("/profile"), token);
    QCOMPARE(profile.status, 200);
    QJsonObject fields = QJsonDocument::fromJson(profile.body).object();
    QCOMPARE(fields.value(QStringLiteral("phone")).toString(), phone);
    // The fallback is the opposite of the expected value. A missing field would read as true and
    // fail, where toBool() with its own default of false would hide the gap.
    QCOMPARE(fields.value(QStringLiteral("profileComplete")).toBool(true), false);

    const QJsonObject completion{{QStringLiteral("firstName"), QStringLiteral("سارا")},
                                 {QStringLiteral("lastName"), QStringLiteral("محمدی")},
                                 {QStringLiteral("contactType"), QStringLiteral("bale")},
                                 {QStringLiteral("contactId"), QStringLiteral("@sara")}};
    QCOMPARE(get(QStringLiteral("/profile"), token, "PATCH", completion).status, 200);
    fields = QJsonDocument::fromJson(get(QStringLiteral("/profile"), token).body).object();
    QCOMPARE(fields.value(QStringLiteral("firstName")).toString(), QStringLiteral("سارا"));
    QCOMPARE(fields.value(QStringLiteral("profileComplete")).toBool(), true);

    QCOMPARE(post(QStringLiteral("/auth/logout"), {}, token).status, 200);
    // The same token that worked a moment ago is now turned away, so logout ends the session on
    // the server and does not merely answer 200.
    QCOMPARE(get(QStringLiteral("/profile"), token).status, 401);

    // A full device list: the pending token frees a slot once and signs in.
    const Answer slot = post(QStringLiteral("/auth/password-login"),
                             {{QStringLiteral("phone"), QStringLiteral("09120009999")},
                              {QStringLiteral("password"), QStringLiteral("password")}});
    const QJsonObject slotBody = QJsonDocument::fromJson(slot.body).object();
    // Instead of a session, this sign-in returns the two devices already in use and a pending
    // token, which the free-device call takes in place of a session token.
    QCOMPARE(slotBody.value(QStringLiteral("needDeviceSlot")).toBool(), true);
    QCOMPARE(slotBody.value(QStringLiteral("devices")).toArray().size(), 2);
    const QByteArray pending = slotBody.value(QStringLiteral("pendingToken")).toString().toLatin1();
    // A wrong token is refused and leaves the real one usable, as the next call shows.
    QCOMPARE(post(QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), QStringLiteral("d1")}}, "wrong").status,
             401);
    const Answer freed = post(QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), QStringLiteral("d1")}},
                              pending);
    QCOMPARE(freed.status, 200);
    // Asks the panel itself whether the new token belongs to a session, since a 200 with some
    // token in the body would not prove that.
    QVERIFY(panel.hasSession(
        QJsonDocument::fromJson(freed.body).object().value(QStringLiteral("accessToken")).toString().toLatin1()));
    // The very same call again. The pending token was spent by the first one, so repeating it must
    // not free another slot.
    QCOMPARE(post(QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), QStringLiteral("d1")}}, pending)
                 .status,
             401);
}

void TestPanelServerTest::standalonePanelProgram()
{
    // The program is looked for beside the test binary, so the result does not depend on the
    // working directory.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarovel-test-panel");
    if (!QFileInfo::exists(program))
        TAROVEL_SKIP_OR_FAIL("tarovel-test-panel is not built");

    // Holds a port for the whole test, so the program must find it taken, print a message and exit
    // with code 2 rather than move to another port.
    TestPanelServer occupant;
    QVERIFY(occupant.listen());
    QProcess taken;
    taken.start(program, {QStringLiteral("--port"), QString::number(occupant.port())});
    // This wait blocks the thread, so occupant cannot answer meanwhile. It need not: holding the
    // port is enough to make the program fail.
    QVERIFY(taken.waitForFinished(kWaitMs));
    QCOMPARE(taken.exitCode(), 2);
    QVERIFY(taken.readAllStandardError().contains(QByteArray("port ") + QByteArray::number(occupant.port())
                                                  + " is already in use"));

    // A port that was free a moment ago.
    quint16 port = 0;
    {
        // Lets the system pick a free port and reads its number. The inner block closes the probe
        // at its end, which must happen before the program starts, or the probe itself would
        // occupy the port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QProcess panel;
    panel.start(program, {QStringLiteral("--port"), QString::number(port)});
    // The program's first output line is the sign that it is ready. Sending a request before
    // reading it could find no one listening yet.
    QVERIFY(panel.waitForReadyRead(kWaitMs));
    const QByteArray line = panel.readLine().trimmed();
    // The full line is compared because it tells the reader the address to use, API root included.
    QCOMPARE(line, "test panel listening on http://127.0.0.1:" + QByteArray::number(port) + "/api/app");

    auto manager = directManager();
    const Answer products =
        exchange(*manager, QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/app/products").arg(port))));
    QCOMPARE(products.status, 200);
    const QJsonArray list = QJsonDocument::fromJson(products.body).array();
    QVERIFY(list.size() >= 3);
    for (const QJsonValue &product : list) {
        QVERIFY(!product[QStringLiteral("id")].toString().isEmpty());
        QVERIFY(!product[QStringLiteral("name")].toString().isEmpty());
    }
    // The program serves until it is stopped. Waiting after the kill lets the process end before
    // its QProcess object is destroyed, which would otherwise happen with the program still
    // running.
    panel.kill();
    panel.waitForFinished(kWaitMs);
}

// Sets up a QCoreApplication without any GUI. Its event loop is needed by the sockets, timers and
// waits, and the tests can run on a machine with no display.
QTEST_GUILESS_MAIN(TestPanelServerTest)
#include "tst_test_panel_server.moc"
