/*
 * Checks how product JSON is turned into Product values, when a presale counts as open, and what a
 * fetch over HTTP returns or throws. The table tests lay a few keys over a valid product, read it,
 * and compare one field as text, so one row covers one rule. The failure table feeds single bad
 * values to the list reader. The fetch tests start a local server, script its answer, and run the
 * service through a real client, so server, settings and client must be set up in that order
 * first.
 */
#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/store/products_service.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/test_panel_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <exception>

using namespace tarovel;
using testsupport::ScriptedAnswer;
using testsupport::TestPanelServer;

namespace {

// Stands for an absent optional in the compared text, so that it can't be confused with a field
// that is present but empty.
const QString kNone = QStringLiteral("<none>");

// UTC, to the microsecond.
QString describeInstant(const Instant &instant)
{
    // Integer division in C++ rounds toward zero, so times before 1970 need rounding down by hand,
    // or the fraction would come out negative. For -750000 microseconds, seconds is -(1749999 /
    // 1000000) = -1, and the remainder is -750000 + 1000000 = 250000, which prints as
    // 23:59:59.250000.
    const qint64 micros = instant.microsSinceEpoch;
    const qint64 seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    // The fraction is padded to six digits, so 500 microseconds prints as .000500 and not as .500.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
         + QStringLiteral(".%1Z").arg(micros - seconds * 1000000, 6, 10, QLatin1Char('0'));
}

// A valid product with the row's keys laid over it.
QJsonObject productWith(const QByteArray &overrides)
{
    // Has just an id and a name, so a row with no overrides shows the defaults for everything
    // else.
    QJsonObject product{{"id", "p1"}, {"name", "ChatGPT Plus"}};
    // Text that doesn't parse as a JSON object gives an empty object here, and the row would then
    // test the plain product without notice. Check the JSON when adding a row.
    const QJsonObject extra = QJsonDocument::fromJson(overrides).object();
    // An override replaces the base key of the same name. A null override is stored as null and
    // doesn't remove the key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        product.insert(it.key(), it.value());
    return product;
}

// Turns one field into text, so fields of different types can share a single expected column. The
// field names here are the values allowed in the rows' field column.
QString describe(const Product &product, const QString &field)
{
    if (field == u"plans") {
        QStringList plans;
        for (const ProductPlan &plan : product.plans)
            plans << QStringLiteral("%1d@%2").arg(plan.days).arg(plan.price);
        return plans.join(u',');
    }
    if (field == u"typeLabel")
        return product.typeLabel;
    if (field == u"slug")
        return product.slug;
    if (field == u"description")
        return product.description;
    if (field == u"iconSvg")
        return product.iconSvg.value_or(kNone);
    if (field == u"durationDays")
        return QString::number(product.durationDays);
    // Price and list price are joined by a slash, with the marker in place of a list price that
    // isn't there.
    if (field == u"price")
        return QStringLiteral("%1/%2").arg(product.price).arg(product.listPrice ? QString::number(*product.listPrice) : kNone);
    if (field == u"flags")   // preorder, comingSoon, isFeature as 1 or 0
        return QStringLiteral("%1%2%3").arg(int(product.preorder)).arg(int(product.comingSoon)).arg(int(product.isFeature));
    if (field == u"presaleUntil")
        return product.presaleUntil ? describeInstant(*product.presaleUntil) : kNone;
    if (field == u"tiers") {
        QStringList tiers;
        // The three texts go into a single arg call, which fills their places in one pass, so a
        // percent sign and digit inside the id can't be taken for a place of the title or tagline.
        // Flags come last, as preorder, comingSoon, isDefault.
        for (const ProductTier &t : product.tiers)
            tiers << QStringLiteral("%1|%2|%3|%4/%5|%6d|%7%8%9")
                         .arg(t.id, t.title, t.tagline.value_or(kNone))
                         .arg(t.price)
                         .arg(t.listPrice ? QString::number(*t.listPrice) : kNone)
                         .arg(t.durationDays)
                         .arg(int(t.preorder)).arg(int(t.comingSoon)).arg(int(t.isDefault));
        return tiers.join(u',');
    }
    // Ends the whole run on a misspelt field name, so a typo in a row can't pass as an empty
    // result.
    qFatal("unknown field");
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// for the slot of the same name. The class is declared in a .cpp file, so its moc output has to be
// included at the end.
class TestProductsService : public QObject
{
    Q_OBJECT

private slots:
    void readProduct_data();
    void readProduct();
    void readProductListFails_data();
    void readProductListFails();
    void presaleWindow();

    void fetchProductsReadsTheList();
    void fetchProductsRejectsNonList();
    void fetchProductsPassesApiError();
};

void TestProductsService::readProduct_data()
{
    // Names and types must match the QFETCH calls in the test. A bare string literal streamed into
    // a row is stored as QString, which is why the JSON is wrapped in QByteArray.
    QTest::addColumn<QByteArray>("overrides");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << QByteArray("{}") << "plans" << "30d@0";
    QTest::newRow("no plans: one of the product's duration and price")
        << QByteArray(R"({"durationDays":90,"price":250000})") << "plans" << "90d@250000";
    QTest::newRow("empty plans: the same")
        << QByteArray(R"({"durationDays":60,"price":5,"plans":[]})") << "plans" << "60d@5";
    QTest::newRow("null plans: the same") << QByteArray(R"({"price":8,"plans":null})") << "plans" << "30d@8";
    // The product's own price of 1 adds no plan once a list is given. A plan without days gets 30,
    // and 89.9 days is cut to 89, not rounded to 90.
    QTest::newRow("plans given, label ignored")
        << QByteArray(R"({"price":1,"plans":[{"days":30,"price":100,"label":"یک ماه"},{"price":7},{"days":89.9,"price":1}]})")
        << "plans" << "30d@100,30d@7,89d@1";
    QTest::newRow("type label falls back to slug") << QByteArray(R"({"slug":"gpt"})") << "typeLabel" << "gpt";
    QTest::newRow("null type label falls back to slug")
        << QByteArray(R"({"slug":" gpt ","typeLabel":null})") << "typeLabel" << "gpt";
    QTest::newRow("type label trimmed")
        << QByteArray(R"({"slug":"gpt","typeLabel":"  هوش مصنوعی "})") << "typeLabel" << "هوش مصنوعی";
    QTest::newRow("no type label nor slug") << QByteArray("{}") << "typeLabel" << "";
    QTest::newRow("numeric slug as text") << QByteArray(R"({"slug":5})") << "slug" << "5";
    QTest::newRow("description text form") << QByteArray(R"({"description":12.5})") << "description" << "12.5";
    // Blank text counts as no icon, but the next row shows that an icon with content keeps its
    // outer spaces.
    QTest::newRow("icon of spaces is none") << QByteArray(R"({"iconSvg":"  \n "})") << "iconSvg" << kNone;
    QTest::newRow("icon kept untrimmed") << QByteArray(R"({"iconSvg":" <svg/> "})") << "iconSvg" << " <svg/> ";
    QTest::newRow("image text is accepted") << QByteArray(R"({"image":"a.png"})") << "plans" << "30d@0";
    QTest::newRow("image null is accepted") << QByteArray(R"({"image":null})") << "plans" << "30d@0";
    QTest::newRow("duration fraction cut") << QByteArray(R"({"durationDays":2.9})") << "durationDays" << "2";
    QTest::newRow("prices") << QByteArray(R"({"price":120000.75,"listPrice":150000})") << "price" << "120000/150000";
    QTest::newRow("flags true only for true")
        << QByteArray(R"({"preorder":true,"comingSoon":null,"isFeature":false})") << "flags" << "100";
    QTest::newRow("presale in utc") << QByteArray(R"({"presaleUntil":"2030-01-01T00:00:00Z"})") << "presaleUntil"
                                    << "2030-01-01T00:00:00.000000Z";
    QTest::newRow("presale with offset") << QByteArray(R"({"presaleUntil":"2030-01-01T03:30:00+03:30"})")
                                         << "presaleUntil" << "2030-01-01T00:00:00.000000Z";
    // Time without a zone is expected to be read at UTC+03:30, so 03:30 becomes midnight UTC. For
    // the bare date below, local midnight on 2 January is 20:30 UTC on 1 January.
    QTest::newRow("presale local without zone")
        << QByteArray(R"({"presaleUntil":"2030-01-01T03:30:00"})") << "presaleUntil" << "2030-01-01T00:00:00.000000Z";
    QTest::newRow("presale bare date is local midnight")
        << QByteArray(R"({"presaleUntil":"2030-01-02"})") << "presaleUntil" << "2030-01-01T20:30:00.000000Z";
    QTest::newRow("presale microseconds kept")
        << QByteArray(R"({"presaleUntil":"2030-01-01T00:00:00.123456Z"})") << "presaleUntil"
        << "2030-01-01T00:00:00.123456Z";
    // Rounding would carry .9999999 into the next second; cutting keeps .999999.
    QTest::newRow("presale digits past the microsecond dropped")
        << QByteArray(R"({"presaleUntil":"2030-01-01T03:30:00.9999999+03:30"})") << "presaleUntil"
        << "2030-01-01T00:00:00.999999Z";
    // The fraction is a decimal part, so .5 means 500000 microseconds and not 5.
    QTest::newRow("presale short fraction, local")
        << QByteArray(R"({"presaleUntil":"2030-01-01T03:30:00.5"})") << "presaleUntil" << "2030-01-01T00:00:00.500000Z";
    QTest::newRow("presale before 1970") << QByteArray(R"({"presaleUntil":"1969-12-31T23:59:59.250000Z"})")
                                         << "presaleUntil" << "1969-12-31T23:59:59.250000Z";
    // This row and the next two show that a presale time that can't be read leaves the field
    // absent and doesn't fail the product.
    QTest::newRow("presale fraction without seconds' digits")
        << QByteArray(R"({"presaleUntil":"2030-01-01T00:00:.5Z"})") << "presaleUntil" << kNone;
    QTest::newRow("presale unparsable") << QByteArray(R"({"presaleUntil":"soon"})") << "presaleUntil" << kNone;
    QTest::newRow("presale number") << QByteArray(R"({"presaleUntil":1893456000})") << "presaleUntil" << kNone;
    // The first tier shows title winning over name, a trimmed tagline and 7.5 days cut to 7. The
    // second has a numeric title taken as text, a blank tagline read as none, and defaults of
    // price 0 and 30 days.
    QTest::newRow("tiers")
        << QByteArray(R"({"tiers":[{"id":"t1","title":"پایه","name":"basic","tagline":"  محبوب ","price":10,"listPrice":12,"durationDays":7.5,"isDefault":true},{"id":"t2","title":3,"tagline":"   "}]})")
        << "tiers" << "t1|پایه|محبوب|10/12|7d|001,t2|3|<none>|0/<none>|30d|000";
    QTest::newRow("no tiers") << QByteArray(R"({"tiers":null})") << "tiers" << "";
}

void TestProductsService::readProduct()
{
    QFETCH(QByteArray, overrides);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // The namespace is spelled out because inside this class the plain name finds the test slot,
    // which takes no arguments.
    QCOMPARE(describe(tarovel::readProduct(productWith(overrides)), field), expected);
}

// Each row spoils one value of an otherwise valid product, so the failure can come from nothing
// else.
void TestProductsService::readProductListFails_data()
{
    QTest::addColumn<QByteArray>("badItem");

    QTest::newRow("image a number") << QByteArray(R"({"image":5})");
    QTest::newRow("tier without id") << QByteArray(R"({"tiers":[{"id":"t1"},{"title":"x"}]})");
    QTest::newRow("tier id a number") << QByteArray(R"({"tiers":[{"id":1}]})");
    QTest::newRow("tier not an object") << QByteArray(R"({"tiers":["t1"]})");
    // Stricter than the title, where a number is accepted as text.
    QTest::newRow("tier tagline a number") << QByteArray(R"({"tiers":[{"id":"t1","tagline":1}]})");
    QTest::newRow("price as text") << QByteArray(R"({"price":"3"})");
    QTest::newRow("list price as text") << QByteArray(R"({"listPrice":"3"})");
    QTest::newRow("id a number") << QByteArray(R"({"id":1})");
    QTest::newRow("id null") << QByteArray(R"({"id":null})");
    QTest::newRow("name missing") << QByteArray(R"({"name":null})");
    QTest::newRow("icon a list") << QByteArray(R"({"iconSvg":["<svg/>"]})");
    QTest::newRow("plans not a list") << QByteArray(R"({"plans":{"days":30}})");
    QTest::newRow("plan not an object") << QByteArray(R"({"plans":[30]})");
    QTest::newRow("plan days as text") << QByteArray(R"({"plans":[{"days":"30"}]})");
    QTest::newRow("preorder as text") << QByteArray(R"({"preorder":"true"})");
    QTest::newRow("tiers not a list") << QByteArray(R"({"tiers":"none"})");
}

void TestProductsService::readProductListFails()
{
    QFETCH(QByteArray, badItem);

    // One bad item among good ones fails the whole list.
    const QJsonArray list{productWith("{}"), productWith(badItem), productWith(R"({"id":"p3"})")};
    // The bad item sits in the middle, so neither a good first item nor a good last one may hide
    // it.
    QVERIFY_THROWS_EXCEPTION(FormatError, readProductList(list));

    // These checks don't use the row and repeat for each one: a non-object item and an object
    // wrapped around the list are refused, while an empty list is valid.
    QVERIFY_THROWS_EXCEPTION(FormatError, readProductList(QJsonArray{productWith("{}"), 5}));
    QVERIFY_THROWS_EXCEPTION(FormatError, readProductList(QJsonObject{{"products", QJsonArray{}}}));
    QCOMPARE(readProductList(QJsonArray{}).size(), 0);
}

void TestProductsService::presaleWindow()
{
    // Half a millisecond past the second: a reader or a clock that keeps
    // milliseconds closes the presale half a millisecond early.
    const Product product =
        tarovel::readProduct(productWith(R"({"presaleUntil":"2030-01-01T00:00:00.000500Z"})"));
    // Parsed from the same text as the product's presaleUntil, so both mean the same microsecond.
    const Instant end = *parseIsoInstant(QStringLiteral("2030-01-01T00:00:00.000500Z"));

    // At 400 microseconds past the second the presale is still open. Cut to milliseconds, both
    // times would be equal and it would look closed.
    QVERIFY(product.isPresaleOpen(Instant{end.microsSinceEpoch - 100}));
    QVERIFY(product.isPresaleOpen(Instant{end.microsSinceEpoch - 1}));
    // The end itself is outside the window: open one microsecond before, closed from the end on.
    QVERIFY(!product.isPresaleOpen(end));
    QVERIFY(!product.isPresaleOpen(Instant{end.microsSinceEpoch + 1}));
    // A callable can be passed as the clock in place of a fixed instant, and the same limit
    // applies.
    QVERIFY(product.isPresaleOpen([&end] { return Instant{end.microsSinceEpoch - 1}; }));
    QVERIFY(!product.isPresaleOpen([&end] { return end; }));
    // The real clock by default.
    QVERIFY(tarovel::readProduct(productWith(R"({"presaleUntil":"9999-12-31T00:00:00Z"})")).isPresaleOpen());
    QVERIFY(!tarovel::readProduct(productWith(R"({"presaleUntil":"2001-01-01T00:00:00Z"})")).isPresaleOpen());

    const Product noPresale = tarovel::readProduct(productWith("{}"));
    // Without a presaleUntil there is no window, so even the earliest instant tried here, 0, is
    // not open.
    QVERIFY(!noPresale.isPresaleOpen(Instant{0}));
}

void TestProductsService::fetchProductsReadsTheList()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", "/products", ScriptedAnswer::json(200, R"([
        {"id":"p1","name":"ChatGPT","slug":"gpt","price":100,"plans":[{"days":30,"price":100},{"days":90,"price":270}]},
        {"id":"p2","name":"Midjourney","durationDays":7}])"));
    SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
    ApiClient client(settings, {server.baseUrl(), {}, {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}});
    ProductsService service(client);

    // Waits for the task and hands back its result; an error inside the task comes out of this
    // call as an exception, which the next two tests rely on.
    const QList<Product> products = testsupport::await(service.fetchProducts());
    QCOMPARE(products.size(), 2);
    QCOMPARE(products[0].id, QStringLiteral("p1"));
    // The answer has no typeLabel, so the slug takes its place.
    QCOMPARE(products[0].typeLabel, QStringLiteral("gpt"));
    QCOMPARE(products[0].plans.size(), 2);
    QCOMPARE(products[0].plans[1].days, 90);
    QCOMPARE(products[1].name, QStringLiteral("Midjourney"));
    // No plans were sent, so there is one, built from the product's 7 days.
    QCOMPARE(products[1].plans.size(), 1);
    QCOMPARE(products[1].plans[0].days, 7);

    QCOMPARE(server.requestCount("GET", "/products"), 1);
    QVERIFY(server.lastRequest().query.isEmpty());
    // Only the end is compared, which leaves room for a path prefix before it.
    QVERIFY(server.lastRequest().target.endsWith("/products"));
}

void TestProductsService::fetchProductsRejectsNonList()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", "/products", ScriptedAnswer::json(200, R"({"products":[{"id":"p1","name":"x"}]})"));
    SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
    ApiClient client(settings, {server.baseUrl(), {}, {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}});
    ProductsService service(client);

    // A 200 status isn't enough: a body of the wrong shape fails with the same error type as
    // reading it directly.
    QVERIFY_THROWS_EXCEPTION(FormatError, testsupport::await(service.fetchProducts()));
}

void TestProductsService::fetchProductsPassesApiError()
{
    TestPanelServer server;
    QVERIFY(server.listen());
    server.on("GET", "/products", ScriptedAnswer::error(503, QStringLiteral("فروشگاه موقتاً در دسترس نیست")));
    SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
    ApiClient client(settings, {server.baseUrl(), {}, {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}});
    ProductsService service(client);

    // A plain try block is used because the exception's contents are checked too: the server's
    // message and status must reach the caller unchanged.
    try {
        testsupport::await(service.fetchProducts());
        QFAIL("no error");
    } catch (const ApiError &e) {
        QCOMPARE(e.message(), QStringLiteral("فروشگاه موقتاً در دسترس نیست"));
        QCOMPARE(e.statusCode(), std::optional<int>(503));
    }
}

// Gives the tests a QCoreApplication without a GUI, so they can run where there is no display.
QTEST_GUILESS_MAIN(TestProductsService)
#include "tst_products_service.moc"
