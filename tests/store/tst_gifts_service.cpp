// The gift records as the panel sends them, and the requests of the gift
// service against a real test panel: what each one sends, byte for byte, and
// how its answer is read.

#include "client/core/api_error.h"
#include "client/store/gift.h"
#include "client/store/gifts_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QJsonDocument>
#include <QStringList>
#include <QTest>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

namespace {

const QString kNone = QStringLiteral("<none>");

// Turns a row's JSON into the object the readers take. Parse errors are not reported: malformed
// text or a top-level array gives an empty object, so a typo in a row shows up as default values
// instead of a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Quotes a present text so that an empty one prints as two quote marks and stays distinct from an
// absent one. The rows about blank messages and blank addresses depend on this.
QString optional(const std::optional<QString> &text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : kNone;
}

// ISODate prints a UTC time with a trailing Z and a local time with no suffix. The expected
// strings carry no Z, so they also check that the reader has converted the time to local.
QString date(const std::optional<QDateTime> &value)
{
    return value ? value->toString(Qt::ISODate) : kNone;
}

// id:productName:type:icon:price:days:preorder
QString describe(const GiftPlan &plan)
{
    // The four texts go in with one call, which fills %1 to %4 in a single pass. The later calls
    // fill the lowest marker left, so a row text containing something like %5 would be replaced by
    // mistake.
    return QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
        .arg(plan.id, plan.productName, plan.type, optional(plan.icon))
        .arg(plan.price)
        .arg(plan.durationDays)
        .arg(plan.preorder ? "pre" : "-");
}

// id:productName:type:icon:days:amount:phone:fromName:message:status:closeReason:sentAt:claimBy:claimedAt:extend
QString describe(const Gift &gift)
{
    // The record is built from two templates because the second can then restart its markers at
    // %1. The first half is completely filled before the halves are joined, so its texts are not
    // scanned again by the second half's arg call.
    return QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8:%9")
        .arg(gift.id, gift.productName, gift.type, optional(gift.icon))
        .arg(gift.durationDays)
        .arg(gift.amount)
        .arg(gift.phone, gift.fromName, optional(gift.message))
        + QStringLiteral(":%1:%2:%3:%4:%5:%6")
              .arg(gift.status, optional(gift.closeReason), date(gift.sentAt), date(gift.claimBy),
                   date(gift.claimedAt), gift.canExtend ? QStringLiteral("extend") : QStringLiteral("-"));
}

// Both record overloads of describe have to stay above this template. Its unqualified call finds
// overloads declared before it, while lookup through the argument type searches just the record's
// own namespace. An empty list gives an empty string.
template <typename Record>
QString describeAll(const QList<Record> &records)
{
    QStringList out;
    for (const Record &record : records)
        out << describe(record);
    return out.join(QLatin1Char(','));
}

// wallet|myName|plans|received|sent
QString describe(const GiftsOverview &overview)
{
    // An empty overview comes out as 0||||: the wallet's zero, then four empty parts behind their
    // bars. The number goes in first, and the four texts follow in one pass, so markers inside
    // them are left alone.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(overview.wallet)
        .arg(overview.myName, describeAll(overview.plans), describeAll(overview.received),
             describeAll(overview.sent));
}

} // namespace

class TestGiftsService : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its data by the _data suffix and runs the slot once per row.
    // Renaming one of a pair without the other leaves QFETCH with no data to read.
    void readOverview_data();
    void readOverview();
    void readGift_data();
    void readGift();
    void readFails_data();
    void readFails();
    void readPurchase_data();
    void readPurchase();
    void readClaimState_data();
    void readClaimState();

    // From here on the tests talk to a panel. Each builds its own ClientFixture, so an answer
    // scripted in one test does not carry over into the next.
    void fetchGiftsReadsTheOverview();
    void buyGiftSendsEveryField_data();
    void buyGiftSendsEveryField();
    void cancelGiftIgnoresTheAnswer();
    void claimGiftSendsTheMode_data();
    void claimGiftSendsTheMode();
    void refusalsPassAsApiError();
};

void TestGiftsService::readOverview_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray("{}") << "0||||";
    QTest::newRow("nulls") << QByteArray(R"({"wallet":null,"myName":null,"plans":null,"received":null,"sent":null})")
                           << "0||||";
    // The value exceeds 4294967295, so a 32-bit wallet would lose it, and the fraction is dropped
    // instead of rounded up to 10000000000.
    QTest::newRow("wallet truncated, past 32 bits") << QByteArray(R"({"wallet":9999999999.9,"myName":"سارا"})")
                                                    << "9999999999|سارا|||";
    QTest::newRow("name in its text form") << QByteArray(R"({"myName":12})") << "0|12|||";
    // Between the second and third bar stands one plan: empty id, product name and type, no icon,
    // zero price, zero days and a dash for no preorder.
    QTest::newRow("plan defaults") << QByteArray(R"({"plans":[{}]})") << "0||:::<none>:0:0:-||";
    // Six entries go in and two plans come out: 7, "x", null and [] are skipped without an error.
    // p2 stays ahead of p1, so nothing sorts by id. Truncation is toward zero: 12.9 becomes 12 and
    // -3.5 becomes -3, where rounding down would give -4.
    QTest::newRow("plans in server order, non-objects skipped")
        << QByteArray(R"({"plans":[7,{"id":"p2","productName":"Claude Pro","type":"claude","price":950000,"durationDays":30},"x",null,[],{"id":"p1","price":12.9,"durationDays":-3.5,"preorder":true}]})")
        << "0||p2:Claude Pro:claude:<none>:950000:30:-,p1:::<none>:12:-3:pre||";
    // Required texts are lenient about type: a number, a bool and even an object are written out
    // as text, the object as compact JSON.
    QTest::newRow("plan texts in their text form") << QByteArray(R"({"plans":[{"id":5,"productName":true,"type":{"a":1}}]})")
                                                    << R"(0||5:true:{"a":1}:<none>:0:0:-||)";
    // A wrongly typed flag reads as false and raises no error, unlike a wrongly typed price or day
    // count.
    QTest::newRow("preorder true only for JSON true")
        << QByteArray(R"({"plans":[{"id":"a","preorder":"true"},{"id":"b","preorder":1},{"id":"c","preorder":{}}]})")
        << "0||a:::<none>:0:0:-,b:::<none>:0:0:-,c:::<none>:0:0:-||";
    QTest::newRow("plan icon") << QByteArray(R"({"plans":[{"icon":"<svg></svg>"}]})") << "0||:::\"<svg></svg>\":0:0:-||";
    // Each list is filtered by itself: r1 survives between a text and a number, s1 before a bool.
    // A gift holding just an id shows the default of all its other fields.
    QTest::newRow("received and sent skip non-objects")
        << QByteArray(R"({"received":["g",{"id":"r1"},3],"sent":[{"id":"s1"},false]})")
        << "0|||r1:::<none>:0:0:::<none>::<none>:<none>:<none>:<none>:-|s1:::<none>:0:0:::<none>::<none>:<none>:<none>:<none>:-";
}

void TestGiftsService::readOverview()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    QCOMPARE(describe(readGiftsOverview(object(json))), expected);
}

void TestGiftsService::readGift_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // Shared by the rows whose input must leave a gift exactly as an empty object would.
    const QString defaults = QStringLiteral(":::<none>:0:0:::<none>::<none>:<none>:<none>:<none>:-");
    QTest::newRow("defaults") << QByteArray("{}") << defaults;
    // The message loses its outer spaces. The times move from UTC to local, and the expected
    // values hold where local time is UTC+03:30: 10:00 becomes 13:30, and 20:30 on 2 May becomes
    // midnight on 3 May.
    QTest::newRow("everything")
        << QByteArray(R"({"id":"g1","productName":"ChatGPT Plus","type":"gpt","icon":"<svg/>","durationDays":30,"amount":890000,"phone":"09121234567","fromName":"مریم","message":"  تولدت مبارک  ","status":"sent","closeReason":"expired","sentAt":"2026-05-01T10:00:00Z","claimBy":"2026-05-08T10:00:00Z","claimedAt":"2026-05-02T20:30:00Z","canExtend":true})")
        << "g1:ChatGPT Plus:gpt:\"<svg/>\":30:890000:09121234567:مریم:\"تولدت مبارک\":sent:\"expired\":"
           "2026-05-01T13:30:00:2026-05-08T13:30:00:2026-05-03T00:00:00:extend";
    // Trimming leaves nothing, yet the message still counts as present: two quote marks are
    // expected, not the absent marker.
    QTest::newRow("blank message is kept, empty")
        << QByteArray(R"({"message":" \n "})") << ":::<none>:0:0:::\"\"::<none>:<none>:<none>:<none>:-";
    // A phone sent as a number must keep all ten digits, with no exponent form.
    QTest::newRow("texts in their text form")
        << QByteArray(R"({"id":17,"phone":9121234567,"fromName":false,"status":2})")
        << "17:::<none>:0:0:9121234567:false:<none>:2:<none>:<none>:<none>:<none>:-";
    QTest::newRow("numbers truncated") << QByteArray(R"({"durationDays":29.99,"amount":-1500.5})")
                                       << ":::<none>:29:-1500:::<none>::<none>:<none>:<none>:<none>:-";
    // Dates are lenient where optional texts are strict: the number 5 as claimBy gives no date,
    // while the number 5 as a message is a format error.
    QTest::newRow("dates that do not parse are none")
        << QByteArray(R"({"sentAt":"دیروز","claimBy":5,"claimedAt":{"at":1}})") << defaults;
    // The clock time comes out unchanged, so this row holds in any time zone.
    QTest::newRow("a date without a zone is local")
        << QByteArray(R"({"sentAt":"2026-05-01T10:00:00"})")
        << ":::<none>:0:0:::<none>::<none>:2026-05-01T10:00:00:<none>:<none>:-";
    QTest::newRow("canExtend true only for JSON true") << QByteArray(R"({"canExtend":"true"})") << defaults;
}

void TestGiftsService::readGift()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    // The slot of the same name hides the reader inside this class, so the call needs its
    // namespace.
    QCOMPARE(describe(tarovel::readGift(object(json))), expected);
}

void TestGiftsService::readFails_data()
{
    // Each row holds a single value of the wrong JSON type. The faulty plans and gifts sit inside
    // lists, which shows that one bad field in one record fails the whole overview, although an
    // entry that is no object at all is merely skipped.
    QTest::addColumn<QByteArray>("json");

    // Numbers in quotes are not parsed, even when the text is a plain integer.
    QTest::newRow("wallet as text") << QByteArray(R"({"wallet":"100"})");
    QTest::newRow("plans an object") << QByteArray(R"({"plans":{"id":"p"}})");
    QTest::newRow("received a text") << QByteArray(R"({"received":"none"})");
    QTest::newRow("sent a number") << QByteArray(R"({"sent":0})");
    QTest::newRow("plan price as text") << QByteArray(R"({"plans":[{"price":"950000"}]})");
    QTest::newRow("plan days as text") << QByteArray(R"({"plans":[{"durationDays":"30"}]})");
    // Optional texts such as icon, message and closeReason must be a string when given. They do
    // not get the text form that id or productName get.
    QTest::newRow("plan icon a number") << QByteArray(R"({"plans":[{"icon":5}]})");
    QTest::newRow("gift amount as text") << QByteArray(R"({"sent":[{"amount":"1"}]})");
    QTest::newRow("gift days a bool") << QByteArray(R"({"received":[{"durationDays":true}]})");
    QTest::newRow("gift message a number") << QByteArray(R"({"received":[{"message":5}]})");
    QTest::newRow("gift close reason a bool") << QByteArray(R"({"sent":[{"closeReason":true}]})");
    QTest::newRow("gift icon an object") << QByteArray(R"({"sent":[{"icon":{}}]})");
}

void TestGiftsService::readFails()
{
    QFETCH(QByteArray, json);

    // Another exception type fails the row just as a normal return does.
    QVERIFY_THROWS_EXCEPTION(FormatError, readGiftsOverview(object(json)));
}

void TestGiftsService::readPurchase_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("giftId");
    // Compared with the output of optional(), so an expected address carries its own quotes and a
    // missing one is kNone.
    QTest::addColumn<QString>("paymentUrl");

    QTest::newRow("gateway") << QByteArray(R"({"giftId":"g1","paymentUrl":"https://pay.example/g1"})") << "g1"
                             << "\"https://pay.example/g1\"";
    QTest::newRow("wallet") << QByteArray(R"({"giftId":"g2"})") << "g2" << kNone;
    QTest::newRow("null address") << QByteArray(R"({"giftId":"g2","paymentUrl":null})") << "g2" << kNone;
    // The address is not trimmed, unlike a gift's message, so a single space survives.
    QTest::newRow("blank address kept as sent") << QByteArray(R"({"giftId":"g3","paymentUrl":" "})") << "g3" << "\" \"";
    // A missing id is no error here; the purchase simply carries an empty one.
    QTest::newRow("no id") << QByteArray(R"({})") << "" << kNone;
    QTest::newRow("id in its text form") << QByteArray(R"({"giftId":42})") << "42" << kNone;
}

void TestGiftsService::readPurchase()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, giftId);
    QFETCH(QString, paymentUrl);

    const GiftPurchase purchase = readGiftPurchase(object(json));
    QCOMPARE(purchase.giftId, giftId);
    QCOMPARE(optional(purchase.paymentUrl), paymentUrl);
}

void TestGiftsService::readClaimState_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("state");

    // A missing or null state falls back to active, while any other value is passed on in its text
    // form without a check against known states.
    QTest::newRow("missing") << QByteArray("{}") << "active";
    QTest::newRow("null") << QByteArray(R"({"state":null})") << "active";
    QTest::newRow("extended") << QByteArray(R"({"state":"extended"})") << "extended";
    QTest::newRow("text form") << QByteArray(R"({"state":3})") << "3";
}

void TestGiftsService::readClaimState()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, state);

    QCOMPARE(tarovel::readClaimState(object(json)), state);
}

void TestGiftsService::fetchGiftsReadsTheOverview()
{
    // The fixture is declared before the service, so it is destroyed after it and its api outlives
    // the service that was given it.
    ClientFixture client;
    client.server.on("GET", "/gifts", ScriptedAnswer::json(200, R"({"wallet":250000,"plans":[{"id":"p1"}]})"));
    GiftsService service(*client.api);

    const GiftsOverview overview = testsupport::await(service.fetchGifts());
    QCOMPARE(overview.wallet, 250000);
    QCOMPARE(overview.plans.size(), 1);
    QCOMPARE(client.server.lastRequest().method, QByteArray("GET"));
    // Just the end of the target is checked; whatever path stands before it is left open.
    QVERIFY(client.server.lastRequest().target.endsWith("/gifts"));

    // All three come with status 200, so the error has to arise from reading the body. An array or
    // a bare text must be rejected as such, not treated as an empty object. Scripting the same
    // method and path again replaces the earlier answer.
    for (const QByteArray &wrong : {QByteArray("[]"), QByteArray(R"("gifts")"), QByteArray(R"({"wallet":"0"})")}) {
        client.server.on("GET", "/gifts", ScriptedAnswer::json(200, wrong));
        QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchGifts()));
    }
}

// Every key in its order, the texts as given (Persian digits and inner
// spaces too) and the price as a JSON integer.
void TestGiftsService::buyGiftSendsEveryField_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<QByteArray>("body");

    // The body is compared as bytes, so key order counts. A QJsonObject writes its keys sorted,
    // which would put fromName ahead of phone and planId and fail here.
    QTest::newRow("wallet") << QStringLiteral("09121234567") << GiftsService::walletMethod << qint64(890000)
                            << QByteArray(R"({"action":"buy","planId":"p-gpt","phone":"09121234567","fromName":"سارا","message":"تولدت مبارک","method":"wallet","price":890000})");
    // The phone's digits are not turned into ASCII and its spaces stay. The price must appear as
    // 9999999999, without an exponent or a fraction.
    QTest::newRow("gateway, Persian digits, past 32 bits")
        << QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷") << GiftsService::gatewayMethod << qint64(9999999999)
        << QStringLiteral(R"({"action":"buy","planId":"p-gpt","phone":"۰۹۱۲ ۱۲۳ ۴۵۶۷","fromName":"سارا","message":"تولدت مبارک","method":"gateway","price":9999999999})")
               .toUtf8();
}

void TestGiftsService::buyGiftSendsEveryField()
{
    QFETCH(QString, phone);
    QFETCH(QString, method);
    QFETCH(qint64, price);
    QFETCH(QByteArray, body);
    ClientFixture client;
    // Both rows get this answer, so the address is read for the wallet method too: the result
    // follows the answer, not the method that was sent.
    client.server.on("POST", "/gifts", ScriptedAnswer::json(200, R"({"giftId":"g9","paymentUrl":"https://pay.example/g9"})"));
    GiftsService service(*client.api);

    const GiftPurchase purchase = testsupport::await(service.buyGift(
        QStringLiteral("p-gpt"), phone, QStringLiteral("سارا"), QStringLiteral("تولدت مبارک"), method, price));
    QCOMPARE(purchase.giftId, QStringLiteral("g9"));
    QCOMPARE(purchase.paymentUrl, std::optional(QStringLiteral("https://pay.example/g9")));
    QCOMPARE(client.server.lastRequest().method, QByteArray("POST"));
    QVERIFY(client.server.lastRequest().target.endsWith("/gifts"));
    QCOMPARE(client.server.lastRequest().body, body);

    // The second body is an object, but its address is a number. The missing giftId is not what
    // fails it, since that alone reads as an empty id.
    for (const QByteArray &wrong : {QByteArray("[]"), QByteArray(R"({"paymentUrl":5})")}) {
        client.server.on("POST", "/gifts", ScriptedAnswer::json(200, wrong));
        QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.buyGift(QStringLiteral("p"), phone, {}, {},
                                                                                 method, price)));
    }
}

void TestGiftsService::cancelGiftIgnoresTheAnswer()
{
    ClientFixture client;
    GiftsService service(*client.api);
    // An object, an array, a bare text and an empty body must all pass. An exception from await
    // would leave the slot and fail the test, so no explicit check for success is needed.
    for (const QByteArray &answer : {QByteArray("{}"), QByteArray("[]"), QByteArray(R"("ok")"), QByteArray()}) {
        client.server.on("POST", "/gifts", ScriptedAnswer::json(200, answer));
        testsupport::await(service.cancelGift(QStringLiteral("g-17")));
        QCOMPARE(client.server.lastRequest().body, QByteArray(R"({"action":"cancel","giftId":"g-17"})"));
    }
}

void TestGiftsService::claimGiftSendsTheMode_data()
{
    QTest::addColumn<bool>("extend");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("new") << false << QByteArray(R"({"action":"claim","giftId":"g-5","mode":"new"})");
    QTest::newRow("extend") << true << QByteArray(R"({"action":"claim","giftId":"g-5","mode":"extend"})");
}

void TestGiftsService::claimGiftSendsTheMode()
{
    QFETCH(bool, extend);
    QFETCH(QByteArray, body);
    ClientFixture client;
    // A state other than the default shows that the answer's text is returned as it came.
    client.server.on("POST", "/gifts", ScriptedAnswer::json(200, R"({"state":"queued"})"));
    GiftsService service(*client.api);

    QCOMPARE(testsupport::await(service.claimGift(QStringLiteral("g-5"), extend)), QStringLiteral("queued"));
    QCOMPARE(client.server.lastRequest().body, body);

    client.server.on("POST", "/gifts", ScriptedAnswer::json(200, "{}"));
    QCOMPARE(testsupport::await(service.claimGift(QStringLiteral("g-5"), extend)), QStringLiteral("active"));

    // The array contains the very word used as the default, yet it must throw: the fallback
    // applies to an object without a state, not to an answer of the wrong shape.
    client.server.on("POST", "/gifts", ScriptedAnswer::json(200, R"(["active"])"));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.claimGift(QStringLiteral("g-5"), extend)));
}

void TestGiftsService::refusalsPassAsApiError()
{
    ClientFixture client;
    client.server.on("POST", "/gifts", ScriptedAnswer::error(409, QStringLiteral("این هدیه قبلاً فعال شده است.")));
    // The connection ends without an HTTP answer, so this error has no status to report, in
    // contrast to the 409 above.
    client.server.on("GET", "/gifts", ScriptedAnswer::dropped());
    GiftsService service(*client.api);

    // A try block is used because the message and status are inspected as well as the type. QFAIL
    // catches the case where the call returns normally.
    try {
        testsupport::await(service.claimGift(QStringLiteral("g1"), false));
        QFAIL("no error");
    } catch (const ApiError &e) {
        // The panel's own text has to arrive unchanged, Persian letters included.
        QCOMPARE(e.message(), QStringLiteral("این هدیه قبلاً فعال شده است."));
        QCOMPARE(e.statusCode(), std::optional<int>(409));
    }
    try {
        testsupport::await(service.fetchGifts());
        QFAIL("no error");
    } catch (const ApiError &e) {
        // An empty status is how a caller can tell a lost connection from a refusal by the panel.
        QVERIFY(!e.statusCode());
    }
}

// Runs the slots under a QCoreApplication, which gives the requests an event loop without needing
// a display. The moc include below it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestGiftsService)
#include "tst_gifts_service.moc"
