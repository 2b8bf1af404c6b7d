/*
 * Checks how the panel's wallet answers become values or errors, and which requests the wallet
 * service sends. The reading tests turn JSON text into an object, pass it to readWallet and
 * compare the one-line text from describe(), so a row states a whole wallet at once. The service
 * tests script an answer on the fixture's server before making the call, await the task, then look
 * at the result and often at the last recorded request. Two failures are kept apart: FormatError
 * for an answer of the wrong shape, ApiError for a refusal, a lost connection or an absent payment
 * address.
 */
#include "client/core/api_error.h"
#include "client/store/wallet_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"

#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <limits>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::ScriptedAnswer;

namespace {

// Marks an absent optional, so that it reads differently from an empty text or a zero.
const QString kNone = QStringLiteral("<none>");

QJsonObject object(const QByteArray &json)
{
    // Text that does not parse, or is not an object, gives an empty object here, so a mistyped row
    // reads as an empty wallet instead of stopping the test.
    return QJsonDocument::fromJson(json).object();
}

template <typename T>
QString optionalNumber(const std::optional<T> &value)
{
    // A double would print with six significant digits, 50000000 as 5e+07, so the expected
    // "50000000" also shows that the limits are held as integers.
    return value ? QString::number(*value) : kNone;
}

// balance|topupMin..topupMax|cashback/referral|entries; entries as
// amount:kind:title:note:balanceAfter:createdAt
QString describe(const Wallet &wallet)
{
    QStringList entries;
    // Each arg() call fills the lowest-numbered markers still left, so the chain must follow the
    // marker order. Titles and notes in the rows must not contain text like %1, which the later
    // calls would fill.
    for (const WalletTransaction &t : wallet.transactions)
        entries << QStringLiteral("%1:%2:%3:%4:%5:%6")
                       .arg(t.amount)
                       .arg(t.kind, t.title, t.note.value_or(kNone))
                       .arg(t.balanceAfter)
                       .arg(t.createdAt ? t.createdAt->toString(Qt::ISODate) : kNone);
    // The texts go in through one arg() call, which replaces them in a single pass and does not
    // search the joined entries for markers.
    return QStringLiteral("%1|%2..%3|%4/%5|%6")
        .arg(wallet.balance)
        .arg(optionalNumber(wallet.topupMin), optionalNumber(wallet.topupMax), optionalNumber(wallet.cashbackPercent),
             optionalNumber(wallet.referralPercent), entries.join(u','));
}

} // namespace

// Qt Test pairs a slot with its rows by name, X with X_data, so the two must be renamed together
// or QFETCH finds no data.
class TestWalletService : public QObject
{
    Q_OBJECT

private slots:
    void readWallet_data();
    void readWallet();
    void readWalletFails_data();
    void readWalletFails();
    void sumRewardCredits_data();
    void sumRewardCredits();

    void fetchWalletReadsTheAnswer();
    void fetchWalletRejectsNonObject();
    void checkoutWithWalletSendsTheWalletMethod();
    void checkoutRefusalPassesAsApiError();
    void topUpSendsTheAmount_data();
    void topUpSendsTheAmount();
    void topUpWithoutPaymentUrl_data();
    void topUpWithoutPaymentUrl();
    void topUpFailures();
};

void TestWalletService::readWallet_data()
{
    // Streamed character literals become QString, which suits the expected column; the JSON must
    // be wrapped in QByteArray to match the type of this one.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray("{}") << "0|<none>..<none>|<none>/<none>|";
    QTest::newRow("nulls") << QByteArray(R"({"balance":null,"transactions":null,"topup":null,"club":null})")
                           << "0|<none>..<none>|<none>/<none>|";
    // The balance loses its fraction without rounding, 1500000.9 to 1500000, while a percentage
    // keeps its own, 2.5.
    QTest::newRow("figures")
        << QByteArray(R"({"balance":1500000.9,"topup":{"min":50000,"max":50000000},"club":{"cashbackPercent":5,"referralPercent":2.5}})")
        << "1500000|50000..50000000|5/2.5|";
    QTest::newRow("balance past 32 bits") << QByteArray(R"({"balance":9999999999})")
                                          << "9999999999|<none>..<none>|<none>/<none>|";
    // A group of the wrong type counts as missing, but a wrong type inside a proper group fails,
    // as the minimum given as text does in readWalletFails.
    QTest::newRow("groups that are not objects are unknown")
        << QByteArray(R"({"topup":"50000","club":[5,2.5]})") << "0|<none>..<none>|<none>/<none>|";
    // The limits are independent of each other, and a percentage of 0 is a known value, not an
    // absent one.
    QTest::newRow("one limit only") << QByteArray(R"({"topup":{"max":600000},"club":{"referralPercent":0}})")
                                    << "0|<none>..600000|<none>/0|";
    // The 7, "x" and null leave no gap: two entries remain, and the second shows the defaults for
    // its missing title, note and balance.
    QTest::newRow("entries in server order, non-objects skipped")
        << QByteArray(R"({"transactions":[{"amount":-25000,"kind":"purchase","title":"خرید","balanceAfter":75000},7,"x",null,{"amount":100000,"kind":"topup"}]})")
        << "0|<none>..<none>|<none>/<none>|-25000:purchase:خرید:<none>:75000:<none>,100000:topup::<none>:0:<none>";
    QTest::newRow("entry defaults") << QByteArray(R"({"transactions":[{}]})")
                                    << "0|<none>..<none>|<none>/<none>|0:::<none>:0:<none>";
    // Kind and title accept other scalars in text form, 3 as "3" and true as "true", and an object
    // as the id does no harm.
    QTest::newRow("entry text forms, id read and dropped")
        << QByteArray(R"({"transactions":[{"id":{"x":1},"amount":5.7,"kind":3,"title":true}]})")
        << "0|<none>..<none>|<none>/<none>|5:3:true:<none>:0:<none>";
    QTest::newRow("note trimmed") << QByteArray(R"({"transactions":[{"note":"  ۵٪ از خرید  "}]})")
                                  << "0|<none>..<none>|<none>/<none>|0:::۵٪ از خرید:0:<none>";
    QTest::newRow("blank note is none") << QByteArray(R"({"transactions":[{"note":" \n "}]})")
                                        << "0|<none>..<none>|<none>/<none>|0:::<none>:0:<none>";
    // 10:00 UTC becomes 13:30, and the text carries no offset because Qt writes none for local
    // time. The row therefore needs the process to run in a zone at +03:30 on that date.
    QTest::newRow("created time in local time")
        << QByteArray(R"({"transactions":[{"createdAt":"2026-05-01T10:00:00Z"}]})")
        << "0|<none>..<none>|<none>/<none>|0:::<none>:0:2026-05-01T13:30:00";
    // A bad time costs only the time; the entry stays and nothing is thrown.
    QTest::newRow("created time unparsable")
        << QByteArray(R"({"transactions":[{"createdAt":"دیروز"}]})") << "0|<none>..<none>|<none>/<none>|0:::<none>:0:<none>";
}

void TestWalletService::readWallet()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    // The qualifier is needed: inside the class, the plain name finds the test slot and not the
    // function under test.
    QCOMPARE(describe(tarovel::readWallet(object(json))), expected);
}

void TestWalletService::readWalletFails_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("balance as text") << QByteArray(R"({"balance":"x"})");
    // Stricter than topup and club: a transactions value of the wrong type is an error, not a
    // missing list.
    QTest::newRow("transactions an object") << QByteArray(R"({"transactions":{"amount":1}})");
    QTest::newRow("minimum as text") << QByteArray(R"({"topup":{"min":"50000"}})");
    QTest::newRow("cashback as text") << QByteArray(R"({"club":{"cashbackPercent":"5"}})");
    QTest::newRow("entry amount as text") << QByteArray(R"({"transactions":[{"amount":"100"}]})");
    // Unlike kind and title, the note is not converted from a number.
    QTest::newRow("entry note a number") << QByteArray(R"({"transactions":[{"note":5}]})");
    QTest::newRow("entry balance after as text") << QByteArray(R"({"transactions":[{"balanceAfter":"1"}]})");
}

void TestWalletService::readWalletFails()
{
    QFETCH(QByteArray, json);

    QVERIFY_THROWS_EXCEPTION(FormatError, tarovel::readWallet(object(json)));
}

void TestWalletService::sumRewardCredits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");

    // 5000 + 2000 = 7000; counting the negative cashback would give 6000.
    QTest::newRow("positive cashback and referral only")
        << QByteArray(R"({"transactions":[{"kind":"cashback","amount":5000},{"kind":"referral","amount":2000},{"kind":"cashback","amount":-1000},{"kind":"topup","amount":100000},{"kind":"referral","amount":0}]})")
        << qint64(7000);
    QTest::newRow("kinds compared exactly") << QByteArray(R"({"transactions":[{"kind":"Cashback","amount":5000}]})")
                                            << qint64(0);
    QTest::newRow("none") << QByteArray("{}") << qint64(0);
    // Each amount fits in 64 bits, whose limit is about 9.22e18, but the sum of 1.84e19 does not.
    // Wrapping would turn it negative.
    QTest::newRow("saturates instead of wrapping")
        << QByteArray(R"({"transactions":[{"kind":"cashback","amount":9.2e18},{"kind":"referral","amount":9.2e18}]})")
        << std::numeric_limits<qint64>::max();
}

void TestWalletService::sumRewardCredits()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);

    QCOMPARE(tarovel::readWallet(object(json)).sumRewardCredits(), expected);
}

void TestWalletService::fetchWalletReadsTheAnswer()
{
    ClientFixture client;
    client.server.on("GET", "/wallet", ScriptedAnswer::json(200, R"({"balance":250000,"transactions":[{"amount":250000,"kind":"topup"}]})"));
    WalletService service(*client.api);

    const Wallet wallet = testsupport::await(service.fetchWallet());
    QCOMPARE(wallet.balance, 250000);
    QCOMPARE(wallet.transactions.size(), 1);
    // A single request also shows that the service neither repeats the call nor asks twice.
    QCOMPARE(client.server.requestCount("GET", "/wallet"), 1);
    QVERIFY(client.server.lastRequest().target.endsWith("/wallet"));
}

void TestWalletService::fetchWalletRejectsNonObject()
{
    ClientFixture client;
    client.server.on("GET", "/wallet", ScriptedAnswer::json(200, "[]"));
    WalletService service(*client.api);
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchWallet()));

    // The outer shape is right this time, so the error has to come from reading a field and still
    // reach the caller through the task.
    client.server.on("GET", "/wallet", ScriptedAnswer::json(200, R"({"balance":"0"})"));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchWallet()));
}

void TestWalletService::checkoutWithWalletSendsTheWalletMethod()
{
    ClientFixture client;
    client.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({"activated":true})"));
    WalletService service(*client.api);

    const QJsonObject answer = testsupport::await(service.checkoutWithWallet(QStringLiteral("p-chatgpt-plus"), 1));
    QCOMPARE(answer.value(QStringLiteral("activated")), QJsonValue(true));
    QCOMPARE(client.server.lastRequest().method, QByteArray("POST"));
    // Compared byte for byte, so the key order counts. QJsonObject writes its keys sorted, which
    // would put method first.
    QCOMPARE(client.server.lastRequest().body,
             QByteArray(R"({"productId":"p-chatgpt-plus","planIndex":1,"method":"wallet"})"));

    // A bare string is valid JSON, but the caller is promised an object.
    client.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"("ok")"));
    QVERIFY_THROWS_EXCEPTION(FormatError,
                             testsupport::await(service.checkoutWithWallet(QStringLiteral("p-chatgpt-plus"), 0)));
}

void TestWalletService::checkoutRefusalPassesAsApiError()
{
    ClientFixture client;
    client.server.on("POST", "/purchases/checkout",
                     ScriptedAnswer::error(402, QStringLiteral("موجودی کیف پول کافی نیست.")));
    client.server.on("GET", "/wallet", ScriptedAnswer::dropped());
    WalletService service(*client.api);

    // The exception macro checks only the type; catching by hand lets the message and status be
    // compared. QFAIL covers the case where nothing is thrown.
    try {
        testsupport::await(service.checkoutWithWallet(QStringLiteral("p1"), 0));
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("موجودی کیف پول کافی نیست."));
        QCOMPARE(e.statusCode(), std::optional<int>(402));
    }
    try {
        testsupport::await(service.fetchWallet());
        QFAIL("no error");
    } catch (const ApiError &e) {
        // The connection was dropped before any reply, so there is no status to report; this is
        // how it differs from the 402 above.
        QVERIFY(!e.statusCode());
    }
}

void TestWalletService::topUpSendsTheAmount_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("preset") << qint64(100000) << QByteArray(R"({"amount":100000})");
    // The number must go out in plain digits, neither cut to 32 bits nor written with an exponent.
    QTest::newRow("ten digits, past 32 bits") << qint64(9999999999) << QByteArray(R"({"amount":9999999999})");
}

void TestWalletService::topUpSendsTheAmount()
{
    QFETCH(qint64, amount);
    QFETCH(QByteArray, body);
    ClientFixture client;
    client.server.on("POST", "/wallet/topup",
                     ScriptedAnswer::json(200, R"({"paymentUrl":"https://pay.tarovel.example/t/7","id":7})"));
    WalletService service(*client.api);

    // The address comes back exactly as sent, and the id beside it is ignored.
    QCOMPARE(testsupport::await(service.topUp(amount)), QStringLiteral("https://pay.tarovel.example/t/7"));
    QCOMPARE(client.server.requestCount("POST", "/wallet/topup"), 1);
    QCOMPARE(client.server.lastRequest().body, body);
}

void TestWalletService::topUpWithoutPaymentUrl_data()
{
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("missing") << QByteArray(R"({"ok":true})");
    QTest::newRow("null") << QByteArray(R"({"paymentUrl":null})");
    QTest::newRow("empty") << QByteArray(R"({"paymentUrl":""})");
}

// Reported as the panel's own failure: the page shows it as it shows the panel's messages.
void TestWalletService::topUpWithoutPaymentUrl()
{
    QFETCH(QByteArray, answer);
    ClientFixture client;
    client.server.on("POST", "/wallet/topup", ScriptedAnswer::json(200, answer));
    WalletService service(*client.api);

    try {
        testsupport::await(service.topUp(50000));
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("اتصال به درگاه پرداخت ناموفق بود."));
        // The server did answer 200, yet the error carries no status, as the failure lies in the
        // content and not in the HTTP exchange.
        QVERIFY(!e.statusCode());
    }
}

void TestWalletService::topUpFailures()
{
    ClientFixture client;
    WalletService service(*client.api);

    // An answer that is not an object is of the wrong shape, not a refusal.
    client.server.on("POST", "/wallet/topup", ScriptedAnswer::json(200, R"(["https://pay.tarovel.example/t/7"])"));
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.topUp(50000)));

    // The URL is taken in its text form.
    client.server.on("POST", "/wallet/topup", ScriptedAnswer::json(200, R"({"paymentUrl":12})"));
    QCOMPARE(testsupport::await(service.topUp(50000)), QStringLiteral("12"));

    // The same service is used again, so the two earlier answers must not affect this one. The
    // server's own text and status reach the caller unchanged.
    client.server.on("POST", "/wallet/topup",
                     ScriptedAnswer::error(422, QStringLiteral("مبلغ شارژ بیش از سقف مجاز است.")));
    try {
        testsupport::await(service.topUp(50000));
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("مبلغ شارژ بیش از سقف مجاز است."));
        QCOMPARE(e.statusCode(), std::optional<int>(422));
    }
}

// The tasks need an application object for their event loop, but no window, so the variant without
// a GUI is enough.
QTEST_GUILESS_MAIN(TestWalletService)
#include "tst_wallet_service.moc"
