// The sample accounts of the test panel, each driven through its sign-in flow over real HTTP.

#include "tests/support/sample_panel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;

namespace {

// Milliseconds without transfer before a request aborts. send() waits a second longer, so the
// request's own timeout can end the reply before the spy gives up.
constexpr int kWaitMs = 5000;

// What a test keeps of a reply once send() has let go of it. The status stays 0 when no HTTP
// response came, and the body is an empty object when the reply held no JSON object.
struct Answer
{
    int status = 0;
    QJsonObject body;
};

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as around each plain test, so a
// row gets a new panel and can reuse the phone number of the row before it.
class SamplePanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deviceSlotsFullAsksToFreeADevice_data();
    void deviceSlotsFullAsksToFreeADevice();
    void rateLimitedNumberGetsTheServerText();
    void newAccountStaysIncompleteUntilAllFieldsArePatched_data();
    void newAccountStaysIncompleteUntilAllFieldsArePatched();
    void completeProfileNeedsNoCompletion();

private:
    Answer send(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                const QByteArray &token = {});
    QByteArray signIn(const QString &phone);

    SamplePanel *m_panel = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

void SamplePanelTest::init()
{
    m_panel = new SamplePanel(this);
    QVERIFY(m_panel->listen());
    m_manager = new QNetworkAccessManager(this);
    // The panel is local, so a proxy configured for the machine must not come between.
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

void SamplePanelTest::cleanup()
{
    // The client goes before the server it talks to. m_manager is still null if init() returned at
    // its QVERIFY, and deleting null does nothing.
    delete m_manager;
    m_manager = nullptr;
    delete m_panel;
    m_panel = nullptr;
}

// Sends one request and runs the event loop until the reply is finished, so tests read as a
// straight list of calls. It asserts nothing itself: a request that got no response comes back as
// status 0 and fails the caller's comparison.
Answer SamplePanelTest::send(const QByteArray &method, const QString &path, const QJsonObject &body,
                             const QByteArray &token)
{
    QNetworkRequest request(m_panel->server().url(path));
    request.setTransferTimeout(kWaitMs);
    QByteArray payload;
    // Anything but GET carries JSON, and a call without a body argument sends the two bytes {}.
    if (method != "GET") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    // An empty token leaves the header out altogether, which the test for freeing a device without
    // a token depends on.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, method, payload);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that is already finished does not emit the signal again, so waiting for it would
    // only use up the timeout.
    if (!reply->isFinished())
        finished.wait(kWaitMs + 1000);
    Answer answer;
    // Status and body are read without looking at the reply's error, because 401, 404 and 429
    // count as errors in Qt while their answers are what the tests compare.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

// Signs in by code and returns the access token; empty when that fails.
QByteArray SamplePanelTest::signIn(const QString &phone)
{
    const Answer answer = send("POST", QStringLiteral("/auth/verify-code"),
                               {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), QStringLiteral("12345")}});
    if (answer.status != 200)
        return {};
    // A 200 without accessToken, such as the one that asks to free a device, also ends in an empty
    // token, because a missing value converts to an empty string.
    return answer.body.value(QStringLiteral("accessToken")).toString().toLatin1();
}

// The rows cover both sign-in routes and both devices of the full account. secretKey is the name
// of the JSON field that carries the secret, so one request expression serves both routes.
void SamplePanelTest::deviceSlotsFullAsksToFreeADevice_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("secretKey");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("deviceId");

    QTest::newRow("code, free the device seen lately")
        << "/auth/verify-code" << "code" << "12345" << "d1";
    QTest::newRow("password, free the device never seen")
        << "/auth/password-login" << "password" << "password" << "d2";
}

void SamplePanelTest::deviceSlotsFullAsksToFreeADevice()
{
    QFETCH(QString, path);
    QFETCH(QString, secretKey);
    QFETCH(QString, secret);
    QFETCH(QString, deviceId);
    const QString phone = QStringLiteral("09120000002");

    // Full device slots do not stop the number from asking for a code; the password row makes this
    // call too.
    QCOMPARE(send("POST", QStringLiteral("/auth/request-code"), {{QStringLiteral("phone"), phone}}).status, 200);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Answer slot = send("POST", path, {{QStringLiteral("phone"), phone}, {secretKey, secret}});
    QCOMPARE(slot.status, 200);
    // Comparing with QJsonValue(true) demands a real boolean: a missing field is Undefined and a
    // string is another type, so neither passes.
    QCOMPARE(slot.body.value(QStringLiteral("needDeviceSlot")), QJsonValue(true));
    QVERIFY(!slot.body.contains(QStringLiteral("accessToken")));
    const QByteArray pending = slot.body.value(QStringLiteral("pendingToken")).toString().toLatin1();
    QVERIFY(!pending.isEmpty());

    // The order is part of the check: the device seen lately comes first, the one never seen
    // second.
    const QJsonArray devices = slot.body.value(QStringLiteral("devices")).toArray();
    QCOMPARE(devices.size(), 2);
    const QJsonObject seen = devices.at(0).toObject();
    QVERIFY(!seen.value(QStringLiteral("label")).toString().isEmpty());
    const QDateTime lastSeen =
        QDateTime::fromString(seen.value(QStringLiteral("lastSeen")).toString(), Qt::ISODate);
    QVERIFY(lastSeen.isValid());
    // Allows under a minute of drift around two hours. With a last use at 10:00:00 and a sign-in
    // at 12:00:05 the distance is 7205 seconds, 5 away from 7200, which passes; 7260 would fail.
    QVERIFY(qAbs(lastSeen.secsTo(before) - 2 * 60 * 60) < 60);
    const QJsonObject neverSeen = devices.at(1).toObject();
    // isNull() wants an explicit JSON null; a key that is left out reads as Undefined and fails
    // here.
    QVERIFY(neverSeen.value(QStringLiteral("label")).isNull());
    QVERIFY(neverSeen.value(QStringLiteral("lastSeen")).isNull());
    QVERIFY(!seen.value(QStringLiteral("id")).toString().isEmpty());
    QVERIFY(seen.value(QStringLiteral("id")) != neverSeen.value(QStringLiteral("id")));

    // An unknown device keeps the pending token usable; a right one spends it.
    QCOMPARE(send("POST", QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), QStringLiteral("d9")}},
                  pending)
                 .status,
             404);
    // Without the pending token even a right device is refused, and the refusal must not spend the
    // token, since the next call still needs it.
    QCOMPARE(send("POST", QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), deviceId}}).status, 401);
    const Answer freed =
        send("POST", QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), deviceId}}, pending);
    QCOMPARE(freed.status, 200);
    // Freeing the device completes the sign-in: the access token held back earlier arrives here
    // and opens the profile below.
    const QByteArray token = freed.body.value(QStringLiteral("accessToken")).toString().toLatin1();
    QVERIFY(!token.isEmpty());
    QCOMPARE(freed.body.value(QStringLiteral("user")).toObject().value(QStringLiteral("phone")).toString(), phone);
    QCOMPARE(send("GET", QStringLiteral("/profile"), {}, token).status, 200);
    // The same call a second time gives 401, not the 404 of an unknown device, because the token
    // itself no longer counts.
    QCOMPARE(send("POST", QStringLiteral("/auth/free-device"), {{QStringLiteral("deviceId"), deviceId}}, pending)
                 .status,
             401);
    // The pending token is no session of its own.
    QCOMPARE(send("GET", QStringLiteral("/profile"), {}, pending).status, 401);
}

void SamplePanelTest::rateLimitedNumberGetsTheServerText()
{
    const Answer limited =
        send("POST", QStringLiteral("/auth/request-code"), {{QStringLiteral("phone"), QStringLiteral("09120000003")}});
    QCOMPARE(limited.status, 429);
    // The text is compared whole. The escape is a zero-width non-joiner, which would be invisible
    // if typed directly.
    QCOMPARE(limited.body.value(QStringLiteral("error")).toString(),
             QStringLiteral("تعداد درخواست\u200cها زیاد است. چند دقیقه دیگر تلاش کنید."));

    // Its neighbours are not limited.
    const Answer other =
        send("POST", QStringLiteral("/auth/request-code"), {{QStringLiteral("phone"), QStringLiteral("09120000004")}});
    QCOMPARE(other.status, 200);
    // toInt() gives 0 for a missing field or a string, so this also shows that ttl is sent as a
    // number.
    QCOMPARE(other.body.value(QStringLiteral("ttl")).toInt(), 120);
}

// Each row is a first patch that must leave the profile incomplete, either by lacking a field or
// by filling one with something that does not count.
void SamplePanelTest::newAccountStaysIncompleteUntilAllFieldsArePatched_data()
{
    QTest::addColumn<QJsonObject>("firstPatch");

    const QJsonObject all{{QStringLiteral("firstName"), QStringLiteral("مریم")},
                          {QStringLiteral("lastName"), QStringLiteral("کریمی")},
                          {QStringLiteral("contactType"), QStringLiteral("bale")},
                          {QStringLiteral("contactId"), QStringLiteral("maryam_k")}};
    // Copies the full patch and changes one key, so a row differs from a valid profile in that
    // field alone. Undefined means the key is dropped.
    const auto with = [&all](const QString &key, const QJsonValue &value) {
        QJsonObject patch = all;
        if (value.isUndefined())
            patch.remove(key);
        else
            patch.insert(key, value);
        return patch;
    };
    QTest::newRow("nothing yet") << QJsonObject{};
    QTest::newRow("no messenger") << with(QStringLiteral("contactType"), QJsonValue::Undefined);
    // Two spaces are not an empty string, so this row needs the panel to treat blank text as
    // missing.
    QTest::newRow("blank last name") << with(QStringLiteral("lastName"), QStringLiteral("  "));
    // A null QString becomes an empty JSON string here, not a JSON null.
    QTest::newRow("empty contact id") << with(QStringLiteral("contactId"), QString());
    // The 7 stays a JSON number, so a value of the wrong type must not count as a name.
    QTest::newRow("number for a name") << with(QStringLiteral("firstName"), 7);
}

void SamplePanelTest::newAccountStaysIncompleteUntilAllFieldsArePatched()
{
    QFETCH(QJsonObject, firstPatch);
    const QString phone = QStringLiteral("09351112233");

    const Answer signedIn = send("POST", QStringLiteral("/auth/password-login"),
                                 {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), QStringLiteral("password")}});
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.body.value(QStringLiteral("needProfile")), QJsonValue(true));
    const QByteArray token = signedIn.body.value(QStringLiteral("accessToken")).toString().toLatin1();

    Answer profile = send("GET", QStringLiteral("/profile"), {}, token);
    QCOMPARE(profile.status, 200);
    QCOMPARE(profile.body.value(QStringLiteral("phone")).toString(), phone);
    QCOMPARE(profile.body.value(QStringLiteral("profileComplete")), QJsonValue(false));
    // The fallback "x" is returned for a missing or non-string field, so this passes only when the
    // panel sends the name as an empty string.
    QCOMPARE(profile.body.value(QStringLiteral("firstName")).toString(QStringLiteral("x")), QString());
    QCOMPARE(profile.body.value(QStringLiteral("lastName")).toString(QStringLiteral("x")), QString());

    // The status is left unchecked: the rows settle that the profile stays incomplete, not whether
    // the panel refuses the patch or stores part of it.
    if (!firstPatch.isEmpty())
        send("PATCH", QStringLiteral("/profile"), firstPatch, token);
    profile = send("GET", QStringLiteral("/profile"), {}, token);
    QCOMPARE(profile.body.value(QStringLiteral("profileComplete")), QJsonValue(false));
    // A new sign-in still asks for the profile.
    QCOMPARE(send("POST", QStringLiteral("/auth/verify-code"),
                  {{QStringLiteral("phone"), phone}, {QStringLiteral("code"), QStringLiteral("12345")}})
                 .body.value(QStringLiteral("needProfile")),
             QJsonValue(true));

    const QJsonObject all{{QStringLiteral("firstName"), QStringLiteral("مریم")},
                          {QStringLiteral("lastName"), QStringLiteral("کریمی")},
                          {QStringLiteral("contactType"), QStringLiteral("bale")},
                          {QStringLiteral("contactId"), QStringLiteral("maryam_k")}};
    // The full patch follows the partial one on the same token, so an earlier incomplete patch
    // must not block completion.
    QCOMPARE(send("PATCH", QStringLiteral("/profile"), all, token).status, 200);
    profile = send("GET", QStringLiteral("/profile"), {}, token);
    QCOMPARE(profile.body.value(QStringLiteral("profileComplete")), QJsonValue(true));
    // Walks the fields that were sent, so each has to come back unchanged while the profile may
    // hold others besides.
    for (auto it = all.begin(); it != all.end(); ++it)
        QCOMPARE(profile.body.value(it.key()), it.value());

    // Other new numbers are accounts of their own.
    const QByteArray otherToken = signIn(QStringLiteral("09351112244"));
    // A failed signIn() is caught here too: the request would go without a token, and an answer
    // lacking profileComplete is Undefined, which differs from false.
    QCOMPARE(send("GET", QStringLiteral("/profile"), {}, otherToken).body.value(QStringLiteral("profileComplete")),
             QJsonValue(false));
}

void SamplePanelTest::completeProfileNeedsNoCompletion()
{
    const Answer signedIn = send("POST", QStringLiteral("/auth/password-login"),
                                 {{QStringLiteral("phone"), QStringLiteral("09120000001")},
                                  {QStringLiteral("password"), QStringLiteral("password")}});
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.body.value(QStringLiteral("needProfile")), QJsonValue(false));
    const QByteArray token = signedIn.body.value(QStringLiteral("accessToken")).toString().toLatin1();

    const Answer profile = send("GET", QStringLiteral("/profile"), {}, token);
    QCOMPARE(profile.status, 200);
    const QJsonObject &fields = profile.body;
    QCOMPARE(fields.value(QStringLiteral("profileComplete")), QJsonValue(true));
    QVERIFY(!fields.value(QStringLiteral("firstName")).toString().isEmpty());
    QVERIFY(!fields.value(QStringLiteral("lastName")).toString().isEmpty());
    QCOMPARE(fields.value(QStringLiteral("phone")).toString(), QStringLiteral("09120000001"));
    QCOMPARE(fields.value(QStringLiteral("contactType")).toString(), QStringLiteral("telegram"));
    QCOMPARE(fields.value(QStringLiteral("contactId")).toString(), QStringLiteral("@sara"));
    QVERIFY(QDateTime::fromString(fields.value(QStringLiteral("createdAt")).toString(), Qt::ISODate).isValid());
    const QJsonObject stats = fields.value(QStringLiteral("stats")).toObject();
    QVERIFY(stats.value(QStringLiteral("purchaseCount")).toInt() > 0);
    // toInteger() reads 64 bits; toInt() would fall back to 0 for a sum above 2147483647.
    QVERIFY(stats.value(QStringLiteral("totalSpent")).toInteger() > 0);
}

// A core application is enough for sockets and the event loop, so this test needs no display.
QTEST_GUILESS_MAIN(SamplePanelTest)
#include "tst_sample_panel.moc"
