/*
 * Checks the sign-in, logout and profile calls through a real ApiClient against a scripted local
 * server, comparing the decoded result and the exact bytes sent. A sign-in first awaits the device
 * key and then posts, so the tests pass in the key source: a fixed key, no key, or one held back
 * by a Gate. Two tests destroy the API object in the middle of a call, and the running coroutine
 * has to finish without it. A Panel comes first in a test, because both APIs work over its client.
 */
#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/auth_api.h"
#include "client/core/profile_api.h"
#include "client/core/settings_store.h"
#include "tests/support/await_task.h"
#include "tests/support/gate.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/test_panel_server.h"

#include <QTest>

#include <exception>
#include <memory>

using namespace tarovel;
using testsupport::RecordedRequest;
using testsupport::ScriptedAnswer;
using testsupport::TestPanelServer;

// Lets the optional key serve as a data column; the macro has to stand at global scope, outside
// the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QCoro::Task<std::optional<QString>> fixedKey(std::optional<QString> key)
{
    co_return key;
}

// A device key source that answers at once; nullopt uses the real one, which
// answers absent here because no host channel is set.
AuthApi::DeviceKeySource keySource(const std::optional<QString> &key)
{
    if (!key)
        return {};
    // The lambda only starts fixedKey, which keeps the key in its own frame. Were the lambda
    // itself the coroutine, its capture would live in the lambda object and could be gone when the
    // task resumes.
    return [key] { return fixedKey(key); };
}

QCoro::Task<std::optional<QString>> keyAfter(testsupport::Gate *gate)
{
    // Suspends the sign-in at the point where it reads the key, until the test opens the gate. The
    // gate is held by plain pointer and has to live that long.
    co_await gate->pass();
    co_return QStringLiteral("K");
}

// The access token the call signs in with; holds nothing of the API past its start.
QCoro::Task<QString> signedInToken(AuthApi &auth, QString call)
{
    // The auth reference is used only to start a call. After the co_await it may dangle, so the
    // code below works on locals alone.
    const QString phone = QStringLiteral("09120000000");
    // A free-device sign-in yields a session directly; the other two yield a LoginResult that may
    // also ask for a device slot.
    if (call == u"free") {
        const LoginSession session = co_await auth.freeDevice(QStringLiteral("pend-1"), QStringLiteral("dev-2"));
        co_return session.accessToken;
    }
    LoginResult result;
    if (call == u"verify")
        result = co_await auth.verifyCode(phone, QStringLiteral("12345"));
    else
        result = co_await auth.passwordLogin(phone, QStringLiteral("secret"));
    // std::get throws if the answer was a demand for a device slot, so the test fails rather than
    // going on without a token.
    co_return QString(std::get<LoginSuccess>(result).session.accessToken);
}

const QByteArray kSessionAnswer = R"({"accessToken":"acc-1","user":{"id":1,"phone":"09120000000"}})";

// The test panel and a client pointed at it, with an in-memory secure store.
struct Panel
{
    TestPanelServer server;
    // Settings takes ownership through the unique_ptr below; this plain pointer stays so that
    // tests can put values into the store. It must be declared before settings, which is
    // initialised from it.
    testsupport::MemorySecureStore *store = new testsupport::MemorySecureStore;
    SettingsStore settings{std::unique_ptr<SecureStoreBackend>(store)};
    // Declared last and so destroyed first, while the settings and the server it works with still
    // exist.
    std::unique_ptr<ApiClient> client;

    Panel()
    {
        // A constructor cannot use QVERIFY to any effect on the test, so a failed listen leaves
        // client null, and the tests check that before using it.
        if (server.listen())
            client = std::make_unique<ApiClient>(
                settings, ApiClient::Options{server.baseUrl(), {}, {std::chrono::milliseconds(2000),
                                                                    std::chrono::milliseconds(2000)}});
    }
};

} // namespace

// There is no setup slot: a test builds its own Panel, so scripted answers and stored tokens do
// not pass from one to another.
class TestAuthApi : public QObject
{
    Q_OBJECT

private slots:
    void requestCodeSendsPhone();
    void signInBodies_data();
    void signInBodies();
    void freeDeviceUsesPendingToken();
    void deviceSlotAnswer();
    void apiGoneWhileTheKeyIsRead_data();
    void apiGoneWhileTheKeyIsRead();
    void rejectedCodeGivesServerText();
    void nonObjectAnswerIsFormatError();
    void logoutPostsNoBody();
    void fetchProfile();
    void profileApiGoneBeforeTheAnswer();
    void updateProfileBody();
};

void TestAuthApi::requestCodeSendsPhone()
{
    Panel panel;
    QVERIFY(panel.client);
    // The fraction is deliberate: 90.7 must come out as 90, cut and not rounded to 91.
    panel.server.on("POST", "/auth/request-code", ScriptedAnswer::json(200, R"({"ok":true,"ttl":90.7})"));
    // A key is available here, and the exact body below shows that asking for a code does not send
    // it.
    AuthApi auth(*panel.client, keySource(QStringLiteral("unused")));

    QCOMPARE(testsupport::await(auth.requestCode(QStringLiteral("09120000000"))), 90);
    const RecordedRequest request = panel.server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/auth/request-code"));
    QCOMPARE(request.body, QByteArray(R"({"phone":"09120000000"})"));
}

void TestAuthApi::signInBodies_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    // Contains +, / and =, which must reach the server unescaped inside the JSON string.
    const std::optional<QString> key = QStringLiteral("MIIBIjAN+key/=");
    const std::optional<QString> noHostKey;

    // Bodies are compared byte for byte, so the order of fields counts: the device key comes last.
    QTest::newRow("verify with key") << "verify" << key << "/auth/verify-code"
                                     << QByteArray(R"({"phone":"09120000000","code":"12345","devicePublicKey":"MIIBIjAN+key/="})");
    QTest::newRow("verify without host key") << "verify" << noHostKey << "/auth/verify-code"
                                             << QByteArray(R"({"phone":"09120000000","code":"12345"})");
    // An empty key is treated like an absent one: the field is left out, not sent as "".
    QTest::newRow("verify with empty key") << "verify" << std::optional<QString>(QString()) << "/auth/verify-code"
                                           << QByteArray(R"({"phone":"09120000000","code":"12345"})");
    // The password holds a double quote, which has to be escaped in the JSON body.
    QTest::newRow("password with key") << "password" << key << "/auth/password-login"
                                       << QByteArray(R"({"phone":"09120000000","password":"p\"ss","devicePublicKey":"MIIBIjAN+key/="})");
    QTest::newRow("password without host key") << "password" << noHostKey << "/auth/password-login"
                                               << QByteArray(R"({"phone":"09120000000","password":"p\"ss"})");
    // The pending token is missing from this body because it travels in the authorization header.
    QTest::newRow("free device with key") << "free" << key << "/auth/free-device"
                                          << QByteArray(R"({"deviceId":"dev-2","devicePublicKey":"MIIBIjAN+key/="})");
    QTest::newRow("free device without host key") << "free" << noHostKey << "/auth/free-device"
                                                  << QByteArray(R"({"deviceId":"dev-2"})");
}

void TestAuthApi::signInBodies()
{
    QFETCH(QString, call);
    QFETCH(std::optional<QString>, key);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    Panel panel;
    QVERIFY(panel.client);
    panel.server.on("POST", path, ScriptedAnswer::json(200, kSessionAnswer));
    AuthApi auth(*panel.client, keySource(key));

    QString token;
    if (call == u"verify")
        token = std::get<LoginSuccess>(testsupport::await(auth.verifyCode("09120000000", "12345"))).session.accessToken;
    else if (call == u"password")
        token = std::get<LoginSuccess>(testsupport::await(auth.passwordLogin("09120000000", "p\"ss"))).session.accessToken;
    else
        token = testsupport::await(auth.freeDevice("pend-1", "dev-2")).accessToken;

    QCOMPARE(token, QStringLiteral("acc-1"));
    // A single request per sign-in: nothing is sent twice.
    QCOMPARE(panel.server.requestCount("POST", path), 1);
    QCOMPARE(panel.server.lastRequest().body, body);
}

void TestAuthApi::freeDeviceUsesPendingToken()
{
    Panel panel;
    QVERIFY(panel.client);
    // A token left in the store must not go out in place of the pending one.
    panel.store->values.insert(SettingsKeys::accessToken, QStringLiteral("old-session"));
    panel.server.on("POST", "/auth/free-device", ScriptedAnswer::json(200, kSessionAnswer));
    AuthApi auth(*panel.client, keySource(QStringLiteral("K")));

    const LoginSession session = testsupport::await(auth.freeDevice("pend-1", "dev-2"));
    QCOMPARE(session.accessToken, QStringLiteral("acc-1"));
    const RecordedRequest request = panel.server.lastRequest();
    // The first argument of freeDevice goes out as the bearer token, although the store still
    // offers "old-session".
    QCOMPARE(request.rawHeader("authorization"), QByteArray("Bearer pend-1"));
    QCOMPARE(request.body, QByteArray(R"({"deviceId":"dev-2","devicePublicKey":"K"})"));
}

void TestAuthApi::apiGoneWhileTheKeyIsRead_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::newRow("verify") << "verify" << "/auth/verify-code";
    QTest::newRow("password") << "password" << "/auth/password-login";
    QTest::newRow("free device") << "free" << "/auth/free-device";
}

// Its owner goes while the host reads the device key: the request still goes
// out over the client it was made with.
void TestAuthApi::apiGoneWhileTheKeyIsRead()
{
    QFETCH(QString, call);
    QFETCH(QString, path);
    Panel panel;
    QVERIFY(panel.client);
    panel.server.on("POST", path, ScriptedAnswer::json(200, kSessionAnswer));
    testsupport::Gate gate;
    // The key source is an object the AuthApi was given, so it may go away along with it. The
    // coroutine it started has copied the gate's address and does not need the lambda any more.
    auto auth = std::make_unique<AuthApi>(*panel.client, [&gate] { return keyAfter(&gate); });

    QCoro::Task<QString> running = signedInToken(*auth, call);
    // The task has run as far as the key and is suspended there; no request has been made yet.
    QCOMPARE(gate.waiting, 1);
    // Destroyed between the key read and the post. From here on the sign-in may use only what it
    // copied before suspending, such as the phone or device id and its access to the client.
    auth.reset();
    gate.open();
    QCOMPARE(testsupport::await(std::move(running)), QStringLiteral("acc-1"));
    QCOMPARE(panel.server.requestCount("POST", path), 1);
    QVERIFY(panel.server.lastRequest().body.contains(R"("devicePublicKey":"K")"));
}

void TestAuthApi::deviceSlotAnswer()
{
    Panel panel;
    QVERIFY(panel.client);
    // The status is 200, so the request counts as a success; the needDeviceSlot flag makes the
    // result the other alternative of LoginResult.
    panel.server.on("POST", "/auth/password-login", ScriptedAnswer::json(200, R"({"needDeviceSlot":true,
        "pendingToken":"pend-9","devices":[{"id":"d1","label":"Windows PC","lastSeen":"2024-03-01T10:00:00Z"}]})"));
    AuthApi auth(*panel.client, keySource(QStringLiteral("K")));

    const LoginResult result = testsupport::await(auth.passwordLogin("09120000000", "secret"));
    // Checked before std::get, which would otherwise throw and hide what went wrong.
    QVERIFY(std::holds_alternative<DeviceSlotRequired>(result));
    const auto &slot = std::get<DeviceSlotRequired>(result);
    QCOMPARE(slot.pendingToken, QStringLiteral("pend-9"));
    QCOMPARE(slot.devices.size(), 1);
    QCOMPARE(slot.devices[0].label, QStringLiteral("Windows PC"));
}

void TestAuthApi::rejectedCodeGivesServerText()
{
    Panel panel;
    QVERIFY(panel.client);
    panel.server.on("POST", "/auth/verify-code", ScriptedAnswer::error(401, QStringLiteral("کد وارد شده نادرست است")));
    AuthApi auth(*panel.client, keySource(QStringLiteral("K")));

    // QVERIFY_THROWS_EXCEPTION checks the type alone, and here the message and the status matter
    // as well.
    try {
        testsupport::await(auth.verifyCode("09120000000", "00000"));
        QFAIL("no error");
    } catch (const ApiError &e) {
        // The server's wording must win over the client's own text for a 401, so the user reads
        // about the code and not about an invalid session.
        QCOMPARE(e.message(), QStringLiteral("کد وارد شده نادرست است"));
        QCOMPARE(e.statusCode(), std::optional<int>(401));
    }
}

void TestAuthApi::nonObjectAnswerIsFormatError()
{
    Panel panel;
    QVERIFY(panel.client);
    // An array, a plain text and a null: the client delivers such 200 answers as values, and it is
    // the API layer that must refuse what is not an object.
    panel.server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, R"(["acc-1"])"));
    panel.server.on("POST", "/auth/request-code", ScriptedAnswer::text(200, "sent"));
    panel.server.on("GET", "/profile", ScriptedAnswer::json(200, "null"));
    AuthApi auth(*panel.client, keySource(QStringLiteral("K")));
    ProfileApi profile(*panel.client);

    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(auth.verifyCode("09120000000", "12345")));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(auth.requestCode("09120000000")));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(profile.fetchProfile()));
}

void TestAuthApi::logoutPostsNoBody()
{
    Panel panel;
    QVERIFY(panel.client);
    panel.server.on("POST", "/auth/logout", ScriptedAnswer::json(200, R"({"ok":true})"));
    AuthApi auth(*panel.client, keySource(QStringLiteral("K")));

    testsupport::await(auth.logout());
    QCOMPARE(panel.server.lastRequest().path, QStringLiteral("/auth/logout"));
    // No body at all, as opposed to an empty JSON object.
    QCOMPARE(panel.server.lastRequest().body, QByteArray());
}

void TestAuthApi::fetchProfile()
{
    Panel panel;
    QVERIFY(panel.client);
    // The answer names no creation time, so createdAt has to come from the clock passed in; the
    // purchase count is read from the nested stats object.
    panel.server.on("GET", "/profile", ScriptedAnswer::json(200, R"({"firstName":"سارا","lastName":"احمدی",
        "phone":"09120000000","profileComplete":true,"stats":{"purchaseCount":2,"totalSpent":300000}})"));
    // A fixed clock makes the fallback comparable; with the real one the expected value would not
    // be known.
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
    ProfileApi api(*panel.client, [now] { return now; });

    const UserProfile profile = testsupport::await(api.fetchProfile());
    QCOMPARE(profile.displayName(), QStringLiteral("سارا احمدی"));
    QCOMPARE(profile.createdAt, now);
    QCOMPARE(profile.purchaseCount, 2);
    QCOMPARE(panel.server.lastRequest().method, QByteArray("GET"));
}

// Its owner takes the service away while the server holds the request, then
// answers: the profile is read with the clock taken at the start.
void TestAuthApi::profileApiGoneBeforeTheAnswer()
{
    Panel panel;
    QVERIFY(panel.client);
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
    auto api = std::make_unique<ProfileApi>(*panel.client, [now] { return now; });
    // Runs when the request reaches the server, so the service goes after sending and before the
    // answer. The handler captures api by reference, which holds because the test awaits the call
    // before leaving.
    panel.server.onHandler("GET", "/profile", [&api](const RecordedRequest &) {
        api.reset();
        // Again without a creation time: the clock is needed after its owner is gone.
        return ScriptedAnswer::json(200, R"({"firstName":"سارا","phone":"09120000000"})");
    });

    const UserProfile profile = testsupport::await(api->fetchProfile());
    // Proves that the handler ran and the service really was gone; otherwise the check below would
    // show nothing.
    QVERIFY(!api);
    QCOMPARE(profile.createdAt, now);
}

void TestAuthApi::updateProfileBody()
{
    Panel panel;
    QVERIFY(panel.client);
    // The answer is not read: an unexpected shape must not fail the update.
    panel.server.on("PATCH", "/profile", ScriptedAnswer::json(200, "[1]"));
    ProfileApi api(*panel.client);

    // The empty last name is sent as "", so a user can clear it, unlike the empty device key,
    // which is left out.
    testsupport::await(api.updateProfile(QStringLiteral("سارا"), QString(), QStringLiteral("telegram"), QStringLiteral("@sara")));
    const RecordedRequest request = panel.server.lastRequest();
    QCOMPARE(request.method, QByteArray("PATCH"));
    QCOMPARE(request.path, QStringLiteral("/profile"));
    QCOMPARE(request.body, QStringLiteral(R"({"firstName":"سارا","lastName":"","contactType":"telegram","contactId":"@sara"})").toUtf8());
}

// Network and tasks need only an event loop, so no GUI platform has to be present.
QTEST_GUILESS_MAIN(TestAuthApi)
#include "tst_auth_api.moc"
