// The checkout flow over a real test panel: how it asks for the way to pay,
// what it sends, how it reads the answer, follows a gateway payment and
// tells the outcome, and that it leaves no loader and no busy flag behind.

#include "client/core/api_error.h"
#include "client/core/refresh_tick.h"
#include "client/store/checkout_flow.h"
#include "client/store/subscription.h"
#include "client/ui/blocking_loader.h"
#include "client/ui/kit_label.h"
#include "client/ui/notice_box.h"
#include "client/ui/panel_button.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/gate.h"
#include "tests/support/screens.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

using namespace tarovel;
using namespace std::chrono_literals;
using storetest::kWaitMs;
using storetest::start;
using testsupport::ScriptedAnswer;

// Lets the data tables below carry a whole scripted answer as a column, since addColumn and QFETCH
// pass values through Qt's meta-type system. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// Expected for a wallet purchase whose answer is lost: the money may already be spent, so the text
// sends the buyer to check before buying again. It is compared character by character, so a change
// of wording in the flow has to be made here too.
const QString kUnknownOutcome =
    QStringLiteral("پاسخ سرور نرسید و معلوم نیست خرید انجام شده یا نه. پیش از خریدِ دوباره، «اشتراک من» و "
                   "موجودیِ «کیف پول» را ببینید.");
// Expected when no answer comes and no wallet purchase is in doubt: a gateway purchase, or a
// renewal by either method.
const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
// Expected when an answer arrives with status 200 but its body cannot be used, such as an array or
// a field of the wrong type.
const QString kPurchaseFailed = QStringLiteral("خطا در ثبت خرید.");
const QString kRenewalFailed = QStringLiteral("خطا در ثبت تمدید.");
const QString kDone = QStringLiteral("پرداخت با موفقیت انجام شد. اشتراکت فعال شد ✅");
// Covers two cases that look the same to the buyer: the launcher refuses the address, or the
// address is not a web address and never reaches the launcher.
const QString kGatewayOpenFailed = QStringLiteral("باز کردن درگاه پرداخت ممکن نشد. دوباره تلاش کن.");
const QString kRefunded = QStringLiteral("پرداخت انجام شد و مبلغ به کیف پولت برگشت.");
// The zero-width non-joiner is written as an escape because it is invisible in an editor. Dropping
// it would make the comparison fail with two texts that look alike.
const QString kIncomplete = QStringLiteral("پرداخت کامل نشد. در صورت کسر وجه، تا ۷۲ ساعت برمی\u200cگردد.");

// Takes the amount already formatted, with Persian digits and separators, as in "۷۰۰" for 700.
// Nothing is formatted here, so a test also checks how the flow writes numbers.
QString orderRegistered(const QString &toman)
{
    return QStringLiteral("سفارش ثبت شد (مبلغ %1 تومان).\nدرگاه پرداخت به\u200cزودی فعال می\u200cشود.").arg(toman);
}

// The product price, 50000, and the price of its only package, 99999, differ, so the amount shown
// tells which of the two was used.
const QByteArray kOnePlan =
    R"({"id":"p-one","name":"Solo","price":50000,"plans":[{"days":30,"price":99999}]})";
// Two packages bring up the package sheet. The product price of 10 is far from both package
// prices, so using it by mistake would show at once.
const QByteArray kTwoPlans =
    R"({"id":"p-two","name":"Duo","price":10,"plans":[{"days":30,"price":100000},{"days":90,"price":270000}]})";
// One tier for each case of the sheet: an empty title, a preorder with a list price and a padded
// tagline, one that is coming soon, and one with nothing special that becomes "waiting" only when
// its id is passed in. The last two leave out their duration.
const QByteArray kTiers =
    R"({"id":"p-tiers","name":"Claude","price":1,"tiers":[)"
    R"({"id":"t-pro","title":"","price":300000,"durationDays":30},)"
    R"({"id":"t-max","title":"Max","price":900000,"listPrice":1200000,"durationDays":60,"preorder":true,"tagline":" for teams "},)"
    R"({"id":"t-team","title":"Team","price":500000,"comingSoon":true},)"
    R"({"id":"t-wait","title":"Wait","price":400000}]})";

// Adds a checkout flow to the store panel and its scripted server. The flow belongs to the page
// and dies with it, so a test that closes the page must not use the flow afterwards unless it has
// first taken ownership.
struct Fixture : storetest::StoreFixture
{
    // A guarded pointer: it turns null when the page destroys the flow, which lets a test check
    // that the flow is really gone.
    QPointer<CheckoutFlow> flow;
    // Filled by the default sleep only. It stays empty when a test passes its own.
    QList<std::chrono::milliseconds> waits;

    explicit Fixture(CheckoutFlow::Sleep sleep = {})
    {
        // Without a sleep of its own, a test gets one that notes the requested wait and returns at
        // once, so a poll meant to last many minutes runs through without real waiting. It writes
        // to this fixture, so the fixture must outlive the flow.
        if (!sleep) {
            sleep = [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
                waits << wait;
                co_return;
            };
        }
        show();
        flow = new CheckoutFlow(*api, page, std::move(sleep));
    }

    // The balance also picks the path of a priced purchase: 0 goes straight to the gateway, while
    // a positive one opens the pay-method sheet and the test then has to tap or dismiss it.
    void walletBalance(qint64 balance)
    {
        server.on("GET", "/wallet", ScriptedAnswer::json(200, QStringLiteral(R"({"balance":%1})").arg(balance).toUtf8()));
    }

    // Gives an empty string when no info dialog is open, so comparing with an empty text checks
    // that nothing was shown.
    QString infoText() const
    {
        QWidget *info = dialog(QStringLiteral("checkoutInfo"));
        if (!info)
            return {};
        // The label may hold Unicode line separators where the message had line breaks. They are
        // turned back into "\n" so that the two-line text of orderRegistered() can match.
        return info->findChild<KitLabel *>(QStringLiteral("infoMessage"))->text().replace(QChar::LineSeparator,
                                                                                         QLatin1Char('\n'));
    }

    int posts(const QString &path) const { return server.requestCount("POST", path); }
};

// Puts a paid order with another id ahead of the wanted one. For "o1" and "pending" the list is
// [other: paid, o1: pending], so a poll that took the first entry, or any paid one, would settle
// wrongly.
QJsonArray orders(const QString &id, const QString &status, const QString &delivery = {})
{
    QJsonObject order{{QStringLiteral("id"), id}, {QStringLiteral("status"), status}, {QStringLiteral("amount"), 1}};
    // An empty delivery leaves the key out altogether, which is a different answer from a key with
    // an empty string.
    if (!delivery.isEmpty())
        order.insert(QStringLiteral("delivery"), delivery);
    return QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("other")},
                                  {QStringLiteral("status"), QStringLiteral("paid")}},
                      order};
}

// The body is the bare array, with no object around it.
ScriptedAnswer ordersAnswer(const QJsonArray &list)
{
    return ScriptedAnswer::json(200, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

} // namespace

// Each test builds its own Fixture, so scripted answers, dialogs and polls do not carry over from
// one to the next. The refresh tick is not part of the fixture and keeps counting, so tests note
// its value first and compare the difference.
class TestCheckoutFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and each data row, so a theme set by renderScreens() cannot leak into
    // what follows, even when a check fails halfway.
    void cleanup() { testsupport::resetTheme(); }

    void choosesWithoutSheet_data();
    void choosesWithoutSheet();
    void walletTileFollowsBalance_data();
    void walletTileFollowsBalance();
    void dismissalsSendNothing_data();
    void dismissalsSendNothing();
    void tierSheetListsEveryTier();
    void unnamedTierIsBoughtUnderProductName();
    void preorderTierAsksFirst();
    void chosenPackageIndexIsSent();
    void onePackageUsesProductPrice();
    void answerIsHandled_data();
    void answerIsHandled();
    void failuresAreTold_data();
    void failuresAreTold();
    void renewalWithoutAnswerIsNotBumped();
    void renewalSendsMethod();
    void busyRefusesSecondPurchase();
    void pageGoneMidPurchaseClosesLoaderOnce();
    void paymentDoneBumpsWithoutPage();
    void infoClosesFromTheKeyboard_data();
    void infoClosesFromTheKeyboard();

    void pollWaitsThenSlowsAndEndsSilently();
    void pollSettles_data();
    void pollSettles();
    void secondPurchaseEndsFirstPoll();
    void pollStopsWithPage();

    void renderScreens();
};

// Free purchases, an empty wallet and a wallet that cannot be read all go
// straight to the gateway checkout: no sheet, and no wallet look-up for free.
void TestCheckoutFlow::choosesWithoutSheet_data()
{
    QTest::addColumn<qint64>("price");
    QTest::addColumn<ScriptedAnswer>("wallet");
    QTest::addColumn<int>("walletReads");

    // The wallet holds plenty here, so reading it would open the sheet and leave the purchase
    // waiting for a tap. The row passes only if a price of 0 skips the look-up.
    QTest::newRow("free") << qint64(0) << ScriptedAnswer::json(200, R"({"balance":900000})") << 0;
    QTest::newRow("empty wallet") << qint64(1000) << ScriptedAnswer::json(200, R"({"balance":0})") << 1;
    QTest::newRow("wallet fails") << qint64(1000) << ScriptedAnswer::error(500, QStringLiteral("x")) << 1;
    // The request succeeds but the balance is a string, which is treated like a failed look-up and
    // not as a balance of 0 or more.
    QTest::newRow("wallet unreadable") << qint64(1000) << ScriptedAnswer::json(200, R"({"balance":"x"})") << 1;
}

// Nothing is tapped in this test. If a sheet opened by mistake, the awaited purchase would be left
// without an answer and could not finish.
void TestCheckoutFlow::choosesWithoutSheet()
{
    QFETCH(qint64, price);
    QFETCH(ScriptedAnswer, wallet);
    QFETCH(int, walletReads);
    Fixture f;
    f.server.on("GET", "/wallet", wallet);
    f.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({})"));
    const Product bought = storetest::product(
        QStringLiteral(R"({"id":"p","name":"P","price":%1})").arg(price).toUtf8());

    testsupport::await(f.flow->buyProduct(bought, {}));

    QCOMPARE(f.server.requestCount("GET", "/wallet"), walletReads);
    QCOMPARE(f.posts("/purchases/checkout"), 1);
    // A gateway purchase sends no "method" key at all, unlike a wallet purchase, which names the
    // wallet, and a renewal, which names the gateway too.
    QCOMPARE(f.server.lastRequest().jsonBody(), storetest::jsonObject(R"({"productId":"p","planIndex":0})"));
    QCOMPARE(f.loaders(), 0);
    QVERIFY(!f.flow->busy());
}

// A positive balance always opens the sheet; below the amount the wallet
// tile is dimmed and answers no tap.
void TestCheckoutFlow::walletTileFollowsBalance_data()
{
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("payable");

    // The amount is 50000 in each row. 40000 falls short. 50000 is just enough and leaves 0, which
    // fixes the comparison as "at least". 1250000 leaves 1200000.
    QTest::newRow("short") << qint64(40000)
                           << QStringLiteral("موجودی: ۴۰٬۰۰۰ تومان — کافی نیست؛ از بخش «کیف پول» شارژ کنید") << false;
    QTest::newRow("exact") << qint64(50000) << QStringLiteral("موجودی: ۵۰٬۰۰۰ تومان — پس از پرداخت: ۰ تومان")
                           << true;
    QTest::newRow("more") << qint64(1250000)
                          << QStringLiteral("موجودی: ۱٬۲۵۰٬۰۰۰ تومان — پس از پرداخت: ۱٬۲۰۰٬۰۰۰ تومان") << true;
}

void TestCheckoutFlow::walletTileFollowsBalance()
{
    QFETCH(qint64, balance);
    QFETCH(QString, subtitle);
    QFETCH(bool, payable);
    Fixture f;
    f.walletBalance(balance);
    // The choice is started and not awaited, because it finishes only after a tap that this test
    // still has to make. The returned handle tells when it is done and holds its value.
    auto chosen = start(f.flow->choosePayMethod(50000, QStringLiteral("خرید X")));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    // The wallet is read before the sheet opens, and the loader of that look-up must be gone by
    // the time the sheet can be seen.
    QCOMPARE(f.loaders(), 0);
    QCOMPARE(f.sheetHeader(), QStringList({QStringLiteral("خرید X"), QStringLiteral("مبلغ قابل پرداخت: ۵۰٬۰۰۰ تومان")}));

    OptionTile *wallet = f.tile(QStringLiteral("walletTile"));
    QCOMPARE(Fixture::tileTexts(wallet), QStringList({QStringLiteral("کیف پول"), subtitle}));
    // Being payable shows in three ways that must agree: the tile has an action, has something at
    // its trailing edge, and is drawn at full opacity.
    QCOMPARE(wallet->hasAction(), payable);
    QCOMPARE(bool(wallet->trailing()), payable);
    QCOMPARE(wallet->paintOpacity(), payable ? 1.0 : 0.5);
    OptionTile *gateway = f.tile(QStringLiteral("gatewayTile"));
    QCOMPARE(Fixture::tileTexts(gateway),
             QStringList({QStringLiteral("درگاه پرداخت"), QStringLiteral("پرداخت اینترنتی با کارت بانکی")}));
    QVERIFY(gateway->hasAction());
    QVERIFY(gateway->trailing());

    // With enough money this tap settles the choice. With too little it must change nothing, and
    // the block below then finishes by the gateway.
    QTest::mouseClick(wallet, Qt::LeftButton);
    if (!payable) {
        // The dimmed tile ignores the tap; the gateway answers.
        QVERIFY(f.sheet());
        QTest::mouseClick(gateway, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(chosen->done, kWaitMs);
    // The task's own result is an optional, so it is compared with a filled one. A dismissed sheet
    // would not match.
    QCOMPARE(*chosen->value, std::optional(payable ? PayMethod::wallet : PayMethod::gateway));
}

// Dismissing any step ends the purchase: nothing is sent and busy is clear.
void TestCheckoutFlow::dismissalsSendNothing_data()
{
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QString>("tierToPick"); // empty: dismiss the first thing shown
    QTest::addColumn<QString>("dismissed");

    QTest::newRow("package sheet") << kTwoPlans << QString() << "sheet";
    QTest::newRow("plan sheet") << kTiers << QString() << "sheet";
    QTest::newRow("preorder dialog") << kTiers << QStringLiteral("Max") << "preorderDialog";
    // A product with one package skips the package sheet, so the first thing shown is the
    // pay-method sheet. The balance of 10 set in the test is what makes that sheet open.
    QTest::newRow("pay-method sheet") << kOnePlan << QString() << "sheet";
}

// Each row stops the purchase at a different step, then checks the same end state: the task
// finishes without an error, and no request, dialog, loader or busy flag remains.
void TestCheckoutFlow::dismissalsSendNothing()
{
    QFETCH(QByteArray, product);
    QFETCH(QString, tierToPick);
    QFETCH(QString, dismissed);
    Fixture f;
    f.walletBalance(10);
    auto buying = start(f.flow->buyProduct(storetest::product(product), {}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    // Busy is set from the first sheet on, before anything is sent, so a second purchase is
    // refused during the choosing too.
    QVERIFY(f.flow->busy());
    if (!tierToPick.isEmpty()) {
        OptionTile *picked = nullptr;
        for (OptionTile *tile : f.tiles())
            if (Fixture::tileTexts(tile).contains(tierToPick))
                picked = tile;
        QVERIFY(picked);
        QTest::mouseClick(picked, Qt::LeftButton);
        // Waiting for the dialog matters: a dismissal sent too early would close the tier sheet
        // and test the wrong step.
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog(dismissed), kWaitMs);
    }
    f.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    QVERIFY(!buying->error);
    QVERIFY(!f.flow->busy());
    QCOMPARE(f.posts("/purchases/checkout"), 0);
    QVERIFY(!f.topModal());
    QCOMPARE(f.loaders(), 0);
}

void TestCheckoutFlow::tierSheetListsEveryTier()
{
    Fixture f;
    const Product claude = storetest::product(kTiers);
    // The second argument holds the ids of tiers already waited for. Only "t-wait" is in it, and
    // this alone changes the last tile from a price to the waiting text.
    auto picking = start(f.flow->pickTier(claude, {QStringLiteral("t-wait")}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    QCOMPARE(f.sheetHeader(),
             QStringList({QStringLiteral("انتخاب پلن Claude"), QStringLiteral("پلن موردنظرتان را انتخاب کنید.")}));

    const QList<OptionTile *> tiles = f.tiles();
    QCOMPARE(tiles.size(), 4);
    // Each row reads title, details, price, then the list price if there is one. The empty title
    // falls back to the product's name. The details join duration, preorder mark and trimmed
    // tagline with a dot. A missing duration shows as 30 days. The coming-soon and waiting texts
    // replace the prices 500000 and 400000.
    const QStringList expected[] = {
        {QStringLiteral("Claude"), QStringLiteral("۳۰ روز"), QStringLiteral("۳۰۰٬۰۰۰ تومان")},
        {QStringLiteral("Max"), QStringLiteral("۶۰ روز · پیش\u200cخرید · for teams"), QStringLiteral("۹۰۰٬۰۰۰ تومان"),
         QStringLiteral("۱٬۲۰۰٬۰۰۰")},
        {QStringLiteral("Team"), QStringLiteral("۳۰ روز"), QStringLiteral("بزودی")},
        {QStringLiteral("Wait"), QStringLiteral("۳۰ روز"), QStringLiteral("در انتظار")},
    };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Fixture::tileTexts(tiles[i]), expected[i]);
    QVERIFY(tiles[0]->hasAction());
    QVERIFY(tiles[1]->hasAction());
    // A tier that is coming soon or already waited for is listed but cannot be picked.
    QVERIFY(!tiles[2]->hasAction());
    QVERIFY(!tiles[3]->hasAction());
    QVERIFY(tiles[1]->findChild<KitLabel *>(QStringLiteral("tileListPrice"))->font().strikeOut());

    QTest::mouseClick(tiles[0], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(picking->done, kWaitMs);
    QCOMPARE((*picking->value)->id, QStringLiteral("t-pro"));
}

void TestCheckoutFlow::unnamedTierIsBoughtUnderProductName()
{
    Fixture f;
    // 100 is positive, so the pay-method sheet opens, but far below the tier's 300000, so the
    // gateway tile is the one that can answer.
    f.walletBalance(100);
    auto buying = start(f.flow->buyProduct(storetest::product(kTiers), {}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    QTest::mouseClick(f.tiles().first(), Qt::LeftButton);
    // The tier sheet would satisfy a check for any sheet. The wallet tile exists only on the
    // pay-method sheet, so finding it shows that the flow has moved on.
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet() && f.tile(QStringLiteral("walletTile")), kWaitMs);
    QCOMPARE(f.sheetHeader().first(), QStringLiteral("خرید Claude"));
    // Scripting the answer this late is still in time, since the checkout request is sent only
    // after the tap on the gateway tile.
    f.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({"activated":true})"));
    QTest::mouseClick(f.tile(QStringLiteral("gatewayTile")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    // The tier is bought under its own id, always as package 0.
    QCOMPARE(f.server.lastRequest().jsonBody(), storetest::jsonObject(R"({"productId":"t-pro","planIndex":0})"));
    QCOMPARE(f.infoText(), kDone);
}

void TestCheckoutFlow::preorderTierAsksFirst()
{
    Fixture f;
    // An empty wallet leaves out the pay-method sheet, so the button in the preorder dialog is the
    // last tap before the request.
    f.walletBalance(0);
    f.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({"activated":true})"));
    auto buying = start(f.flow->buyProduct(storetest::product(kTiers), {}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    QTest::mouseClick(f.tiles().at(1), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog(QStringLiteral("preorderDialog")), kWaitMs);
    QWidget *dialog = f.dialog(QStringLiteral("preorderDialog"));
    auto *notice = dialog->findChild<NoticeBox *>(QStringLiteral("preorderNotice"));
    QVERIFY(notice->tone() == Tone::info);
    // The title and the 60 days come from the picked tier. The text must say that the days count
    // from the handing over of the account, not from the payment.
    QCOMPARE(notice->paragraph(),
             QStringLiteral("Max پیش\u200cخرید است. پس از پرداخت، اکانت بلافاصله تحویل داده نمی\u200cشود؛ ابتدا اکانت "
                            "توسط ما تست و تایید می\u200cشود و سپس به شما اختصاص می\u200cیابد. ۶۰ روز اشتراک از "
                            "لحظه\u200cی تخصیص شروع می\u200cشود، نه از لحظه\u200cی پرداخت."));
    // Showing the dialog must not send anything. The purchase goes out only after the buyer
    // continues.
    QCOMPARE(f.posts("/purchases/checkout"), 0);
    QTest::mouseClick(dialog->findChild<PanelButton *>(QStringLiteral("preorderContinue")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    QCOMPARE(f.server.lastRequest().jsonBody(), storetest::jsonObject(R"({"productId":"t-max","planIndex":0})"));
}

// Follows the second package from tap to request: its price of 270000 is the amount asked for, and
// its position, counted from 0, is sent as planIndex 1.
void TestCheckoutFlow::chosenPackageIndexIsSent()
{
    Fixture f;
    // Well above 270000, so the wallet tile can be tapped and the request carries the wallet
    // method.
    f.walletBalance(5000000);
    f.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({"activated":true})"));
    auto buying = start(f.flow->buyProduct(storetest::product(kTwoPlans), {}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    QCOMPARE(f.sheetHeader(),
             QStringList({QStringLiteral("انتخاب پکیج Duo"), QStringLiteral("مدت اشتراک را انتخاب کنید.")}));
    QCOMPARE(Fixture::tileTexts(f.tiles().at(1)),
             QStringList({QStringLiteral("۹۰ روزه"), QStringLiteral("۹۰ روز"), QStringLiteral("۲۷۰٬۰۰۰ تومان")}));
    QTest::mouseClick(f.tiles().at(1), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.tile(QStringLiteral("walletTile")), kWaitMs);
    // The package's price is what the sheet asks for.
    QCOMPARE(f.sheetHeader(),
             QStringList({QStringLiteral("خرید Duo"), QStringLiteral("مبلغ قابل پرداخت: ۲۷۰٬۰۰۰ تومان")}));
    QTest::mouseClick(f.tile(QStringLiteral("walletTile")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    QCOMPARE(f.server.lastRequest().jsonBody(),
             storetest::jsonObject(R"({"productId":"p-two","planIndex":1,"method":"wallet"})"));
}

// One package and an empty wallet leave nothing to choose, so the purchase runs through without a
// sheet or a tap.
void TestCheckoutFlow::onePackageUsesProductPrice()
{
    Fixture f;
    f.walletBalance(0);
    f.server.on("POST", "/purchases/checkout", ScriptedAnswer::json(200, R"({})"));
    testsupport::await(f.flow->buyProduct(storetest::product(kOnePlan), {}));
    QCOMPARE(f.server.lastRequest().jsonBody(), storetest::jsonObject(R"({"productId":"p-one","planIndex":0})"));
    // Neither a gateway nor an activation: the client's amount is the product's own price.
    QCOMPARE(f.infoText(), orderRegistered(QStringLiteral("۵۰٬۰۰۰")));
}

void TestCheckoutFlow::answerIsHandled_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("info"); // empty: no dialog
    QTest::addColumn<int>("bumps");
    QTest::addColumn<int>("launches");
    QTest::addColumn<int>("polls");
    QTest::addColumn<bool>("launcherAccepts");

    // An activation comes before a payment address: although the answer holds both, nothing is
    // launched.
    QTest::newRow("activated") << QByteArray(R"({"activated":true,"paymentUrl":"https://pay.example/x"})") << kDone
                               << 1 << 0 << 0 << true;
    // Only the JSON value true counts as activated. The string "true" is passed over, and the
    // amount falls back to the client's 700.
    QTest::newRow("activated only as true") << QByteArray(R"({"activated":"true"})")
                                            << orderRegistered(QStringLiteral("۷۰۰")) << 0 << 0 << 0 << true;
    // An amount in the answer, here 1250000, takes the place of the 700 given by the client.
    QTest::newRow("answer's amount") << QByteArray(R"({"amount":1250000})")
                                     << orderRegistered(QStringLiteral("۱٬۲۵۰٬۰۰۰")) << 0 << 0 << 0 << true;
    // An empty address counts as no address, so the order is reported as registered and not as a
    // gateway that failed to open.
    QTest::newRow("client's amount") << QByteArray(R"({"paymentUrl":""})") << orderRegistered(QStringLiteral("۷۰۰"))
                                     << 0 << 0 << 0 << true;
    QTest::newRow("gateway and poll") << QByteArray(R"({"paymentUrl":"https://pay.example/o1","orderId":"o1"})")
                                      << QString() << 0 << 1 << 1 << true;
    // The gateway still opens, but without an order id there is nothing to follow, so no poll
    // starts.
    QTest::newRow("gateway without order") << QByteArray(R"({"paymentUrl":"https://pay.example/o1"})") << QString()
                                           << 0 << 1 << 0 << true;
    // The launcher was asked, so one launch is counted. Its refusal is told to the buyer, and no
    // poll starts for a payment page that never opened.
    QTest::newRow("gateway refuses") << QByteArray(R"({"paymentUrl":"https://pay.example/o1","orderId":"o1"})")
                                     << kGatewayOpenFailed << 0 << 1 << 0 << false;
    // An address of another scheme is turned down before the launcher, hence no launch although
    // the launcher would have accepted it.
    QTest::newRow("not a web address") << QByteArray(R"({"paymentUrl":"javascript:go","orderId":"o1"})")
                                       << kGatewayOpenFailed << 0 << 0 << 0 << true;
}

void TestCheckoutFlow::answerIsHandled()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, info);
    QFETCH(int, bumps);
    QFETCH(int, launches);
    QFETCH(int, polls);
    QFETCH(bool, launcherAccepts);
    // The poll waits at a gate that never opens, so it stays at its first wait.
    testsupport::Gate never;
    Fixture f([&never](std::chrono::milliseconds) -> QCoro::Task<> { co_await never.pass(); });
    f.launcherAccepts = launcherAccepts;
    const int ticks = refreshTick().value();

    // Returns although a poll may have begun. The poll runs on by itself, which is why it can be
    // found waiting at the gate below.
    testsupport::await(f.flow->handleCheckoutResult(storetest::jsonObject(answer), 700));

    QCOMPARE(f.infoText(), info);
    QCOMPARE(refreshTick().value() - ticks, bumps);
    QCOMPARE(f.launched.size(), launches);
    // The generation starts at 0 in a new flow and rises by one with each poll, so here it equals
    // the number of polls started.
    QCOMPARE(f.flow->pollGeneration(), polls);
    QCOMPARE(never.waiting, polls);
    // The page goes, then the gate lets the poll look: it ends there instead
    // of outliving the test.
    f.layers.reset();
    never.open();
    QTRY_COMPARE(never.waiting, 0);
}

void TestCheckoutFlow::failuresAreTold_data()
{
    QTest::addColumn<bool>("fromWallet");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("bumps");

    const QString refused = QStringLiteral("موجودی کافی نیست.");
    // A lost answer is the one failure that moves the refresh tick, because the wallet may have
    // been charged.
    QTest::newRow("wallet, no answer") << true << ScriptedAnswer::dropped() << kUnknownOutcome << 1;
    // The server did answer, so the outcome is known. Its own message is shown and the tick stays
    // as it was.
    QTest::newRow("wallet, 503") << true << ScriptedAnswer::error(503, QStringLiteral("سرور در دسترس نیست."))
                                 << QStringLiteral("سرور در دسترس نیست.") << 0;
    QTest::newRow("wallet, refused") << true << ScriptedAnswer::error(409, refused) << refused << 0;
    // The same lost answer as in the first row, but no wallet money is at stake, so the plain
    // connection text is enough.
    QTest::newRow("gateway, no answer") << false << ScriptedAnswer::dropped() << kNoConnection << 0;
    QTest::newRow("not an object") << true << ScriptedAnswer::json(200, "[]") << kPurchaseFailed << 0;
    // The address alone would be good enough to open. The number in place of an order id rejects
    // the whole answer before anything is launched.
    QTest::newRow("order id of another type")
        << false << ScriptedAnswer::json(200, R"({"paymentUrl":"https://pay.example","orderId":5})")
        << kPurchaseFailed << 0;
    // The string "5" is not converted into a number. A field of the wrong type makes the answer
    // unusable.
    QTest::newRow("amount of another type")
        << false << ScriptedAnswer::json(200, R"({"amount":"5"})") << kPurchaseFailed << 0;
}

void TestCheckoutFlow::failuresAreTold()
{
    QFETCH(bool, fromWallet);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, info);
    QFETCH(int, bumps);
    Fixture f;
    // 1000000 covers the price of 50000 and brings up the sheet for the tap below. 0 sends the
    // purchase to the gateway with no tap.
    f.walletBalance(fromWallet ? 1000000 : 0);
    f.server.on("POST", "/purchases/checkout", answer);
    const int ticks = refreshTick().value();
    auto buying = start(f.flow->buyProduct(storetest::product(kOnePlan), {}));
    if (fromWallet) {
        QTRY_VERIFY_WITH_TIMEOUT(f.tile(QStringLiteral("walletTile")), kWaitMs);
        QTest::mouseClick(f.tile(QStringLiteral("walletTile")), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    // The flow tells failures in its dialog and ends normally. Callers get no exception to handle.
    QVERIFY(!buying->error);
    QCOMPARE(f.infoText(), info);
    QCOMPARE(refreshTick().value() - ticks, bumps);
    QCOMPARE(f.loaders(), 0);
    QVERIFY(!f.flow->busy());
    QVERIFY(f.launched.isEmpty());
}

// Unlike a purchase, a renewal paid from the wallet does not report an unknown outcome when its
// answer is lost: it shows the plain connection text and leaves the tick alone.
void TestCheckoutFlow::renewalWithoutAnswerIsNotBumped()
{
    Fixture f;
    f.walletBalance(1000000);
    f.server.on("POST", "/purchases/renew", ScriptedAnswer::dropped());
    // The subscription has no title of its own, so the sheet's header names the product.
    Subscription sub = readSubscription(storetest::jsonObject(
        R"({"id":"s1","renewPrice":200000,"product":{"id":"p","name":"GPT"}})"));
    const int ticks = refreshTick().value();
    auto renewing = start(f.flow->renewSubscription(sub));
    QTRY_VERIFY_WITH_TIMEOUT(f.tile(QStringLiteral("walletTile")), kWaitMs);
    QCOMPARE(f.sheetHeader().first(), QStringLiteral("تمدید GPT"));
    QTest::mouseClick(f.tile(QStringLiteral("walletTile")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(renewing->done, kWaitMs);
    QCOMPARE(f.infoText(), kNoConnection);
    QCOMPARE(refreshTick().value(), ticks);
    QCOMPARE(f.loaders(), 0);
    QVERIFY(!f.flow->busy());
}

// Checks that a renewal states its method even for the gateway, and that an unusable answer gets
// the renewal text and not the purchase one.
void TestCheckoutFlow::renewalSendsMethod()
{
    Fixture f;
    f.walletBalance(0);
    f.server.on("POST", "/purchases/renew", ScriptedAnswer::json(200, R"({"activated":true})"));
    Subscription sub = readSubscription(storetest::jsonObject(
        R"({"id":"s9","title":"  ","renewPrice":200000,"product":{"id":"p","name":"GPT"}})"));
    testsupport::await(f.flow->renewSubscription(sub));
    QCOMPARE(f.server.lastRequest().jsonBody(),
             storetest::jsonObject(R"({"subscriptionId":"s9","method":"gateway"})"));
    QCOMPARE(f.infoText(), kDone);

    f.server.on("POST", "/purchases/renew", ScriptedAnswer::json(200, R"({"orderId":7})"));
    // The first outcome is still on screen. It has to be closed and gone before the second
    // renewal, or infoText() could read the old dialog.
    f.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(!f.topModal(), kWaitMs);
    testsupport::await(f.flow->renewSubscription(sub));
    QCOMPARE(f.infoText(), kRenewalFailed);
}

void TestCheckoutFlow::busyRefusesSecondPurchase()
{
    Fixture f;
    auto first = start(f.flow->buyProduct(storetest::product(kTwoPlans), {}));
    QTRY_VERIFY_WITH_TIMEOUT(f.sheet(), kWaitMs);
    QWidget *sheet = f.sheet();
    // Both calls return at once because the flow is busy. Had either been let in, it would have
    // stopped at a sheet of its own and the await would hang.
    testsupport::await(f.flow->buyProduct(storetest::product(kTwoPlans), {}));
    testsupport::await(f.flow->renewSubscription(Subscription()));
    QCOMPARE(f.layers->routeCount(RouteLayer::modal), 1);
    // The same widget, not just the same number: the refused calls must not have replaced the open
    // sheet.
    QCOMPARE(f.sheet(), sheet);
    f.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(first->done, kWaitMs);
    QVERIFY(!f.flow->busy());
}

// The page goes while the purchase is in flight: its loader still goes, and
// only it, and nothing is shown for a page that is not there.
void TestCheckoutFlow::pageGoneMidPurchaseClosesLoaderOnce()
{
    Fixture f;
    f.walletBalance(0);
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"activated":true})");
    // Keeps the request open long enough for the test to see the loader and close the page before
    // the answer arrives.
    slow.delayMs = 300;
    f.server.on("POST", "/purchases/checkout", slow);
    const int ticks = refreshTick().value();
    auto buying = start(f.flow->buyProduct(storetest::product(kOnePlan), {}));
    QTRY_COMPARE_WITH_TIMEOUT(f.loaders(), 1, kWaitMs);

    // A dialog of another page's opens meanwhile; then the page goes.
    auto *other = new QWidget;
    other->resize(200, 100);
    // This dialog now lies above the loader. Closing whatever is on top, and not the purchase's
    // own loader, would remove it and fail the checks below.
    f.layers->pushModal(other, ModalOptions{});
    f.closePage();
    // The flow is destroyed while its purchase is still running, so from here on the running task
    // must manage without it.
    QVERIFY(!f.flow);

    QTRY_VERIFY_WITH_TIMEOUT(buying->done, kWaitMs);
    QVERIFY(!buying->error);
    QCOMPARE(f.loaders(), 0);
    QVERIFY(f.layers->contains(other));
    // The answer is not read for a page that is not there.
    QCOMPARE(refreshTick().value(), ticks);
    QCOMPARE(f.layers->routeCount(RouteLayer::modal), 1);
}

void TestCheckoutFlow::paymentDoneBumpsWithoutPage()
{
    Fixture f;
    // Takes the flow away from the page so that it can outlive it. The parent has to be cleared
    // before the page closes, or both the page and this pointer would delete the flow.
    std::unique_ptr<CheckoutFlow> flow(f.flow.data());
    flow->setParent(nullptr);
    f.closePage();
    QVERIFY(!flow->isMounted());
    const int ticks = refreshTick().value();
    // The payment is a fact whether or not anyone is looking, so the tick moves. Only the dialog
    // is left out.
    flow->showPaymentDone(QStringLiteral("gift"));
    QCOMPARE(refreshTick().value(), ticks + 1);
    QVERIFY(!f.topModal());
    flow->showInfo(QStringLiteral("x"));
    QVERIFY(!f.topModal());
}

void TestCheckoutFlow::infoClosesFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestCheckoutFlow::infoClosesFromTheKeyboard()
{
    QFETCH(int, key);
    Fixture f;
    f.flow->showInfo(QStringLiteral("x"));
    QTRY_VERIFY(f.dialog(QStringLiteral("checkoutInfo")));
    // The key goes to whatever holds the focus, so the test also proves that the dialog takes the
    // focus when it opens. Sending the key straight to the dialog would hide a missing focus.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key(key));
    QTRY_VERIFY(!f.dialog(QStringLiteral("checkoutInfo")));
}

// Follows an order that never leaves "pending": 60 waits of 3 seconds make 3 minutes, then 68
// waits of 15 seconds make 17 more, so the poll gives up after 20 minutes without a word.
void TestCheckoutFlow::pollWaitsThenSlowsAndEndsSilently()
{
    Fixture f;
    f.server.on("GET", "/purchases/me", ordersAnswer(orders(QStringLiteral("o1"), QStringLiteral("pending"))));
    const int ticks = refreshTick().value();
    testsupport::await(f.flow->pollOrderPayment(QStringLiteral("o1")));

    QCOMPARE(f.waits.size(), 128);
    QCOMPARE(f.waits.count(3s), 60);
    // Entries 59 and 60 are the two sides of the change of pace: the sixtieth wait is still short,
    // and the one after it is the first long one.
    QCOMPARE(f.waits.at(59), std::chrono::milliseconds(3s));
    QCOMPARE(f.waits.at(60), std::chrono::milliseconds(15s));
    QCOMPARE(f.waits.count(15s), 68);
    // One look for each wait, so the poll waits before its first look and does not look again
    // after its last.
    QCOMPARE(f.server.requestCount("GET", "/purchases/me"), 128);
    QCOMPARE(f.server.lastRequest().query.queryItemValue(QStringLiteral("id")), QStringLiteral("o1"));
    QVERIFY(!f.topModal());
    QCOMPARE(refreshTick().value(), ticks);

    // An empty order id is never followed.
    testsupport::await(f.flow->pollOrderPayment(QString()));
    // Still 1 from the poll above: an empty id returns before it counts as a new poll.
    QCOMPARE(f.flow->pollGeneration(), 1);
}

void TestCheckoutFlow::pollSettles_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("bumps");

    QTest::newRow("paid") << "paid" << QString() << kDone << 1;
    QTest::newRow("paid, queued") << "paid" << "queued"
                                  << QStringLiteral("پرداخت انجام شد ✅ ظرفیت فعلاً پر است؛ در صف هستی و با خالی شدنِ "
                                                    "جا، اشتراکت خودکار فعال می\u200cشود.")
                                  << 1;
    QTest::newRow("paid, preorder") << "paid" << "preorder"
                                    << QStringLiteral("پرداخت انجام شد ✅ پیش\u200cخریدت ثبت شد و پس از تأیید فعال "
                                                      "می\u200cشود.")
                                    << 1;
    QTest::newRow("paid, gift") << "paid" << "gift" << QStringLiteral("پرداخت انجام شد ✅ هدیه ثبت شد.") << 1;
    // A delivery the flow does not know falls back to the plain success text, so a new kind on the
    // server still reads as paid.
    QTest::newRow("paid, other") << "paid" << "later" << kDone << 1;
    // A refund puts money back into the wallet, so it moves the tick like a payment does. Failed
    // and canceled orders change nothing and do not.
    QTest::newRow("refunded") << "refunded" << QString() << kRefunded << 1;
    QTest::newRow("failed") << "failed" << QString() << kIncomplete << 0;
    QTest::newRow("canceled") << "canceled" << QString() << kIncomplete << 0;
}

// Three looks: the order is missing, then pending, then settled.
void TestCheckoutFlow::pollSettles()
{
    QFETCH(QString, status);
    QFETCH(QString, delivery);
    QFETCH(QString, info);
    QFETCH(int, bumps);
    Fixture f;
    int looks = 0;
    f.server.onHandler("GET", "/purchases/me", [&](const testsupport::RecordedRequest &) {
        ++looks;
        // An order not yet in the list is no failure. The poll has to keep looking.
        if (looks == 1)
            return ordersAnswer(QJsonArray{});
        if (looks == 2)
            return ordersAnswer(orders(QStringLiteral("o1"), QStringLiteral("pending")));
        return ordersAnswer(orders(QStringLiteral("o1"), status, delivery));
    });
    const int ticks = refreshTick().value();
    testsupport::await(f.flow->pollOrderPayment(QStringLiteral("o1")));
    // Exactly three: the poll goes on past the first two answers and stops at the settled one.
    QCOMPARE(looks, 3);
    QCOMPARE(f.infoText(), info);
    QCOMPARE(refreshTick().value() - ticks, bumps);
}

void TestCheckoutFlow::secondPurchaseEndsFirstPoll()
{
    testsupport::Gate gate;
    Fixture f([&gate](std::chrono::milliseconds) -> QCoro::Task<> { co_await gate.pass(); });
    f.server.on("GET", "/purchases/me", ordersAnswer(QJsonArray{}));
    f.walletBalance(0);
    f.server.on("POST", "/purchases/checkout",
                ScriptedAnswer::json(200, R"({"paymentUrl":"https://pay.example/a","orderId":"a"})"));
    // Ends as soon as the gateway is open, with the poll held at the gate. Busy is clear by then,
    // so the second purchase below is accepted.
    testsupport::await(f.flow->buyProduct(storetest::product(kOnePlan), {}));
    QCOMPARE(gate.waiting, 1);
    f.server.on("POST", "/purchases/checkout",
                ScriptedAnswer::json(200, R"({"paymentUrl":"https://pay.example/b","orderId":"b"})"));
    testsupport::await(f.flow->buyProduct(storetest::product(kOnePlan), {}));
    // Starting the second poll does not wake the first. Both are still waiting, and the first can
    // find out that it is out of date only when its wait ends.
    QCOMPARE(gate.waiting, 2);
    QCOMPARE(f.flow->pollGeneration(), 2);
    QCOMPARE(f.launched.size(), 2);

    const int seen = f.server.requests().size();
    gate.open();
    // Five more requests give the older poll a fair chance to look too. Checking right after the
    // gate opens could pass before it had run at all.
    QVERIFY(f.server.waitForRequests(seen + 5));
    QStringList looked;
    for (const testsupport::RecordedRequest &r : f.server.requests())
        if (r.path == QLatin1String("/purchases/me"))
            looked << r.query.queryItemValue(QStringLiteral("id"));
    // The first poll must stop before its next look, so its order is never asked about, not even
    // once.
    QVERIFY(!looked.contains(QStringLiteral("a")));
    QVERIFY(looked.contains(QStringLiteral("b")));
}

void TestCheckoutFlow::pollStopsWithPage()
{
    testsupport::Gate gate;
    Fixture f([&gate](std::chrono::milliseconds) -> QCoro::Task<> { co_await gate.pass(); });
    // The order is already paid, so a single look after the page is gone would move the tick and
    // fail the test.
    f.server.on("GET", "/purchases/me", ordersAnswer(orders(QStringLiteral("o1"), QStringLiteral("paid"))));
    auto polling = start(f.flow->pollOrderPayment(QStringLiteral("o1")));
    QCOMPARE(gate.waiting, 1);
    f.closePage();
    const int ticks = refreshTick().value();
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(polling->done, kWaitMs);
    // The poll checks for its page when the wait ends and before it asks the server, so no request
    // goes out.
    QCOMPARE(f.server.requestCount("GET", "/purchases/me"), 0);
    QCOMPARE(refreshTick().value(), ticks);
}

// Saves a picture of each dialog in both themes and two widths. The checks cover only that
// something opens, can be saved and closes. How it looks is left to the eye.
void TestCheckoutFlow::renderScreens()
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1100, 800)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            // Takes the opener as a generic parameter because the started tasks have different
            // result types. A failed check returns from this lambda only, so the remaining
            // pictures are still taken.
            auto shoot = [&](const QString &name, auto open) {
                Fixture f;
                f.layers->resize(size);
                // Lies between the two amounts used below: 390000 shows the wallet tile as too
                // short, and 90000 shows it as payable.
                f.walletBalance(120000);
                auto running = open(f);
                QTRY_VERIFY_WITH_TIMEOUT(f.topModal(), kWaitMs);
                // Gives the dialog time to come to rest, so that the picture does not catch it
                // while it is still opening.
                QTest::qWait(450);
                QVERIFY(testsupport::saveScreen(*f.layers, QStringLiteral("checkout-%1-%2").arg(name, tag)));
                f.dismiss();
                QTRY_VERIFY_WITH_TIMEOUT(running->done, kWaitMs);
            };
            shoot(QStringLiteral("packages"), [](Fixture &f) {
                return start(f.flow->pickPlan(storetest::product(
                    R"({"id":"p","name":"ChatGPT Plus","plans":[{"days":30,"price":390000},)"
                    R"({"days":90,"price":1050000},{"days":180,"price":1990000}]})")));
            });
            shoot(QStringLiteral("plans"), [](Fixture &f) {
                return start(f.flow->pickTier(storetest::product(kTiers), {QStringLiteral("t-wait")}));
            });
            shoot(QStringLiteral("pay-short"),
                  [](Fixture &f) { return start(f.flow->choosePayMethod(390000, QStringLiteral("خرید ChatGPT Plus"))); });
            shoot(QStringLiteral("pay-enough"),
                  [](Fixture &f) { return start(f.flow->choosePayMethod(90000, QStringLiteral("پیش\u200cخرید Max"))); });
            shoot(QStringLiteral("preorder"), [](Fixture &f) {
                ProductTier tier = storetest::product(kTiers).tiers.at(1);
                return start(f.flow->confirmPreorder(tier));
            });
            shoot(QStringLiteral("info"), [](Fixture &f) {
                // The task ends while its dialog stays open for the picture. The amount in the
                // answer, 390000, is shown in place of the client's 0.
                auto shown = start(f.flow->handleCheckoutResult(storetest::jsonObject(R"({"amount":390000})"), 0));
                return shown;
            });
            shoot(QStringLiteral("unknown-outcome"), [](Fixture &f) {
                f.flow->showInfo(kUnknownOutcome);
                // showInfo() gives no task to wait for, so an empty one that is already finished
                // stands in, and the check after the dismissal passes at once.
                return start(QCoro::Task<>([]() -> QCoro::Task<> { co_return; }()));
            });
        }
    }
}

QTEST_MAIN(TestCheckoutFlow)
#include "tst_checkout_flow.moc"
