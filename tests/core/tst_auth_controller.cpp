/*
 * Drives one AuthController against a scripted HTTP panel and an in-memory secure store, and
 * checks what it shows, stores and sends. A test scripts the panel and store first, then creates
 * the controller, because its start-up check begins in the constructor. From there it works
 * through sign-in, profile refresh, sign-out or a 401 met by the shared API client, and compares
 * the controller's state, the stored token, the recorded requests and the hook counters. Much of
 * the session's end runs asynchronously after the status has changed, so tests wait for those
 * effects before counting them.
 */
#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/app/standard_probes.h"
#include "client/core/auth_controller.h"
#include "client/core/settings_store.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/no_vpn.h"
#include "tests/support/test_certificates.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::RecordedRequest;
using testsupport::ScriptedAnswer;

namespace tarovel {
// Readable QCOMPARE failures.
char *toString(AuthStatus status)
{
    // There is no default branch, so a compiler can warn when a new status is added without a name
    // here.
    switch (status) {
    case AuthStatus::unknown:
        // Qt Test releases the returned text with delete[], so each branch hands out a fresh
        // qstrdup copy and not the literal.
        return qstrdup("unknown");
    case AuthStatus::authenticated:
        return qstrdup("authenticated");
    case AuthStatus::unauthenticated:
        return qstrdup("unauthenticated");
    case AuthStatus::offline:
        return qstrdup("offline");
    }
    // Reached just for a value outside the enumerators, so a failure message still has something
    // to print.
    return qstrdup("?");
}
} // namespace tarovel

// Needed for QFETCH and addColumn, which carry column values in a QVariant. The macro has to stand
// at global scope, which is why the namespaces are closed before it.
Q_DECLARE_METATYPE(tarovel::AuthStatus)
Q_DECLARE_METATYPE(tarovel::OfflineReason)

namespace {
// The ways sessionEndedHook ends a session: by the user, by a 401 on an ordinary request, or by a
// 403 on the profile.
enum class SessionEnding { signOut, accessEnded, profileForbidden };
// How the panel fails the start-up check's request.
enum class PanelFault { none, closed, untrustedTls, unreadableAnswer };
// Selects the controller call that runSignIn makes, so one test body can cover the three of them.
enum class SignInCall { verifyCode, passwordLogin, freeDevice };
} // namespace

// These types live in the unnamed namespace above, which is closed here and reopened below because
// the macro specialises a template at global scope.
Q_DECLARE_METATYPE(SessionEnding)
Q_DECLARE_METATYPE(PanelFault)
Q_DECLARE_METATYPE(SignInCall)

namespace {

// The token a test puts in the store before start. Sign-in answers use other values, such as
// tok-2, so a bearer header tells which session a request belongs to.
const QString kToken = QStringLiteral("tok-1");
// Written out a second time instead of taken from AuthController, so a change of the shown text
// makes unauthorizedEndsSessionOnce fail. The zero-width non-joiner is an escape because it can't
// be seen in source.
const QString kAccessEndedText = QStringLiteral(
    "دسترسی این دستگاه پایان یافت. اگر از پنل وب دستگاه را حذف کرده\u200cاید، دوباره وارد شوید.");
// The first name is compared by startUp and profileFailure, so it has to change together with
// them.
const QByteArray kProfileAnswer =
    R"({"firstName":"سارا","lastName":"رضایی","phone":"09120000000","createdAt":"2024-03-01T10:00:00+03:30"})";
// An upper bound, not a delay: the waiting macros return as soon as their condition holds, so the
// full five seconds are spent only on a failing test.
constexpr int kWaitMs = 5000;

// Builds the answer of a successful sign-in. The token is pasted in without JSON escaping, so it
// must hold no quotes or backslashes.
QByteArray sessionAnswer(const QByteArray &token)
{
    return R"({"accessToken":")" + token + R"(","user":{"phone":"09120000000"}})";
}

// Works on its own copy, so the answer passed in keeps its delay and the call can wrap a temporary
// in place.
ScriptedAnswer delayed(ScriptedAnswer answer, int delayMs)
{
    answer.delayMs = delayMs;
    return answer;
}

// A free coroutine and not a coroutine lambda: parameters are copied into the coroutine's frame,
// while a lambda's captures go away with the lambda object. The pointer must outlive the task.
QCoro::Task<> recordCookieClear(int *count)
{
    ++*count;
    co_return;
}

// Awaits the call to its end; holds nothing of the controller past its start.
QCoro::Task<> runSignIn(AuthController &auth, SignInCall call)
{
    // A local of the coroutine, so it stays valid while the call below is suspended, even when the
    // controller is destroyed meanwhile.
    const QString phone = QStringLiteral("09120000000");
    switch (call) {
    case SignInCall::verifyCode:
        // The result is dropped here and below; the callers judge a sign-in by the stored token
        // and the requests sent.
        co_await auth.verifyCode(phone, QStringLiteral("12345"));
        break;
    case SignInCall::passwordLogin:
        co_await auth.passwordLogin(phone, QStringLiteral("password"));
        break;
    case SignInCall::freeDevice:
        co_await auth.freeDeviceAndSignIn(QStringLiteral("pend-1"), QStringLiteral("dev-7"));
        break;
    }
}

// The co_return makes this a coroutine, so the exception is kept in the task and reaches whoever
// awaits it, instead of leaving the call itself.
QCoro::Task<> failCookieClear(int *count)
{
    // Counts before it throws, so a test can still tell that the hook ran. The condition holds
    // from the first call on, since counters start at zero.
    if (++*count > 0)
        throw LocalError(QStringLiteral("cookie store unavailable"));
    co_return;
}

// One controller against one test panel, with an in-memory secure store and
// recording session hooks.
struct Fixture : testsupport::ClientFixture
{
    // Remembered at construction so a test that closed the server can reopen it at the address the
    // client already uses.
    quint16 port = 0;
    // Handed to the controller in start(), so a test that wants another hook replaces it before
    // that call.
    SessionHooks hooks;
    int proxyResets = 0;
    int cookieClears = 0;
    int sessionEnds = 0;
    // Declared last: it goes first, before the client it registers with.
    std::unique_ptr<AuthController> auth;
    // (status, checking) at every changed().
    QList<std::pair<AuthStatus, bool>> seen;

    // Without a token the fixture models a device that was never signed in; with one, the store
    // already holds it when the controller starts.
    explicit Fixture(std::optional<QString> token = std::nullopt)
        : ClientFixture(std::move(token))
        , port(server.port())
    {
        // The hooks capture this fixture by pointer, so it must stay at one address while the
        // controller lives.
        hooks.disconnectProxyWithReset = [this] { ++proxyResets; };
        hooks.clearWebViewCookies = [this] { return recordCookieClear(&cookieClears); };
        hooks.sessionEnded = [this] { ++sessionEnds; };

        // Default answers for a healthy session. A test scripts the same route again to replace
        // one, and does so before start() if the start-up check is meant to see it.
        server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
        server.on("GET", "/products", ScriptedAnswer::json(200, "[]"));
        server.on("GET", "/profile", ScriptedAnswer::json(200, kProfileAnswer));
        server.on("POST", "/auth/logout", ScriptedAnswer::json(200, "{}"));
        // Refused by default: requesting this route through the API client is how tests produce a
        // 401 outside the controller's own calls.
        server.on("GET", "/subscriptions/me", ScriptedAnswer::error(401, QStringLiteral("unauthorized")));
    }

    void start(bool vpnActive = false)
    {
        // The detector gets a made-up interface list, so the result doesn't depend on the network
        // setup of the machine running the tests.
        VpnDetector vpn([vpnActive] {
            return vpnActive ? QList<NetworkInterfaceInfo>{{QStringLiteral("tun0"), true, false, true}}
                             : QList<NetworkInterfaceInfo>{};
        });
        auth = std::make_unique<AuthController>(*api, *settings, standardSessionProbes(std::move(vpn)), hooks);
        // Connected after construction, so a change made inside the constructor is not in the
        // list. The controller is also the context object, which drops the connection when it is
        // destroyed.
        QObject::connect(auth.get(), &AuthController::changed, auth.get(),
                         [this] { seen.append({auth->status(), auth->checking()}); });
    }

    // Starts with the stored token and waits until the session and its profile are up.
    bool startSignedIn()
    {
        // Waits for the profile as well, because the status turns authenticated before the profile
        // is in. A test that rescripts /profile next would otherwise race the first fetch. Returns
        // false on timeout, so callers wrap it in QVERIFY.
        start();
        return QTest::qWaitFor([this] { return auth->status() == AuthStatus::authenticated && auth->profile(); },
                               kWaitMs);
    }

    // Reads the store itself and not the client's settings, which may already have dropped a token
    // the store still holds, as in refusedTokenDeleteStillEnds.
    std::optional<QString> storedToken() const
    {
        // Keeps a missing entry apart from an entry that holds an empty string.
        if (!memory->values.contains(SettingsKeys::accessToken))
            return std::nullopt;
        return memory->values.value(SettingsKeys::accessToken);
    }

    // Returns copies in the order the server lists them, so the result stays usable after
    // clearRequests(). The path is compared exactly.
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.method == method && r.path == path)
                out.append(r);
        }
        return out;
    }

    // A request after the session ended; what it carries shows which token the client still holds.
    RecordedRequest nextRequest()
    {
        // Cleared first, so that lastRequest() can only be the one sent here.
        server.clearRequests();
        testsupport::await(api->get(QStringLiteral("/products")));
        return server.lastRequest();
    }
};

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and the _data suffix. Every
// run builds its own server, store and controller, so nothing carries over between rows or tests.
class TestAuthController : public QObject
{
    Q_OBJECT

private slots:
    void startUp_data();
    void startUp();
    void recheckFromOffline_data();
    void recheckFromOffline();
    void verifyCodeEstablishesSession();
    void deviceSlotThenFreeDevice();
    void controllerGoneBeforeTheAnswer_data();
    void controllerGoneBeforeTheAnswer();
    void profileFailure_data();
    void profileFailure();
    void signOut_data();
    void signOut();
    void refusedTokenDeleteStillEnds_data();
    void refusedTokenDeleteStillEnds();
    void unauthorizedEndsSessionOnce();
    void lateUnauthorizedOfEarlierSession();
    void concurrentUnauthorizedActOnce();
    void sessionEndedHook_data();
    void sessionEndedHook();
    void missingProfileIsRetried();
    void profileRetryStopsWithTheSession();
    void offlineReason_data();
    void offlineReason();
    void offlineReasonFollowsEachCheck();
    void profileRetriesReachTheLongestWait_data();
    void profileRetriesReachTheLongestWait();
};

// Rows for startUp. With serverUp false the server is closed before the check, so the answer
// columns of those rows play no part.
void TestAuthController::startUp_data()
{
    QTest::addColumn<bool>("vpn");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("answerStatus");
    QTest::addColumn<QByteArray>("answerBody");
    QTest::addColumn<AuthStatus>("expected");
    QTest::addColumn<bool>("profileFetched");
    QTest::addColumn<bool>("accessEnded");

    const QByteArray ok = R"({"ok":true})";
    const auto authed = AuthStatus::authenticated;
    // Also expected when a VPN is found with a token present: the controller shows signed out and
    // sends nothing, but the token stays stored.
    const auto signedOut = AuthStatus::unauthenticated;
    const auto offline = AuthStatus::offline;
    // The answer goes to the heartbeat with a token, to the products probe without.
    QTest::newRow("vpn with token") << true << true << true << 200 << ok << signedOut << false << false;
    QTest::newRow("heartbeat 200") << false << true << true << 200 << ok << authed << true << false;
    // A 500 still counts as a live session, so trouble on the server does not sign the device out.
    QTest::newRow("heartbeat 500") << false << true << true << 500 << QByteArray(R"({"error":"x"})") << authed
                                   << true << false;
    // A 401 to the heartbeat is the answer that ends the stored session, with the text, the
    // cleared token and the hooks that go with it.
    QTest::newRow("heartbeat 401") << false << true << true << 401 << QByteArray("{}") << signedOut << false
                                   << true;
    QTest::newRow("heartbeat refused") << false << true << false << 200 << ok << offline << false << false;
    // Valid JSON with status 200, but a list where an object is due. It is taken as offline and
    // the token is kept.
    QTest::newRow("heartbeat not an object") << false << true << true << 200 << QByteArray("[1,2]") << offline
                                             << false << false;
    QTest::newRow("probe 200") << false << false << true << 200 << QByteArray("[]") << signedOut << false
                               << false;
    // Without a token any status will do here to show that the panel can be reached; compare the
    // last row, where a 200 with the wrong shape means offline.
    QTest::newRow("probe 500") << false << false << true << 500 << QByteArray("{}") << signedOut << false
                               << false;
    QTest::newRow("probe refused") << false << false << false << 200 << QByteArray("[]") << offline << false
                                   << false;
    QTest::newRow("probe not a list") << false << false << true << 200 << QByteArray(R"({"items":[]})")
                                      << offline << false << false;
}

void TestAuthController::startUp()
{
    QFETCH(bool, vpn);
    QFETCH(bool, withToken);
    QFETCH(bool, serverUp);
    QFETCH(int, answerStatus);
    QFETCH(QByteArray, answerBody);
    QFETCH(AuthStatus, expected);
    QFETCH(bool, profileFetched);
    QFETCH(bool, accessEnded);

    Fixture f(withToken ? std::optional(kToken) : std::nullopt);
    const QString checked = withToken ? QStringLiteral("/me/heartbeat") : QStringLiteral("/products");
    // Replaces the fixture's default for the one route this row is about, before start() sends the
    // check.
    f.server.on("GET", checked, ScriptedAnswer::json(answerStatus, answerBody));
    if (!serverUp)
        f.server.close();
    f.start(vpn);

    // Only the end of the check is awaited here. What follows from it arrives later, so the two
    // waits below are chosen by row.
    QTRY_VERIFY_WITH_TIMEOUT(f.auth->status() != AuthStatus::unknown, kWaitMs);
    if (profileFetched)
        QTRY_VERIFY_WITH_TIMEOUT(f.auth->profile().has_value(), kWaitMs);
    // The status turns before the cookies are cleared and the token is deleted. Checking right
    // after the status would catch the work half done.
    if (accessEnded)
        QTRY_VERIFY_WITH_TIMEOUT(f.cookieClears > 0 && !f.storedToken(), kWaitMs);
    // Room for a request that should not be sent.
    QTest::qWait(100);

    QCOMPARE(f.auth->status(), expected);
    const QList<RecordedRequest> requests = f.server.requests();
    // A VPN stops the check before it sends anything, and a closed server can't record a request.
    if (vpn || !serverUp) {
        QVERIFY(requests.isEmpty());
    } else {
        QVERIFY(!requests.isEmpty());
        const RecordedRequest &first = requests.first();
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.path, checked);
        QVERIFY(first.query.isEmpty());
        // Looks at the raw target too, because a bare question mark could leave the parsed query
        // empty.
        QVERIFY(!first.target.contains('?'));
        // Without a token the header has to be absent altogether, not present with an empty value.
        if (withToken)
            QCOMPARE(first.bearerToken(), kToken.toUtf8());
        else
            QVERIFY(!first.hasHeader("authorization"));
    }

    const QList<RecordedRequest> profileRequests = f.requestsTo("GET", QStringLiteral("/profile"));
    // Exactly one fetch after a good check, and none when the check ended in any other way.
    QCOMPARE(profileRequests.size(), profileFetched ? 1 : 0);
    if (profileFetched) {
        QCOMPARE(profileRequests.first().bearerToken(), kToken.toUtf8());
        QCOMPARE(f.auth->profile()->firstName, std::optional(QStringLiteral("سارا")));
    } else {
        QVERIFY(!f.auth->profile());
    }

    QCOMPARE(f.auth->message(), accessEnded ? std::optional(kAccessEndedText) : std::nullopt);
    // Being offline or behind a VPN must not cost the user the session: the token goes just in the
    // row where access has ended.
    QCOMPARE(f.storedToken(), withToken && !accessEnded ? std::optional(kToken) : std::nullopt);
    QCOMPARE(f.proxyResets, accessEnded ? 1 : 0);
    // Compared as a yes or no, while the proxy reset above has to happen exactly once.
    QCOMPARE(f.cookieClears > 0, accessEnded);
    // A check that ends must also lower its progress flag, whatever its outcome.
    QVERIFY(!f.auth->checking());
}

void TestAuthController::recheckFromOffline_data()
{
    QTest::addColumn<bool>("tokenReadFails");

    // Offline either way, so the splash never stays for ever; recheck recovers both.
    QTest::newRow("token read refused") << true;
    QTest::newRow("server unreachable") << false;
}

void TestAuthController::recheckFromOffline()
{
    QFETCH(bool, tokenReadFails);

    // No token is stored, so once the fault is gone the recheck can end as signed out without a
    // heartbeat.
    Fixture f;
    if (tokenReadFails)
        f.memory->failRead.insert(SettingsKeys::accessToken);
    else
        f.server.close();
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::offline, kWaitMs);
    QVERIFY(f.server.requests().isEmpty());

    // Takes away the fault that was set up. The server comes back on its old port because the
    // client's base address does not change.
    if (tokenReadFails)
        f.memory->failRead.clear();
    else
        QVERIFY(f.server.listen(f.port));
    // Slow enough to look at the state while the probe is out.
    f.server.on("GET", "/products", delayed(ScriptedAnswer::json(200, "[]"), 300));
    // Drops the start-up notices, so the first entry below belongs to the recheck.
    f.seen.clear();

    // The task starts running at once and is held while the probe is out. It is awaited further
    // down, after the state in between has been looked at.
    auto recheck = f.auth->recheck();
    QVERIFY(f.server.waitForRequests(1));
    // A recheck keeps showing offline with the progress flag raised; it does not fall back to
    // unknown.
    QCOMPARE(f.auth->status(), AuthStatus::offline);
    QVERIFY(f.auth->checking());

    testsupport::await(std::move(recheck));
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QVERIFY(!f.auth->checking());
    QCOMPARE(f.server.lastRequest().path, QStringLiteral("/products"));

    // At least one notice for the start of the recheck and one for its end.
    QVERIFY(f.seen.size() >= 2);
    QCOMPARE(f.seen.first(), std::pair(AuthStatus::offline, true));
    QCOMPARE(f.seen.last(), std::pair(AuthStatus::unauthenticated, false));
    // No notice in between may show offline without the progress flag, or any third status: either
    // would make the screen flicker.
    for (const auto &[status, checking] : f.seen) {
        if (status == AuthStatus::offline)
            QVERIFY(checking);
        else
            QCOMPARE(status, AuthStatus::unauthenticated);
    }
}

void TestAuthController::verifyCodeEstablishesSession()
{
    // Starts where a removed device lands: signed out with the access-ended text.
    Fixture f(kToken);
    f.server.on("GET", "/me/heartbeat", ScriptedAnswer::error(401, QStringLiteral("revoked")));
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.auth->message(), std::optional(kAccessEndedText), kWaitMs);
    // The delete may still be running when the text appears. Signing in before it is done could
    // make the stored token below depend on timing.
    QTRY_VERIFY_WITH_TIMEOUT(!f.storedToken(), kWaitMs);

    f.server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, sessionAnswer("tok-2")));
    f.server.clearRequests();
    f.seen.clear();
    const LoginResult result =
        testsupport::await(f.auth->verifyCode(QStringLiteral("09120000000"), QStringLiteral("12345")));

    QVERIFY(std::holds_alternative<LoginSuccess>(result));
    // From here on nothing is waited for: token, status and profile have to be in place when the
    // awaited sign-in returns.
    QCOMPARE(f.storedToken(), std::optional(QStringLiteral("tok-2")));
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    // A new session takes away the text left by the one that ended.
    QCOMPARE(f.auth->message(), std::nullopt);
    QVERIFY(f.auth->profile());
    const QList<RecordedRequest> profileRequests = f.requestsTo("GET", QStringLiteral("/profile"));
    QCOMPARE(profileRequests.size(), 1);
    // The fetch carries the new token, so the client must have switched to it before asking for
    // the profile.
    QCOMPARE(profileRequests.first().bearerToken(), QByteArray("tok-2"));
    QVERIFY(!f.seen.isEmpty());
    QCOMPARE(f.seen.last().first, AuthStatus::authenticated);
}

void TestAuthController::deviceSlotThenFreeDevice()
{
    Fixture f;
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::unauthenticated, kWaitMs);

    // Status 200, yet no session: the account has no free device slot, and the answer offers a
    // pending token and the devices that could be removed.
    f.server.on("POST", "/auth/verify-code",
                ScriptedAnswer::json(200, R"({"needDeviceSlot":true,"pendingToken":"pend-1",)"
                                          R"("devices":[{"id":"dev-7","label":"لپ‌تاپ"}]})"));
    f.server.on("POST", "/auth/free-device", ScriptedAnswer::json(200, sessionAnswer("tok-3")));
    f.server.clearRequests();

    const LoginResult result =
        testsupport::await(f.auth->verifyCode(QStringLiteral("09120000000"), QStringLiteral("12345")));
    // Points into result, which therefore has to live until the pending token and the device id
    // have been used below.
    const auto *slot = std::get_if<DeviceSlotRequired>(&result);
    QVERIFY(slot);
    QCOMPARE(slot->pendingToken, QStringLiteral("pend-1"));
    QCOMPARE(slot->devices.size(), 1);
    // Being asked for a slot changes nothing yet: no status, no stored token and no profile
    // request.
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.storedToken(), std::nullopt);
    QCOMPARE(f.server.requestCount("GET", QStringLiteral("/profile")), 0);

    testsupport::await(f.auth->freeDeviceAndSignIn(slot->pendingToken, slot->devices.first().id));
    const QList<RecordedRequest> freed = f.requestsTo("POST", QStringLiteral("/auth/free-device"));
    QCOMPARE(freed.size(), 1);
    // The pending token travels as the bearer token of this one request, and just the device id
    // goes into the body. It is never the token that gets stored.
    QCOMPARE(freed.first().bearerToken(), QByteArray("pend-1"));
    QCOMPARE(freed.first().jsonBody().value(QLatin1String("deviceId")).toString(), QStringLiteral("dev-7"));
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    QCOMPARE(f.storedToken(), std::optional(QStringLiteral("tok-3")));
    // The profile is fetched last, and with the final token in place of the pending one.
    QCOMPARE(f.server.lastRequest().path, QStringLiteral("/profile"));
    QCOMPARE(f.server.lastRequest().bearerToken(), QByteArray("tok-3"));
    QVERIFY(f.auth->profile());
}

void TestAuthController::controllerGoneBeforeTheAnswer_data()
{
    QTest::addColumn<SignInCall>("call");
    QTest::addColumn<QByteArray>("heldMethod");
    QTest::addColumn<QString>("heldPath");
    // The token of the answer was saved before the controller went.
    QTest::addColumn<bool>("tokenSaved");

    QTest::newRow("verify code") << SignInCall::verifyCode << QByteArray("POST") << "/auth/verify-code" << false;
    QTest::newRow("password login") << SignInCall::passwordLogin << QByteArray("POST") << "/auth/password-login"
                                    << false;
    QTest::newRow("free device") << SignInCall::freeDevice << QByteArray("POST") << "/auth/free-device" << false;
    // Here the request held is the profile fetch that follows the sign-in. By then the token is
    // stored, so it survives the controller.
    QTest::newRow("profile after sign-in") << SignInCall::verifyCode << QByteArray("GET") << "/profile" << true;
}

// The server takes the controller away while it holds the request, then
// answers: the call ends without touching the controller.
void TestAuthController::controllerGoneBeforeTheAnswer()
{
    QFETCH(SignInCall, call);
    QFETCH(QByteArray, heldMethod);
    QFETCH(QString, heldPath);
    QFETCH(bool, tokenSaved);

    Fixture f;
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::unauthenticated, kWaitMs);
    const ScriptedAnswer session = ScriptedAnswer::json(200, sessionAnswer("tok-9"));
    // All three routes answer with a session, so each row gets one whichever call it makes. The
    // handler below then replaces the route being held.
    for (const char *path : {"/auth/verify-code", "/auth/password-login", "/auth/free-device"})
        f.server.on("POST", QString::fromLatin1(path), session);
    // Without a creation time the profile is dated by the controller's clock.
    const ScriptedAnswer held =
        heldPath == u"/profile" ? ScriptedAnswer::json(200, R"({"firstName":"سارا","phone":"09120000000"})") : session;
    // Runs when the request reaches the server, while the sign-in is suspended waiting for it. The
    // controller is destroyed first and the answer returned after, so the call resumes with no
    // controller left. The answer is captured by value.
    f.server.onHandler(heldMethod, heldPath, [&f, held](const RecordedRequest &) {
        f.auth.reset();
        return held;
    });
    f.server.clearRequests();

    // The controller is dereferenced just to start the call; the pointer is null by the time the
    // await returns.
    testsupport::await(runSignIn(*f.auth, call));
    QVERIFY(!f.auth);
    // An answer that arrives after the controller has gone is not stored, so the three POST rows
    // leave no token behind.
    QCOMPARE(f.storedToken(), tokenSaved ? std::optional(QStringLiteral("tok-9")) : std::nullopt);
    QCOMPARE(f.server.requestCount("GET", QStringLiteral("/profile")), tokenSaved ? 1 : 0);
}

void TestAuthController::profileFailure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("endsSession");

    QTest::newRow("403 ends the session") << 403 << true;
    // The counterpart to 403: a failure on the server says nothing about the right to use the
    // account.
    QTest::newRow("500 keeps the profile") << 500 << false;
}

void TestAuthController::profileFailure()
{
    QFETCH(int, status);
    QFETCH(bool, endsSession);

    Fixture f(kToken);
    // A profile has to be loaded before the failure is scripted, otherwise keeping it could not be
    // told from never having had one.
    QVERIFY(f.startSignedIn());
    f.server.on("GET", "/profile", ScriptedAnswer::error(status, QStringLiteral("no")));
    f.seen.clear();

    testsupport::await(f.auth->refreshProfile());

    // Both outcomes are announced, the harmless one included.
    QVERIFY(!f.seen.isEmpty());
    // A 403 ends the session without the access-ended text, unlike a 401.
    QCOMPARE(f.auth->message(), std::nullopt);
    if (endsSession) {
        QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
        QCOMPARE(f.seen.last().first, AuthStatus::unauthenticated);
        QCOMPARE(f.storedToken(), std::nullopt);
        QVERIFY(!f.auth->profile());
    } else {
        QCOMPARE(f.auth->status(), AuthStatus::authenticated);
        QCOMPARE(f.storedToken(), std::optional(kToken));
        QVERIFY(f.auth->profile());
        QCOMPARE(f.auth->profile()->firstName, std::optional(QStringLiteral("سارا")));
    }
}

void TestAuthController::signOut_data()
{
    QTest::addColumn<bool>("accessEndedFirst");
    QTest::addColumn<int>("logoutStatus");
    QTest::addColumn<bool>("logoutDropped");
    QTest::addColumn<bool>("cookieHookThrows");

    QTest::newRow("logout 200") << false << 200 << false << false;
    QTest::newRow("logout 500") << false << 500 << false << false;
    // The connection is dropped without an answer, so the status in this row is never sent.
    QTest::newRow("logout dropped") << false << 200 << true << false;
    QTest::newRow("cookie hook throws") << false << 200 << false << true;
    QTest::newRow("after access ended clears the text") << true << 200 << false << false;
}

void TestAuthController::signOut()
{
    QFETCH(bool, accessEndedFirst);
    QFETCH(int, logoutStatus);
    QFETCH(bool, logoutDropped);
    QFETCH(bool, cookieHookThrows);

    Fixture f(kToken);
    // Replaced before startSignedIn(), which passes the hooks on. The row shows that an exception
    // from the hook does not keep signOut() from finishing.
    if (cookieHookThrows)
        f.hooks.clearWebViewCookies = [&f] { return failCookieClear(&f.cookieClears); };
    QVERIFY(f.startSignedIn());
    if (accessEndedFirst) {
        QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(f.api->get(QStringLiteral("/subscriptions/me"))));
        // Lets the first ending run out, so its cookie clearing can't be counted as that of the
        // sign-out below.
        QTRY_VERIFY_WITH_TIMEOUT(f.cookieClears > 0, kWaitMs);
        QCOMPARE(f.auth->message(), std::optional(kAccessEndedText));
    }
    f.server.on("POST", "/auth/logout",
                logoutDropped ? ScriptedAnswer::dropped() : ScriptedAnswer::json(logoutStatus, "{}"));
    // Reset so that the final check counts just what signOut() itself clears.
    f.cookieClears = 0;
    f.seen.clear();

    testsupport::await(f.auth->signOut());

    // The logout goes out with the session's token, so the token cannot have been deleted first.
    // A dropped answer on a reused connection is sent again by the network stack.
    const QList<RecordedRequest> logouts = f.requestsTo("POST", QStringLiteral("/auth/logout"));
    QVERIFY(!logouts.isEmpty());
    // After access has ended the client holds no token any more. The logout is still sent, but
    // without one.
    for (const RecordedRequest &logout : logouts)
        QCOMPARE(logout.bearerToken(), accessEndedFirst ? QByteArray() : kToken.toUtf8());

    // The same end state in every row: a failed logout or hook does not keep the user signed in.
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.auth->message(), std::nullopt);
    QVERIFY(!f.auth->profile());
    QCOMPARE(f.storedToken(), std::nullopt);
    QVERIFY(f.cookieClears > 0);
    QVERIFY(!f.seen.isEmpty());
    QCOMPARE(f.seen.last().first, AuthStatus::unauthenticated);
}

void TestAuthController::refusedTokenDeleteStillEnds_data()
{
    QTest::addColumn<bool>("bySignOut");

    QTest::newRow("sign out") << true;
    QTest::newRow("access ended") << false;
}

void TestAuthController::refusedTokenDeleteStillEnds()
{
    QFETCH(bool, bySignOut);

    Fixture f(kToken);
    QVERIFY(f.startSignedIn());
    f.memory->failRemove.insert(SettingsKeys::accessToken);
    // Writing is refused as well, so overwriting the entry can't stand in for deleting it.
    f.memory->failWrite.insert(SettingsKeys::accessToken);
    f.seen.clear();

    if (bySignOut)
        testsupport::await(f.auth->signOut());
    else
        QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(f.api->get(QStringLiteral("/subscriptions/me"))));
    // The cookies are cleared even though the delete failed, so one refused step does not stop the
    // rest.
    QTRY_VERIFY_WITH_TIMEOUT(f.cookieClears > 0, kWaitMs);

    // The store kept it; only the client's own view of it is gone.
    QCOMPARE(f.storedToken(), std::optional(kToken));
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QVERIFY(!f.seen.isEmpty());
    QCOMPARE(f.seen.last().first, AuthStatus::unauthenticated);
    QVERIFY(!f.auth->profile());
    // The old token is still in the store, but the running client must no longer send it.
    QVERIFY(!f.nextRequest().hasHeader("authorization"));
}

void TestAuthController::unauthorizedEndsSessionOnce()
{
    // Makes sure the invisible joiner is really in the text, since its loss would be hard to see
    // in a failed comparison.
    QVERIFY(AuthController::accessEndedText.contains(QChar(0x200C)));
    QCOMPARE(AuthController::accessEndedText, kAccessEndedText);

    Fixture f(kToken);
    QVERIFY(f.startSignedIn());
    f.seen.clear();
    // Listeners must not see the ended session's profile.
    bool profileAtNotice = true;
    // The flag starts as true, so the check below also fails if no notice comes at all.
    QObject::connect(f.auth.get(), &AuthController::changed, f.auth.get(),
                     [&] { profileAtNotice = f.auth->profile().has_value(); });

    // The caller still gets its ApiError. The session has already ended when the exception
    // arrives, so status, text and profile are compared without waiting.
    QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(f.api->get(QStringLiteral("/subscriptions/me"))));
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.auth->message(), std::optional(kAccessEndedText));
    QVERIFY(!f.auth->profile());
    QVERIFY(!profileAtNotice);
    QCOMPARE(f.proxyResets, 1);
    // One notice for the whole ending: status, text and profile change together.
    QCOMPARE(f.seen.size(), 1);
    // Clearing the cookies and deleting the token go on after the notice, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(f.cookieClears == 1 && !f.storedToken(), kWaitMs);

    // Already signed out: a second 401 is no news.
    f.seen.clear();
    QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(f.api->get(QStringLiteral("/subscriptions/me"))));
    // Gives a wrongly started second ending time to show up before the counters are compared.
    QTest::qWait(50);
    QVERIFY(f.seen.isEmpty());
    QCOMPARE(f.proxyResets, 1);
    QCOMPARE(f.cookieClears, 1);
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.auth->message(), std::optional(kAccessEndedText));
}

void TestAuthController::lateUnauthorizedOfEarlierSession()
{
    Fixture f(kToken);
    QVERIFY(f.startSignedIn());
    // Answered well after the new session is up.
    f.server.on("GET", "/subscriptions/me",
                delayed(ScriptedAnswer::error(401, QStringLiteral("unauthorized")), 800));
    f.server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, sessionAnswer("tok-2")));
    f.server.clearRequests();

    // Started but not awaited, so it stays open across the sign-in that follows.
    auto late = f.api->get(QStringLiteral("/subscriptions/me"));
    // The request has to reach the server before the sign-in, or it might carry the new token and
    // the test would check something else.
    QVERIFY(f.server.waitForRequests(1));
    QCOMPARE(f.server.lastRequest().bearerToken(), kToken.toUtf8());

    const LoginResult result =
        testsupport::await(f.auth->verifyCode(QStringLiteral("09120000000"), QStringLiteral("12345")));
    QVERIFY(std::holds_alternative<LoginSuccess>(result));
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    // The 401 must not have arrived yet, or this test proves nothing.
    QCOMPARE(f.proxyResets, 0);

    // The caller of the old request still gets its error. What must not happen is that a refusal
    // of tok-1 ends the session held by tok-2.
    QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(std::move(late)));
    QTest::qWait(50);
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    QCOMPARE(f.auth->message(), std::nullopt);
    QVERIFY(f.auth->profile());
    QCOMPARE(f.proxyResets, 0);
    // Neither cookies nor token of the new session are touched, which is why both are checked
    // along with the status.
    QCOMPARE(f.cookieClears, 0);
    QCOMPARE(f.storedToken(), std::optional(QStringLiteral("tok-2")));
}

void TestAuthController::concurrentUnauthorizedActOnce()
{
    constexpr int kRequests = 5;
    Fixture f(kToken);
    QVERIFY(f.startSignedIn());
    // Delayed so every request is out, carrying the token, before the first answer.
    f.server.on("GET", "/subscriptions/me",
                delayed(ScriptedAnswer::error(401, QStringLiteral("unauthorized")), 200));
    f.server.clearRequests();
    f.seen.clear();

    // The tasks are kept so that all the calls are open at once; awaiting each one in the loop
    // would send them one after another.
    std::vector<QCoro::Task<QJsonValue>> running;
    for (int i = 0; i < kRequests; ++i)
        running.push_back(f.api->get(QStringLiteral("/subscriptions/me")));
    QVERIFY(f.server.waitForRequests(kRequests));
    for (const RecordedRequest &r : f.server.requests())
        QCOMPARE(r.bearerToken(), kToken.toUtf8());
    // Each of the five calls fails for its own caller, even though the session ends once.
    for (auto &task : running)
        QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(std::move(task)));
    QTest::qWait(50);

    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.proxyResets, 1);
    QCOMPARE(f.cookieClears, 1);
    QCOMPARE(f.seen.size(), 1);
    // Counts the deletes at the store. The stored value alone would look the same after five of
    // them.
    QCOMPARE(f.memory->removes.value(SettingsKeys::accessToken), 1);
}

void TestAuthController::sessionEndedHook_data()
{
    QTest::addColumn<SessionEnding>("ending");
    QTest::addColumn<int>("logoutStatus");

    QTest::newRow("sign out") << SessionEnding::signOut << 200;
    QTest::newRow("sign out, logout refused") << SessionEnding::signOut << 500;
    QTest::newRow("access ended") << SessionEnding::accessEnded << 200;
    QTest::newRow("profile forbidden") << SessionEnding::profileForbidden << 200;
}

// Whatever ends the session tells the layers above exactly once; starting
// and keeping one tells them nothing.
void TestAuthController::sessionEndedHook()
{
    QFETCH(SessionEnding, ending);
    QFETCH(int, logoutStatus);

    Fixture f(kToken);
    QVERIFY(f.startSignedIn());
    // A successful refresh must not look like an ending to the hook.
    testsupport::await(f.auth->refreshProfile());
    QCOMPARE(f.sessionEnds, 0);
    f.server.on("POST", "/auth/logout", ScriptedAnswer::json(logoutStatus, "{}"));

    switch (ending) {
    case SessionEnding::signOut:
        testsupport::await(f.auth->signOut());
        break;
    case SessionEnding::accessEnded:
        QVERIFY_THROWS_EXCEPTION(ApiError, testsupport::await(f.api->get(QStringLiteral("/subscriptions/me"))));
        // Told at once, before the secure store has answered.
        QCOMPARE(f.sessionEnds, 1);
        break;
    case SessionEnding::profileForbidden:
        f.server.on("GET", "/profile", ScriptedAnswer::error(403, QStringLiteral("forbidden")));
        // The refresh that gets the 403 ends the session itself, without a sign-out or an ordinary
        // request taking part.
        testsupport::await(f.auth->refreshProfile());
        break;
    }
    // Lets the ending finish before the next sign-in, so its remaining work can't run into the new
    // session.
    QTRY_VERIFY_WITH_TIMEOUT(f.cookieClears > 0, kWaitMs);

    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
    QCOMPARE(f.sessionEnds, 1);

    // The next session starts and ends afresh.
    f.server.on("GET", "/profile", ScriptedAnswer::json(200, kProfileAnswer));
    // The count stays at 1 through the new sign-in and goes to 2 with the sign-out after it, so
    // the once-only rule applies per session and not per controller.
    f.server.on("POST", "/auth/verify-code", ScriptedAnswer::json(200, sessionAnswer("tok-2")));
    testsupport::await(f.auth->verifyCode(QStringLiteral("09120000000"), QStringLiteral("12345")));
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    QCOMPARE(f.sessionEnds, 1);
    testsupport::await(f.auth->signOut());
    QCOMPARE(f.sessionEnds, 2);
}

void TestAuthController::missingProfileIsRetried()
{
    using namespace std::chrono_literals;
    Fixture f(kToken);
    int profileCalls = 0;
    f.server.onHandler("GET", "/profile", [&](const RecordedRequest &) {
        // The counter is raised before the comparison: calls 1, 2 and 3 get a 500, and call 4 gets
        // the profile.
        return ++profileCalls < 4 ? ScriptedAnswer::error(500, QStringLiteral("later")) : ScriptedAnswer::json(200, kProfileAnswer);
    });
    f.start();
    // No events are processed between start() and this line, so no failed fetch has been handled
    // yet and the first wait is already one of these.
    f.auth->setProfileRetryDelays({20ms, 40ms, 60ms});

    QTRY_VERIFY_WITH_TIMEOUT(f.auth->profile().has_value(), kWaitMs);
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    // The first fetch fails, then come the retries after 20, 40 and 60 ms, of which the last
    // succeeds: four calls. The missing profile left the session authenticated meanwhile.
    QCOMPARE(profileCalls, 4);
    // Once the profile is in, nothing asks again.
    QTest::qWait(200);
    QCOMPARE(profileCalls, 4);
}

void TestAuthController::profileRetryStopsWithTheSession()
{
    using namespace std::chrono_literals;
    Fixture f(kToken);
    f.server.on("GET", "/profile", ScriptedAnswer::error(500, QStringLiteral("down")));
    f.start();
    // With a single delay the retries keep coming at that pace, since the last wait of the list
    // repeats.
    f.auth->setProfileRetryDelays({30ms});
    // A second request proves that the retry loop is running, so its stop after the sign-out means
    // something.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requestCount("GET", QStringLiteral("/profile")) >= 2, kWaitMs);

    testsupport::await(f.auth->signOut());
    const int afterSignOut = f.server.requestCount("GET", QStringLiteral("/profile"));
    QTest::qWait(200);
    // A retry already on its way at the sign-out may still arrive; none follows
    // it (at 30 ms apart, a retry loop left running would add several).
    QVERIFY(f.server.requestCount("GET", QStringLiteral("/profile")) <= afterSignOut + 1);
}

void TestAuthController::offlineReason_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QString>("unreadableKey");
    QTest::addColumn<PanelFault>("fault");
    QTest::addColumn<OfflineReason>("reason");

    const QString none;
    const auto store = OfflineReason::secureStore;
    const auto network = OfflineReason::network;
    // Reading the token is the first step, so the check ends there and the reason is the store,
    // not the network.
    QTest::newRow("token unreadable") << true << SettingsKeys::accessToken << PanelFault::none << store;
    // The request's own headers: the check got past the token, the request never left.
    QTest::newRow("probe headers unreadable") << false << SettingsKeys::installId << PanelFault::none << store;
    QTest::newRow("heartbeat headers unreadable") << true << SettingsKeys::installId << PanelFault::none << store;
    QTest::newRow("probe refused") << false << none << PanelFault::closed << network;
    QTest::newRow("heartbeat refused") << true << none << PanelFault::closed << network;
    // Mapped to the same text and no status as unreadable headers.
    QTest::newRow("probe handshake refused") << false << none << PanelFault::untrustedTls << network;
    // The panel does answer here, with status 200, but not with a list. This too is put down to
    // the network.
    QTest::newRow("probe answer unreadable") << false << none << PanelFault::unreadableAnswer << network;
}

void TestAuthController::offlineReason()
{
    QFETCH(bool, withToken);
    QFETCH(QString, unreadableKey);
    QFETCH(PanelFault, fault);
    QFETCH(OfflineReason, reason);

    // Declared before the client, so it is destroyed after it.
    testsupport::TestPanelServer tlsServer;
    std::unique_ptr<testsupport::ClientFixture> client;
    if (fault == PanelFault::untrustedTls) {
        // The leaf is signed by an authority made up for this test. The client trusts its built-in
        // roots, so it breaks off the handshake before any request is sent.
        const auto leaf = testsupport::makeLeaf(testsupport::makeTestCa());
        QVERIFY(tlsServer.listenTls(leaf.cert, {}, leaf.key));
        // No token is passed on this path, so a row with an untrusted certificate has to be one
        // without a token.
        client = std::make_unique<testsupport::ClientFixture>(tlsServer.baseUrl(), ApiClient::builtInRoots(),
                                                              testsupport::ClientFixture::kTimeouts);
    } else {
        client = std::make_unique<testsupport::ClientFixture>(withToken ? std::optional(kToken) : std::nullopt);
    }
    // From here on both setups are scripted through the same name, whichever server the client
    // talks to.
    testsupport::TestPanelServer &server = fault == PanelFault::untrustedTls ? tlsServer : client->server;
    server.on("GET", "/me/heartbeat", ScriptedAnswer::json(200, R"({"ok":true})"));
    server.on("GET", "/products",
              ScriptedAnswer::json(200, fault == PanelFault::unreadableAnswer ? R"({"items":[]})" : "[]"));
    if (fault == PanelFault::closed)
        server.close();
    if (!unreadableKey.isEmpty())
        client->memory->failRead.insert(unreadableKey);
    // A store that answers at once would end the check inside the constructor, before anyone listens.
    client->memory->delayMs = 1;

    SessionHooks hooks;
    // Created after the faults are in place, and destroyed before the client and settings it
    // refers to.
    AuthController auth(*client->api, *client->settings, testsupport::probesWithoutVpn(), hooks);
    QList<std::pair<AuthStatus, OfflineReason>> seen;
    QObject::connect(&auth, &AuthController::changed, &auth,
                     [&] { seen.append({auth.status(), auth.offlineReason()}); });

    QTRY_COMPARE_WITH_TIMEOUT(auth.status(), AuthStatus::offline, kWaitMs);
    QCOMPARE(auth.offlineReason(), reason);
    // Exactly one notice, and the reason is already right when it comes: a listener that reads it
    // there never sees an old one.
    QCOMPARE(seen, (QList<std::pair<AuthStatus, OfflineReason>>{{AuthStatus::offline, reason}}));
    // An unreadable store stops the check before anything is sent, which sets it apart from a
    // network fault that happened to give the same status.
    if (reason == OfflineReason::secureStore)
        QVERIFY(server.requests().isEmpty());
    else if (fault == PanelFault::unreadableAnswer)
        QCOMPARE(server.requestCount("GET", QStringLiteral("/products")), 1);
}

// Each check says why it ended offline; a reason from an earlier one never stays.
void TestAuthController::offlineReasonFollowsEachCheck()
{
    Fixture f;
    // Read afresh until a first computation succeeds; after that it is kept.
    f.memory->failRead.insert(SettingsKeys::installId);
    f.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.auth->status(), AuthStatus::offline, kWaitMs);
    QCOMPARE(f.auth->offlineReason(), OfflineReason::secureStore);
    QVERIFY(f.server.requests().isEmpty());

    // Starts with the reason of the first check, so finding network later proves that a notice
    // carried the new one.
    OfflineReason reasonAtLastNotice = OfflineReason::secureStore;
    QObject::connect(f.auth.get(), &AuthController::changed, f.auth.get(),
                     [&] { reasonAtLastNotice = f.auth->offlineReason(); });

    // The store can be read again but the server is gone: the check gets further than before and
    // fails for another reason.
    f.memory->failRead.clear();
    f.server.close();
    testsupport::await(f.auth->recheck());
    QCOMPARE(f.auth->status(), AuthStatus::offline);
    QCOMPARE(f.auth->offlineReason(), OfflineReason::network);
    QCOMPARE(reasonAtLastNotice, OfflineReason::network);

    // The token's key is used this time, because the install id was read in the check before and
    // is kept from then on. The server is back, so the store is the one fault left.
    f.memory->failRead.insert(SettingsKeys::accessToken);
    QVERIFY(f.server.listen(f.port));
    testsupport::await(f.auth->recheck());
    QCOMPARE(f.auth->status(), AuthStatus::offline);
    QCOMPARE(f.auth->offlineReason(), OfflineReason::secureStore);
    QCOMPARE(reasonAtLastNotice, OfflineReason::secureStore);
    // Three checks have run so far and not one of them got a request through to the server.
    QVERIFY(f.server.requests().isEmpty());

    f.memory->failRead.clear();
    testsupport::await(f.auth->recheck());
    // With both faults gone the same controller recovers, so going from one reason to another
    // leaves nothing stuck.
    QCOMPARE(f.auth->status(), AuthStatus::unauthenticated);
}

void TestAuthController::profileRetriesReachTheLongestWait_data()
{
    QTest::addColumn<QByteArray>("body");

    // Both rows come with status 200, so it is the body that fails: here broken JSON, below valid
    // JSON of the wrong type.
    QTest::newRow("cut off") << QByteArray(R"({"firstName":"سا)");
    QTest::newRow("not an object") << QByteArray("[]");
}

void TestAuthController::profileRetriesReachTheLongestWait()
{
    QFETCH(QByteArray, body);

    Fixture f(kToken);
    f.server.on("GET", "/profile", ScriptedAnswer::json(200, body));
    // (longest wait reached, profile requests so far) at every notice.
    QList<std::pair<bool, int>> notices;
    f.start();
    // A connection of its own beside the fixture's, because it has to record the flag and the
    // request count at the moment of the notice.
    QObject::connect(f.auth.get(), &AuthController::changed, f.auth.get(), [&] {
        notices.append({f.auth->profileRetriesAtLongest(), f.server.requestCount("GET", QStringLiteral("/profile"))});
    });
    const QList<std::chrono::milliseconds> delays{20ms, 40ms, 60ms};
    f.auth->setProfileRetryDelays(delays);

    // Waits for the flag and not for a number of requests; the list of notices then shows when it
    // was raised.
    QTRY_VERIFY_WITH_TIMEOUT(f.auth->profileRetriesAtLongest(), kWaitMs);
    QCOMPARE(f.auth->status(), AuthStatus::authenticated);
    QVERIFY(!f.auth->profile());
    // The first fetch and one retry per shorter wait came before it, each noticed without it.
    const auto firstAtLongest = std::find_if(notices.cbegin(), notices.cend(), [](const auto &n) { return n.first; });
    // Has to come before the iterator is read: with no such notice it would point past the end.
    QVERIFY(firstAtLongest != notices.cend());
    // The first fetch fails and 20 ms follow, the second fails and 40 ms follow, the third fails
    // and the 60 ms wait begins. So the flag is raised after three requests, as many as there are
    // delays.
    QCOMPARE(firstAtLongest->second, int(delays.size()));
    for (auto it = notices.cbegin(); it != firstAtLongest; ++it)
        QVERIFY(!it->first);

    // The retries go on at the longest wait.
    const int atLongest = f.server.requestCount("GET", QStringLiteral("/profile"));
    // Two more requests show that the last delay repeats; a single one could be the retry that was
    // already due.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requestCount("GET", QStringLiteral("/profile")) >= atLongest + 2, kWaitMs);
    QVERIFY(f.auth->profileRetriesAtLongest());

    // A profile at last ends the waiting, and the flag with it.
    f.server.on("GET", "/profile", ScriptedAnswer::json(200, kProfileAnswer));
    QTRY_VERIFY_WITH_TIMEOUT(f.auth->profile().has_value(), kWaitMs);
    QVERIFY(!f.auth->profileRetriesAtLongest());
    // The last notice carries the lowered flag, so a listener learns of it without having to ask.
    QVERIFY(!notices.last().first);
}

// Runs the tests under a QCoreApplication, which gives the network and the timers their event loop
// without needing a display. The include below is required because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"
