/*
 * Drives ApiClient over real sockets and checks both ends of a call: the value or ApiError handed
 * to the caller, and the request as the server recorded it. A typical test scripts answers on a
 * local TestPanelServer, builds a Fixture from its base URL, awaits a request and compares. The
 * error table skips the network and feeds failures straight into toApiError. Tests change stored
 * settings through the fixture's memory map between requests, which shows what the client reads
 * afresh. A server starts listening before its base URL is read, and short time-outs keep the
 * failing cases quick.
 */
#include "client/core/api_client.h"
#include "client/core/settings_store.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/test_panel_server.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ScriptedAnswer;
using testsupport::TestPanelServer;

namespace {

// The tests compare these texts letter for letter with what the client reports, so a change of
// wording in the client has to be repeated here.
const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kSessionInvalid = QStringLiteral("نشستِ شما معتبر نیست. دوباره وارد شوید.");
// Expected where a failure is neither a lost connection nor explained by the server: a blank
// error, a 302, an answer past the bound, a refused certificate.
const QString kUnknown = QStringLiteral("خطای ناشناخته رخ داد.");
const QString kInstallId = testsupport::ClientFixture::kInstallId;
// The first limit covers connecting and the second waiting for the answer; the handshake test
// below tells them apart by passing 300 ms and 5000 ms.
constexpr HttpTimeouts kShortTimeouts{400ms, 400ms};

// A client against one server of the test's own, with its own in-memory settings.
struct Fixture : testsupport::ClientFixture
{
    // The roots are what a TLS server's chain is checked against, so tests over plain http leave
    // the list empty.
    explicit Fixture(const QString &baseUrl, QList<QSslCertificate> roots = {}, HttpTimeouts timeouts = kShortTimeouts)
        : ClientFixture(baseUrl, std::move(roots), timeouts)
    {
    }
};

// Runs the request to its end and returns the ApiError it failed with. An exception of another
// type passes through to the caller. The task is taken by value, so one kept in a variable has to
// be moved in.
ApiError expectApiError(QCoro::Task<QJsonValue> task)
{
    try {
        testsupport::await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    // QFAIL expands to a bare return, which does not fit a function with a result. qFatal does not
    // return, but it ends the whole test program, later tests included.
    qFatal("expected an ApiError");
}

} // namespace

// Makes the types usable as data columns. The macro specialises a Qt template and must stand at
// global scope, which is why the anonymous namespace is closed before it and opened again after
// it.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Small enough that a test's body passes it quickly.
constexpr qint64 kTestBound = 64 * 1024;

// A JSON text of exactly `bytes` bytes.
QByteArray jsonTextOfSize(qint64 bytes)
{
    // The two quotes count towards the size: 65536 gives 65534 letters between them. The argument
    // must be at least 2, the length of an empty JSON string.
    return '"' + QByteArray(bytes - 2, 'a') + '"';
}

// Fixture's constructor has no parameter for the answer limit, so a test replaces f.api with this
// client. It works on the fixture's own settings, which therefore have to outlive it.
std::unique_ptr<ApiClient> boundedClient(SettingsStore &settings, const QString &baseUrl)
{
    ApiClient::Options options{baseUrl, {}, kShortTimeouts};
    options.maxAnswerBytes = kTestBound;
    return std::make_unique<ApiClient>(settings, options);
}

} // namespace

// Qt Test runs the private slots in turn; a slot ending in _data fills the table for the slot it
// is named after, which then runs once per row. Servers and fixtures are locals of a test, so no
// token, scripted answer or open connection carries over to the next one.
class TestApiClient : public QObject
{
    Q_OBJECT

private slots:
    void errorMapping_data()
    {
        // The failure kind travels as an int, which spares HttpFailure a meta-type declaration;
        // errorMapping casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<int>>("expectedStatus");

        const int bad = int(HttpFailure::badAnswer);
        // The spaces around the text must survive: the client passes the server's wording on as it
        // came.
        QTest::newRow("server error text, untrimmed")
            << bad << std::optional(400) << QByteArray(R"({"error":"  شماره نامعتبر "})")
            << QStringLiteral("  شماره نامعتبر ") << std::optional(400);
        // A blank error still counts as present. It has nothing to show, yet the readable message
        // beside it is not used and the generic text appears.
        QTest::newRow("blank error hides message")
            << bad << std::optional(403) << QByteArray(R"({"error":"   ","message":"not this"})") << kUnknown
            << std::optional(403);
        // Null counts as absent, unlike the blank text above, so the message is read next. Its two
        // entries are joined with a line break.
        QTest::newRow("null error falls to a message list")
            << bad << std::optional(422) << QByteArray(R"({"error":null,"message":["یک","دو"]})")
            << QStringLiteral("یک\nدو") << std::optional(422);
        QTest::newRow("number error in its text form")
            << bad << std::optional(409) << QByteArray(R"({"error":42})") << QStringLiteral("42") << std::optional(409);
        // A 401 has a text of its own when the server gives none; the next row shows that a server
        // text still goes first.
        QTest::newRow("401 without text") << bad << std::optional(401) << QByteArray("{}") << kSessionInvalid
                                          << std::optional(401);
        QTest::newRow("401 with text") << bad << std::optional(401) << QByteArray(R"({"error":"x"})")
                                       << QStringLiteral("x") << std::optional(401);
        // The empty column stands for an answer that was no JSON object, such as a gateway's HTML
        // page.
        QTest::newRow("html 502") << bad << std::optional(502) << QByteArray() << kUnknown << std::optional(502);
        // A 200 had already arrived, but the answer was never completed, so the caller gets the
        // no-connection text and no status.
        QTest::newRow("receive time-out drops the status")
            << int(HttpFailure::receiveTimeout) << std::optional(200) << QByteArray() << kNoConnection
            << std::optional<int>();
        QTest::newRow("connect time-out") << int(HttpFailure::connectTimeout) << std::optional<int>() << QByteArray()
                                          << kNoConnection << std::optional<int>();
        QTest::newRow("refused") << int(HttpFailure::connection) << std::optional<int>() << QByteArray()
                                 << kNoConnection << std::optional<int>();
        // A readable server text outweighs the failure kind, and the status is then kept, whereas
        // the time-out row without a text loses its 200.
        QTest::newRow("server text wins over no-connection")
            << int(HttpFailure::connection) << std::optional(500) << QByteArray(R"({"message":"m"})")
            << QStringLiteral("m") << std::optional(500);
        // A failed TLS handshake is reported as unknown, not as a lost connection, so the user is
        // not sent to check the network.
        QTest::newRow("TLS refused") << int(HttpFailure::other) << std::optional<int>() << QByteArray() << kUnknown
                                     << std::optional<int>();
    }

    void errorMapping()
    {
        QFETCH(int, kind);
        QFETCH(std::optional<int>, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, expectedStatus);
        RequestFailure failure{QStringLiteral("/x"), HttpFailure(kind), status, {}};
        // An empty column leaves the body at its initial value. Rows must hold JSON objects, since
        // object() turns any other text into an empty object and the row would then test something
        // else.
        if (!body.isEmpty())
            failure.body = QJsonDocument::fromJson(body).object();
        const ApiError error = ApiClient::toApiError(failure);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode(), expectedStatus);
    }

    void headersOnEveryRequest()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        Fixture f(server.baseUrl());

        // No token is stored yet, so this first request must carry no authorization header at all,
        // rather than an empty one.
        testsupport::await(f.api->get(QStringLiteral("/products")));
        auto request = server.lastRequest();
        QCOMPARE(request.rawHeader("x-install-id"), kInstallId.toLatin1());
        QCOMPARE(request.rawHeader("user-agent"),
                 "Tarovel-App/" + ApiClient::appVersion.toLatin1() + " (Windows unknown; inst=" + kInstallId.toLatin1() + ")");
        QCOMPARE(request.rawHeader("content-type"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("authorization"));
        QVERIFY(!request.hasHeader("cookie"));

        // Written behind the running client: the next request already carries the token, so it is
        // looked up per request and not when the client is built.
        f.memory->values.insert(SettingsKeys::accessToken, QStringLiteral("stored"));
        testsupport::await(f.api->get(QStringLiteral("/products")));
        QCOMPARE(server.lastRequest().bearerToken(), QByteArray("stored"));

        server.on("POST", "/auth/free-device", ScriptedAnswer::json(200, "{}"));
        // The third argument replaces the stored token for this one request. "stored" is still in
        // the settings here, so the check fails if the stored value wins.
        testsupport::await(f.api->post(QStringLiteral("/auth/free-device"), OrderedJsonObject{}, QStringLiteral("pending")));
        QCOMPARE(server.lastRequest().bearerToken(), QByteArray("pending"));
        // An empty per-request token falls back to the stored one.
        testsupport::await(f.api->post(QStringLiteral("/auth/free-device"), std::nullopt, QString()));
        QCOMPARE(server.lastRequest().bearerToken(), QByteArray("stored"));

        // A token read again for every request: a removed token is gone at once.
        f.memory->values.remove(SettingsKeys::accessToken);
        testsupport::await(f.api->get(QStringLiteral("/products")));
        QVERIFY(!server.lastRequest().hasHeader("authorization"));
    }

    void bodiesQueriesAndAnswers()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        server.on("POST", "/auth/request-code", ScriptedAnswer::json(200, R"({"ttl":90})"));
        server.on("PATCH", "/profile", ScriptedAnswer::json(200, "{}"));
        // An answer not marked as JSON is delivered as a string value, while the scalar below is
        // parsed and arrives as a number.
        server.on("GET", "/text", ScriptedAnswer::text(200, "سلام"));
        server.on("GET", "/scalar", ScriptedAnswer::json(200, "42"));
        // An empty body marked as JSON is not a parse failure: it arrives as null.
        server.on("GET", "/empty", ScriptedAnswer::json(200, ""));
        // The +json suffix has to be recognised as JSON too, or the caller would get the raw text
        // instead of an object.
        server.on("GET", "/problem", ScriptedAnswer::text(200, R"({"a":1})", "application/problem+json"));
        server.on("GET", "/broken", ScriptedAnswer::json(200, "{not json"));
        server.on("GET", "/padded", ScriptedAnswer::json(200, " \n [1,{\"a\":2}] \n"));
        // Two documents in one body: a parser that stopped after the first would accept this, so
        // trailing content has to be refused.
        server.on("GET", "/two", ScriptedAnswer::json(200, "{} {}"));
        Fixture f(server.baseUrl());

        const auto answer = testsupport::await(f.api->post(QStringLiteral("/auth/request-code"),
                                                       OrderedJsonObject{{QStringLiteral("phone"), QStringLiteral("09121234567")}}));
        QCOMPARE(answer.toObject().value(QLatin1String("ttl")).toInt(), 90);
        QCOMPARE(server.lastRequest().body, QByteArray(R"({"phone":"09121234567"})"));

        // The fields go out in the order they were added. QJsonObject sorts its keys and would put
        // firstName first, so the byte comparison below fails if the body is built through one.
        testsupport::await(f.api->patch(QStringLiteral("/profile"),
                                    OrderedJsonObject{{QStringLiteral("lastName"), QStringLiteral("ب")},
                                                      {QStringLiteral("firstName"), QStringLiteral("الف")}}));
        QCOMPARE(server.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(server.lastRequest().body, QStringLiteral(R"({"lastName":"ب","firstName":"الف"})").toUtf8());

        testsupport::await(f.api->get(QStringLiteral("/text"), {{QStringLiteral("q"), QStringLiteral("a+b c&d")}}));
        QCOMPARE(server.lastRequest().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                 QStringLiteral("a+b c&d"));
        // An id from the server: "+" must not turn into a space, nor "%41" into "A".
        testsupport::await(f.api->get(QStringLiteral("/text"), {{QStringLiteral("id"), QStringLiteral("a+b&c=d#e%41")}}));
        QCOMPARE(server.lastRequest().query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
                 QStringLiteral("a+b&c=d#e%41"));
        // The raw target is compared as well because QUrlQuery leaves "+" alone when decoding, so
        // the check above would pass with a bare "+" on the wire. The percent sign itself becomes
        // %25, which turns "%41" into "%2541".
        QVERIFY(server.lastRequest().target.endsWith("?id=a%2Bb%26c%3Dd%23e%2541"));

        QCOMPARE(testsupport::await(f.api->get(QStringLiteral("/text"))), QJsonValue(QStringLiteral("سلام")));
        QCOMPARE(testsupport::await(f.api->get(QStringLiteral("/scalar"))), QJsonValue(42));
        QVERIFY(testsupport::await(f.api->get(QStringLiteral("/empty"))).isNull());
        QCOMPARE(testsupport::await(f.api->get(QStringLiteral("/problem"))).toObject().value(QLatin1String("a")), QJsonValue(1));

        QCOMPARE(testsupport::await(f.api->get(QStringLiteral("/padded"))).toArray().at(1).toObject().value(QLatin1String("a")),
                 QJsonValue(2));

        // A 2xx marked as JSON that does not parse is a failure, not a text.
        for (const char *path : {"/broken", "/two"}) {
            const ApiError broken = expectApiError(f.api->get(QString::fromLatin1(path)));
            QCOMPARE(broken.message(), kUnknown);
            // The status stays at 200 although the call failed: an answer did arrive in full, it
            // just could not be read.
            QCOMPARE(broken.statusCode(), std::optional(200));
        }
    }

    void failuresWithoutAnAnswer()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        // A delay of 2000 ms lies well past the 400 ms receive limit. The lambda is called on the
        // spot, only to set one field of the scripted answer.
        server.on("GET", "/slow", [] { auto a = ScriptedAnswer::json(200, "{}"); a.delayMs = 2000; return a; }());
        server.on("GET", "/stall", [] { auto a = ScriptedAnswer::json(200, R"({"ok":true})"); a.stallAfterHeaders = true; return a; }());
        // A 500 arrives with three bytes of its body and then nothing more; neither the status nor
        // the cut-off server text may reach the error.
        server.on("GET", "/half", [] { auto a = ScriptedAnswer::json(500, R"({"error":"x"})"); a.stallAfterBodyBytes = 3; return a; }());
        server.on("GET", "/drop", ScriptedAnswer::dropped());
        Fixture f(server.baseUrl());

        for (const char *path : {"/slow", "/stall", "/half", "/drop"}) {
            const ApiError e = expectApiError(f.api->get(QString::fromLatin1(path)));
            // QVERIFY2 prints the path when it fails, which tells the four cases of the loop
            // apart.
            QVERIFY2(e.message() == kNoConnection, path);
            QVERIFY2(!e.statusCode(), path);
        }

        // Nothing listens on a port that was just released.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Fixture refused(QStringLiteral("http://127.0.0.1:%1/api/app").arg(port));
        const ApiError e = expectApiError(refused.api->get(QStringLiteral("/products")));
        QCOMPARE(e.message(), kNoConnection);
        QCOMPARE(e.statusCode(), std::nullopt);
    }

    void answerPastTheBound_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<int>("status");

        // A 2xx body is 65537 bytes, one more than allowed. For an error the text alone is 65536
        // letters, and the JSON around it takes the body past the bound. Without an announced
        // length the client has to count bytes as they arrive.
        const auto answer = [](int status, bool announced, int stallAfterBodyBytes = -1) {
            // A 4xx carries a server text that would otherwise be shown.
            ScriptedAnswer a = status < 300
                ? ScriptedAnswer::json(status, jsonTextOfSize(kTestBound + 1))
                : ScriptedAnswer::error(status, QString(kTestBound, QLatin1Char('x')));
            a.withoutLength = !announced;
            a.stallAfterBodyBytes = stallAfterBodyBytes;
            return a;
        };
        QTest::newRow("2xx, announced") << answer(200, true) << 200;
        QTest::newRow("2xx, unannounced") << answer(200, false) << 200;
        QTest::newRow("4xx, announced") << answer(400, true) << 400;
        QTest::newRow("4xx, unannounced") << answer(403, false) << 403;
        // Ended on the header alone or as the bound passes, not on the receive
        // time-out (that would be the no-connection text).
        ScriptedAnswer headerOnly = answer(200, true);
        headerOnly.stallAfterHeaders = true;
        QTest::newRow("2xx, announced, body never sent") << headerOnly << 200;
        QTest::newRow("2xx, unannounced, stalls past the bound") << answer(200, false, kTestBound + 4096) << 200;
        QTest::newRow("4xx, unannounced, stalls past the bound") << answer(422, false, kTestBound + 4096) << 422;
    }

    void answerPastTheBound()
    {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(int, status);
        TestPanelServer server;
        QVERIFY(server.listen());
        server.on("GET", "/big", answer);
        Fixture f(server.baseUrl());
        // Replaced before the first request, so the fixture's own client, built without the small
        // bound, never asks for /big.
        f.api = boundedClient(*f.settings, server.baseUrl());

        const ApiError e = expectApiError(f.api->get(QStringLiteral("/big")));
        // The oversized error text is given up for the generic one, but the status, known from the
        // header, is kept.
        QCOMPARE(e.message(), kUnknown);
        QCOMPARE(e.statusCode(), std::optional(status));
    }

    void answerAtTheBoundArrivesWhole_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("announced") << true;
        QTest::newRow("unannounced") << false;
    }

    void answerAtTheBoundArrivesWhole()
    {
        QFETCH(bool, announced);
        TestPanelServer server;
        QVERIFY(server.listen());
        ScriptedAnswer answer = ScriptedAnswer::json(200, jsonTextOfSize(kTestBound));
        answer.withoutLength = !announced;
        server.on("GET", "/big", answer);
        Fixture f(server.baseUrl());
        f.api = boundedClient(*f.settings, server.baseUrl());

        const QJsonValue text = testsupport::await(f.api->get(QStringLiteral("/big")));
        // Exactly 65536 bytes are accepted and 65537 are refused above, so the two tests together
        // fix the limit to the byte. The length is 65534 because parsing takes the quotes away.
        QCOMPARE(text.toString().size(), kTestBound - 2);
    }

    void connectTimeoutWhileTheHandshakeHangs()
    {
        // Accepts the connection and never says a word: the request is never sent.
        QTcpServer silent;
        QList<QTcpSocket *> held;
        // The accepted sockets remain children of the server object, which deletes them; the list
        // holds plain pointers.
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // TCP connects at once and TLS then waits for a reply, so the connect limit has to cover
        // the handshake too. The roots play no part, as no certificate ever arrives.
        Fixture f(QStringLiteral("https://127.0.0.1:%1/api/app").arg(silent.serverPort()), ApiClient::builtInRoots(),
                  {300ms, 5000ms});
        QElapsedTimer clock;
        clock.start();
        const ApiError e = expectApiError(f.api->get(QStringLiteral("/products")));
        QCOMPARE(e.message(), kNoConnection);
        // The receive limit alone would take 5000 ms, so ending before 3000 ms shows that the 300
        // ms connect limit stopped the call.
        QVERIFY(clock.elapsed() < 3000);
    }

    void noRedirectsNoCookies()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        ScriptedAnswer redirect = ScriptedAnswer::text(302, "");
        redirect.headers = {{"Location", server.url(QStringLiteral("/elsewhere")).toEncoded()}};
        server.on("GET", "/moved", redirect);
        // The target would answer 200, so a client that followed the redirect would succeed and
        // expectApiError would stop the run.
        server.on("GET", "/elsewhere", ScriptedAnswer::json(200, "{}"));
        ScriptedAnswer cookie = ScriptedAnswer::json(200, "{}");
        cookie.headers = {{"Set-Cookie", "sid=abc; Path=/"}};
        server.on("GET", "/cookie", cookie);
        Fixture f(server.baseUrl());
        f.memory->values.insert(SettingsKeys::accessToken, QStringLiteral("t"));

        const ApiError e = expectApiError(f.api->get(QStringLiteral("/moved")));
        QCOMPARE(e.message(), kUnknown);
        QCOMPARE(e.statusCode(), std::optional(302));
        QCOMPARE(server.requestCount(QStringLiteral("/elsewhere")), 0);

        // The first answer sets the cookie; the second request is the one that would send it back.
        testsupport::await(f.api->get(QStringLiteral("/cookie")));
        testsupport::await(f.api->get(QStringLiteral("/cookie")));
        QVERIFY(!server.lastRequest().hasHeader("cookie"));
    }

    void pinnedToTheBuiltInRoots()
    {
        const QList<QSslCertificate> roots = ApiClient::builtInRoots();
        // Names and order are compared exactly, so adding, replacing or reordering a built-in root
        // needs a matching change here.
        QStringList names;
        for (const auto &root : roots)
            names << root.subjectInfo(QSslCertificate::CommonName).join(QString());
        QCOMPARE(names, (QStringList{"ISRG Root X1", "ISRG Root X2", "Root YE", "Root YR"}));

        const auto ca = testsupport::makeTestCa();
        const auto leaf = testsupport::makeLeaf(ca);
        TestPanelServer server;
        QVERIFY(server.listenTls(leaf.cert, {}, leaf.key));
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));

        // A chain outside the four roots is refused in the handshake.
        Fixture shipped(server.baseUrl(), roots);
        const ApiError e = expectApiError(shipped.api->get(QStringLiteral("/products")));
        QCOMPARE(e.message(), kUnknown);
        QCOMPARE(e.statusCode(), std::nullopt);
        // The handshake fails before HTTP begins, so the server has recorded no request. The count
        // of 1 further down therefore belongs to the second client alone.
        QCOMPARE(server.requests().size(), 0);

        // The same server under a root handed to a test client is accepted.
        Fixture trusting(server.baseUrl(), {ca.cert});
        QCOMPARE(testsupport::await(trusting.api->get(QStringLiteral("/products"))), QJsonValue(QJsonArray()));
        QCOMPARE(server.requests().size(), 1);
    }

    void routedThroughTheLocalProxy()
    {
        const auto ca = testsupport::makeTestCa();
        const auto leaf = testsupport::makeLeaf(ca);
        TestPanelServer server;
        QVERIFY(server.listenTls(leaf.cert, {}, leaf.key));
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        testsupport::TestHttpProxy proxy;
        QVERIFY(proxy.listen());
        Fixture f(server.baseUrl(), {ca.cert});

        f.api->setProxyPort(proxy.port());
        testsupport::await(f.api->get(QStringLiteral("/products")));
        QCOMPARE(proxy.connectionCount(), 1);
        // The proxy is asked for host and port only; the TLS session runs through the tunnel to
        // the server, whose certificate is still checked against the test root.
        QCOMPARE(proxy.targets().value(0), QStringLiteral("127.0.0.1:%1").arg(server.port()));

        // The same port again keeps the route and its open tunnel.
        f.api->setProxyPort(proxy.port());
        testsupport::await(f.api->get(QStringLiteral("/products")));
        QCOMPARE(proxy.connectionCount(), 1);
        // Two requests have used one server connection. Rebuilding the route for an unchanged port
        // would have raised both counts.
        QCOMPARE(server.connectionCount(), 1);

        // Clearing the port drops the tunnel in favour of a direct connection: the server sees a
        // second one while the proxy's count stays at 1.
        f.api->setProxyPort(std::nullopt);
        testsupport::await(f.api->get(QStringLiteral("/products")));
        QCOMPARE(proxy.connectionCount(), 1);
        QCOMPARE(server.connectionCount(), 2);
        QCOMPARE(server.requests().size(), 3);
    }

    void accessEndedCallback()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        server.on("GET", "/profile", ScriptedAnswer::error(401, QStringLiteral("نشست تمام شد")));
        // A 401 here means a rejected sign-in. It still fails the call, but must not run the
        // callback that ends a session.
        server.on("POST", "/auth/verify-code", ScriptedAnswer::json(401, "{}"));
        Fixture f(server.baseUrl());
        int calls = 0;
        f.api->setOnUnauthorized([&] { ++calls; });

        // Written out instead of using expectApiError, so that the counter is read inside the
        // handler, at the moment the caller receives the error.
        try {
            testsupport::await(f.api->get(QStringLiteral("/profile")));
            QFAIL("expected a failure");
        } catch (const ApiError &e) {
            // Called before the caller sees the error.
            QCOMPARE(calls, 1);
            QCOMPARE(e.message(), QStringLiteral("نشست تمام شد"));
            QCOMPARE(e.statusCode(), std::optional(401));
        }

        const ApiError authError = expectApiError(f.api->post(QStringLiteral("/auth/verify-code"), OrderedJsonObject{}));
        QCOMPARE(authError.message(), kSessionInvalid);
        QCOMPARE(calls, 1);
    }

    void lateUnauthorizedFromAnEarlierSession()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        ScriptedAnswer late = ScriptedAnswer::json(401, "{}");
        // Long enough to start a new session while the request is under way, yet below the 400 ms
        // receive limit, so the 401 does arrive.
        late.delayMs = 200;
        server.on("GET", "/subscriptions/me", late);
        Fixture f(server.baseUrl());
        f.memory->values.insert(SettingsKeys::accessToken, QStringLiteral("old"));
        int calls = 0;
        f.api->setOnUnauthorized([&] { ++calls; });

        auto stale = f.api->get(QStringLiteral("/subscriptions/me"));
        // Once the server holds the request, its token has been sent and it belongs to the old
        // session. Without this wait the new generation might begin first and the test would prove
        // nothing.
        QVERIFY(server.waitForRequests(1));
        f.api->startSessionGeneration();
        expectApiError(std::move(stale));
        // The 401 speaks about a token already replaced, so it must not end the session that has
        // begun since; the caller still gets its error.
        QCOMPARE(calls, 0);

        // The current session's 401 still ends it.
        expectApiError(f.api->get(QStringLiteral("/subscriptions/me")));
        QCOMPARE(calls, 1);

        // A request without a token is not tied to any session.
        f.memory->values.remove(SettingsKeys::accessToken);
        auto tokenless = f.api->get(QStringLiteral("/subscriptions/me"));
        // The server counts requests from the start of the test: the stale one, the current one
        // and now this third.
        QVERIFY(server.waitForRequests(3));
        f.api->startSessionGeneration();
        expectApiError(std::move(tokenless));
        // The generation changed during this request as well, yet the callback ran: the check for
        // an earlier session applies only to requests that carried a token.
        QCOMPARE(calls, 2);
    }

    void unreadableStoreEndsTheRequest()
    {
        TestPanelServer server;
        QVERIFY(server.listen());
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        Fixture f(server.baseUrl());
        f.memory->values.remove(SettingsKeys::installId);
        // The install id goes into the headers, so a failing read has to stop the request before
        // anything is sent. The store's failure must also surface as an ApiError, since
        // expectApiError lets other types through.
        f.memory->failRead.insert(SettingsKeys::installId);
        const ApiError e = expectApiError(f.api->get(QStringLiteral("/products")));
        QCOMPARE(e.message(), kUnknown);
        QCOMPARE(e.statusCode(), std::nullopt);
        QCOMPARE(server.requests().size(), 0);
    }
};

// Sockets and tasks need an event loop but no window, so a QCoreApplication is enough. The moc
// output is included below because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
