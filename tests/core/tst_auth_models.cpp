/*
 * Feeds small JSON answers to the auth readers and checks what they return and which shapes they
 * refuse with FormatError. A row's literal goes through parse or objectOf into a reader, and the
 * test compares the result or expects the throw. A login answer has two outcomes, a session or a
 * demand for a device slot, and the tests tell them apart by the variant's active type. A wrong
 * JSON type is refused in some fields and tolerated in others, so the rows pin that choice field
 * by field. Where createdAt matters, a fixed clock makes its fallback predictable.
 */
#include "client/core/api_error.h"
#include "client/core/auth_api.h"
#include "client/core/login_result.h"
#include "client/core/user_profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tarovel;

namespace {

// Keeps a top-level array as an array, so "[90]" reaches the reader as a non-object. Text that
// does not parse ends up as an empty array, because a null document is not an object.
QJsonValue parse(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// Malformed JSON or a top-level array silently becomes an empty object here. A typo in a row's
// literal would then be tested as "{}", so check the literal first when a row behaves like the
// absent case.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The time returned by the clock lambdas below. It differs from the dates written in the JSON
// rows, so a createdAt equal to it can only have come from the clock.
const QDateTime kInjectedNow(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);

} // namespace

// Qt Test pairs a slot with its data by name: foo_data fills the table and foo then runs once per
// row. Renaming one without the other cuts that link.
class TestAuthModels : public QObject
{
    Q_OBJECT

private slots:
    void requestCodeTtl_data();
    void requestCodeTtl();

    void successReadsToken();
    void loginAnswerShape_data();
    void loginAnswerShape();
    void deviceSlotDefaults();
    void deviceSlotDevices();
    void activeDeviceLastSeen_data();
    void activeDeviceLastSeen();

    void profileReads();
    void profileCreatedAt_data();
    void profileCreatedAt();
    void profileRejects_data();
    void profileRejects();
    void displayName_data();
    void displayName();
};

void TestAuthModels::requestCodeTtl_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("expected");   // -1: FormatError

    // Absent and null both give the default of 120, while a present value of the wrong type is an
    // error and does not fall back.
    QTest::newRow("absent") << QByteArray("{}") << 120;
    QTest::newRow("null") << QByteArray(R"({"ttl":null})") << 120;
    QTest::newRow("given") << QByteArray(R"({"ttl":90})") << 90;
    QTest::newRow("fraction cut") << QByteArray(R"({"ttl":90.7})") << 90;
    QTest::newRow("text") << QByteArray(R"({"ttl":"90"})") << -1;
    QTest::newRow("answer not an object") << QByteArray("[90]") << -1;
}

void TestAuthModels::requestCodeTtl()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, expected);

    // A negative number can mark the error rows because no row expects a negative time to live.
    if (expected < 0)
        QVERIFY_THROWS_EXCEPTION(FormatError, readRequestCodeTtl(parse(answer)));
    else
        QCOMPARE(readRequestCodeTtl(parse(answer)), expected);
}

void TestAuthModels::successReadsToken()
{
    // An explicit false for needDeviceSlot leads to the session outcome, and needProfile being
    // true does not change that.
    const LoginResult result = readLoginResult(objectOf(
        R"({"accessToken":"tok-1","needDeviceSlot":false,"needProfile":true,
            "user":{"id":7,"username":"ali","phone":"0912","role":"user"}})"));
    // The type is checked before std::get, which would throw std::bad_variant_access on the other
    // alternative instead of giving a readable failure.
    QVERIFY(std::holds_alternative<LoginSuccess>(result));
    QCOMPARE(std::get<LoginSuccess>(result).session.accessToken, QStringLiteral("tok-1"));

    // The user's id may come under another name and of any type.
    const LoginSession session = readLoginSession(objectOf(R"({"accessToken":"t","user":{"userId":"u-9"}})"));
    // This user has no username, phone or role, so those may be absent. The table in
    // loginAnswerShape_data shows that they may not have the wrong type.
    QCOMPARE(session.accessToken, QStringLiteral("t"));
}

void TestAuthModels::loginAnswerShape_data()
{
    QTest::addColumn<QByteArray>("answer");

    // Only a JSON true selects the slot outcome. The text "true" does not, so the answer is read
    // as a success, and that fails because accessToken is missing.
    QTest::newRow("slot flag as text is a success without token")
        << QByteArray(R"({"needDeviceSlot":"true","pendingToken":"p","devices":[]})");
    // From here on a row breaks one thing and keeps the rest acceptable. Here the user is a valid
    // object, so the missing token is what causes the error.
    QTest::newRow("no token") << QByteArray(R"({"user":{}})");
    QTest::newRow("token not text") << QByteArray(R"({"accessToken":5,"user":{}})");
    QTest::newRow("no user") << QByteArray(R"({"accessToken":"t"})");
    QTest::newRow("user not an object") << QByteArray(R"({"accessToken":"t","user":"ali"})");
    QTest::newRow("username not text") << QByteArray(R"({"accessToken":"t","user":{"username":1}})");
    QTest::newRow("phone not text") << QByteArray(R"({"accessToken":"t","user":{"phone":912}})");
    QTest::newRow("role not text") << QByteArray(R"({"accessToken":"t","user":{"role":["a"]}})");
    // The absent pendingToken is not the cause of this error, since deviceSlotDefaults accepts an
    // answer without one. The object in place of the list is.
    QTest::newRow("devices not a list") << QByteArray(R"({"needDeviceSlot":true,"devices":{}})");
    QTest::newRow("device not an object") << QByteArray(R"({"needDeviceSlot":true,"devices":["d1"]})");
}

void TestAuthModels::loginAnswerShape()
{
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(FormatError, readLoginResult(objectOf(answer)));
}

void TestAuthModels::deviceSlotDefaults()
{
    // The flag alone is enough: a missing token reads as empty text and a missing list as no
    // devices.
    const LoginResult result = readLoginResult(objectOf(R"({"needDeviceSlot":true})"));
    QVERIFY(std::holds_alternative<DeviceSlotRequired>(result));
    const auto &slot = std::get<DeviceSlotRequired>(result);
    QCOMPARE(slot.pendingToken, QString());
    QVERIFY(slot.devices.isEmpty());

    // A slot answer needs no token or user.
    const auto nullDevices = readLoginResult(objectOf(R"({"needDeviceSlot":true,"pendingToken":12,"devices":null})"));
    // pendingToken is read leniently, so the number 12 becomes "12", whereas a numeric accessToken
    // is refused in loginAnswerShape_data. A null device list is accepted like an absent one.
    QCOMPARE(std::get<DeviceSlotRequired>(nullDevices).pendingToken, QStringLiteral("12"));
}

void TestAuthModels::deviceSlotDevices()
{
    // The three devices go from complete to empty: one with all fields, one with a numeric id and
    // a null label, and one with nothing.
    const LoginResult result = readLoginResult(objectOf(
        R"({"needDeviceSlot":true,"pendingToken":"pend","devices":[
              {"id":"d1","label":"لپ‌تاپ","lastSeen":"2024-03-01T10:00:00Z"},
              {"id":42,"label":null},
              {}]})"));
    // This is a reference into result, so result has to stay a named variable for as long as slot
    // is used.
    const auto &slot = std::get<DeviceSlotRequired>(result);
    QCOMPARE(slot.pendingToken, QStringLiteral("pend"));
    // QCOMPARE leaves the function on a mismatch, so a shorter list never reaches the indexing
    // below.
    QCOMPARE(slot.devices.size(), 3);
    QCOMPARE(slot.devices[0].id, QStringLiteral("d1"));
    QCOMPARE(slot.devices[0].label, QStringLiteral("لپ‌تاپ"));
    QCOMPARE(slot.devices[1].id, QStringLiteral("42"));
    // A null label is replaced by a fixed display text, as is the missing one of the third device.
    // A missing id gets no such substitute and stays empty.
    QCOMPARE(slot.devices[1].label, QStringLiteral("دستگاه ناشناس"));
    QCOMPARE(slot.devices[2].id, QString());
    QCOMPARE(slot.devices[2].label, QStringLiteral("دستگاه ناشناس"));
    QVERIFY(!slot.devices[2].lastSeen);
}

void TestAuthModels::activeDeviceLastSeen_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QDateTime>("expected");   // invalid: absent

    // Both rows using this name the same instant: 12:00 at +02:00 is 10:00 UTC.
    const QDateTime tenUtc(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    QTest::newRow("utc shown as local") << QByteArray(R"({"lastSeen":"2024-03-01T10:00:00Z"})") << tenUtc;
    QTest::newRow("offset") << QByteArray(R"({"lastSeen":"2024-03-01T12:00:00.000+02:00"})") << tenUtc;
    QTest::newRow("bare date is local midnight")
        << QByteArray(R"({"lastSeen":"2024-03-01"})") << QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime);
    QTest::newRow("unparsable") << QByteArray(R"({"lastSeen":"yesterday"})") << QDateTime();
    // A number is dropped as if absent, unlike the profile's createdAt, where a number raises
    // FormatError. One bad date therefore does not make the device list unreadable.
    QTest::newRow("number") << QByteArray(R"({"lastSeen":1709287200})") << QDateTime();
    QTest::newRow("null") << QByteArray(R"({"lastSeen":null})") << QDateTime();
}

void TestAuthModels::activeDeviceLastSeen()
{
    QFETCH(QByteArray, device);
    QFETCH(QDateTime, expected);

    const ActiveDevice read = readActiveDevice(objectOf(device));
    QCOMPARE(read.lastSeen.has_value(), expected.isValid());
    if (read.lastSeen) {
        // QDateTime equality compares instants and ignores how they are expressed, so the
        // conversion to local time needs the separate timeSpec check.
        QCOMPARE(*read.lastSeen, expected);
        QCOMPARE(read.lastSeen->timeSpec(), Qt::LocalTime);
    }
}

void TestAuthModels::profileReads()
{
    // The stats hold fractions and a negative amount to show truncation toward zero: 3.9 gives 3
    // and -1500.5 gives -1500, where rounding down would give -1501.
    const UserProfile profile = readUserProfile(objectOf(
        R"({"firstName":"سارا","lastName":null,"phone":"09120000000","contactType":"telegram","contactId":"@sara",
            "createdAt":"2024-01-02T03:04:05+03:30","profileComplete":true,
            "stats":{"purchaseCount":3.9,"totalSpent":-1500.5}})"),
        [] { return kInjectedNow; });
    QCOMPARE(profile.firstName, std::optional<QString>(QStringLiteral("سارا")));
    QVERIFY(!profile.lastName);
    QCOMPARE(profile.phone, std::optional<QString>(QStringLiteral("09120000000")));
    QCOMPARE(profile.contactType, std::optional<QString>(QStringLiteral("telegram")));
    QCOMPARE(profile.contactId, std::optional<QString>(QStringLiteral("@sara")));
    QVERIFY(profile.profileComplete);
    QCOMPARE(profile.purchaseCount, 3);
    QCOMPARE(profile.totalSpent, -1500);
    // Kept in the zone it was written in.
    QCOMPARE(profile.createdAt.offsetFromUtc(), 12600);
    // Unlike lastSeen, createdAt is not converted to local time. Its 12600 seconds are the written
    // +03:30, and 03:04:05 minus 3 h 30 min is 23:34:05 UTC on the day before.
    QCOMPARE(profile.createdAt.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(profile.createdAt, QDateTime(QDate(2024, 1, 1), QTime(23, 34, 5), Qt::UTC));

    // An empty object is a valid profile: the missing stats object counts as zeros, not as an
    // error.
    const UserProfile bare = readUserProfile(QJsonObject{}, [] { return kInjectedNow; });
    QVERIFY(!bare.profileComplete);
    QCOMPARE(bare.purchaseCount, 0);
    QCOMPARE(bare.totalSpent, 0);
}

void TestAuthModels::profileCreatedAt_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("absent") << QByteArray("{}") << kInjectedNow;
    QTest::newRow("null") << QByteArray(R"({"createdAt":null})") << kInjectedNow;
    QTest::newRow("empty") << QByteArray(R"({"createdAt":""})") << kInjectedNow;
    // Text that is not a date falls back to the clock, while a date without a time is accepted and
    // read as local midnight.
    QTest::newRow("unparsable") << QByteArray(R"({"createdAt":"not a date"})") << kInjectedNow;
    QTest::newRow("bare date")
        << QByteArray(R"({"createdAt":"2024-01-02"})") << QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::LocalTime);
}

void TestAuthModels::profileCreatedAt()
{
    QFETCH(QByteArray, answer);
    QFETCH(QDateTime, expected);
    QCOMPARE(readUserProfile(objectOf(answer), [] { return kInjectedNow; }).createdAt, expected);
}

void TestAuthModels::profileRejects_data()
{
    QTest::addColumn<QByteArray>("answer");

    // Each row holds a single field. The empty object is accepted in profileReads, so the error
    // can only come from that field's type.
    QTest::newRow("first name a number") << QByteArray(R"({"firstName":5})");
    QTest::newRow("contact id a number") << QByteArray(R"({"contactId":12345})");
    // The type is checked before the content: a number is refused even though unparsable text
    // would fall back to the clock.
    QTest::newRow("created at a number") << QByteArray(R"({"createdAt":1700000000})");
    QTest::newRow("profile complete as text") << QByteArray(R"({"profileComplete":"true"})");
    QTest::newRow("stats not an object") << QByteArray(R"({"stats":[1,2]})");
    QTest::newRow("purchase count as text") << QByteArray(R"({"stats":{"purchaseCount":"3"}})");
}

void TestAuthModels::profileRejects()
{
    QFETCH(QByteArray, answer);
    QVERIFY_THROWS_EXCEPTION(FormatError, readUserProfile(objectOf(answer), [] { return kInjectedNow; }));
}

void TestAuthModels::displayName_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both") << QByteArray(R"({"firstName":"سارا","lastName":"احمدی"})") << "سارا احمدی";
    QTest::newRow("empty last name") << QByteArray(R"({"firstName":"سارا","lastName":""})") << "سارا";
    QTest::newRow("last name only") << QByteArray(R"({"firstName":null,"lastName":"احمدی"})") << "احمدی";
    QTest::newRow("neither") << QByteArray("{}") << "";
    // The names are joined by one space and keep their own, so " a " and "b" give two spaces in
    // the middle.
    QTest::newRow("names not trimmed") << QByteArray(R"({"firstName":" a ","lastName":"b"})") << " a  b";
}

void TestAuthModels::displayName()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    // No clock is passed, so the reader's default one applies. The compared text holds only names,
    // so the current time cannot affect it.
    QCOMPARE(readUserProfile(objectOf(answer)).displayName(), expected);
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAuthModels)
#include "tst_auth_models.moc"
