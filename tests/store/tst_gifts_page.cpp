// The gifts page against a real test panel: what it shows of an overview,
// how it buys a gift from the wallet or the gateway and follows the gateway
// payment on virtual time, how it cancels and claims, and when it reads the
// overview again.

#include "client/core/api_error.h"
#include "client/core/app_lifecycle.h"
#include "client/core/inbox_counts.h"
#include "client/core/persian_format.h"
#include "client/core/refresh_tick.h"
#include "client/store/checkout_flow.h"
#include "client/store/gift.h"
#include "client/store/gift_form.h"
#include "client/store/gift_history_row.h"
#include "client/store/gift_plan_tile.h"
#include "client/store/gift_product_row.h"
#include "client/store/gifts_page.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/empty_state.h"
#include "client/ui/icon_action.h"
#include "client/ui/error_state.h"
#include "client/ui/kit_label.h"
#include "client/ui/lazy_column.h"
#include "client/ui/notice_box.h"
#include "client/ui/offer_card.h"
#include "client/ui/page_body.h"
#include "client/ui/panel_button.h"
#include "client/ui/section_header.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/shown_text.h"
#include "client/ui/snackbar.h"
#include "client/ui/status_badge.h"
#include "tests/store/store_ui_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/huge_texts.h"
#include "tests/support/screens.h"
#include "tests/support/stall_watch.h"
#include "tests/support/virtual_timers.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTest>

#include <chrono>

using namespace tarovel;
using namespace std::chrono_literals;
using storetest::kWaitMs;
using testsupport::ScriptedAnswer;

// Drives the gifts page through its own widgets and judges it by what leaves it: the requests the
// test server recorded, the refresh tick, the snack bars, the launched addresses and the sleepers
// on virtual time. Each page test builds a Rig, scripts the server's answers, opens the page,
// fills the form or presses a button, and waits for the outcome. The answer for the overview has
// to be in place before open(), because opening already reads it. Checks that something did not
// happen go through settle() where a request could still be on its way. Time moves when a test
// advances the timers, so the payment poll's 200 seconds pass at once.
Q_DECLARE_METATYPE(testsupport::ScriptedAnswer)

namespace {

// The phone size is what open() uses by default. Tests that need every history row laid out pass a
// much taller size instead, because the rows are made as they come into view.
constexpr QSize kPhone{420, 1000};
constexpr QSize kDesktop{1200, 1000};

const QString kPhoneIncomplete = QStringLiteral("شمارهٔ موبایل گیرنده را کامل بنویسید.");
const QString kSent = QStringLiteral("هدیه فرستاده شد.");
const QString kReturnAfterPayment = QStringLiteral("پس از پرداخت به اپ برگردید.");
const QString kNoAnswer =
    QStringLiteral("پاسخ سرور نرسید. پیش از خریدِ دوباره، «سابقهٔ هدیه\u200cها» را همین پایین ببینید.");
const QString kBuyFailed = QStringLiteral("خرید هدیه ناموفق بود.");
const QString kPaidAndSent = QStringLiteral("پرداخت انجام شد و هدیه فرستاده شد.");
const QString kNoConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kLoadFailed = QStringLiteral("خطا در دریافت هدیه\u200cها");
const QString kActivated = QStringLiteral("هدیه فعال شد؛ از «اشتراک من» وارد شوید.");
const QString kActivate = QStringLiteral("فعال\u200cسازی");
const QString kAddToCurrent = QStringLiteral("اضافه به اشتراک فعلی");

// Price and name reappear in the expected texts and in the exact purchase body: 890000 becomes
// ۸۹۰٬۰۰۰ on the pay button and stays a plain number in the request. Changing a value here means
// changing those too.
const QByteArray kGpt =
    R"({"id":"p-gpt","productName":"ChatGPT Plus","type":"gpt","price":890000,"durationDays":30})";
const QByteArray kClaude =
    R"({"id":"p-claude","productName":"Claude Pro","type":"claude","price":950000,"durationDays":60,"preorder":true})";
// The order matters: the page selects the first plan, so a test that picks nothing buys p-gpt at
// 890000. This array is built at start-up from the two above and must stay below them, since
// objects in one source file are initialised from top to bottom.
const QByteArray kPlans = "[" + kGpt + "," + kClaude + "]";
const QString kGatewayUrl = QStringLiteral("https://pay.tarovel.example/gift/g1");

QByteArray overviewJson(qint64 wallet, const QByteArray &plans = kPlans, const QByteArray &received = "[]",
                        const QByteArray &sent = "[]", const QString &myName = QStringLiteral("سارا"))
{
    // The wallet is filled in first and brings only digits, then the other four go in with a
    // single call. That call replaces its markers in one pass, so a percent sign inside a plan or
    // a message is not taken for another marker. The name is put between quotes unescaped, so it
    // must not hold a quote or a backslash.
    return QStringLiteral(R"({"wallet":%1,"myName":"%2","plans":%3,"received":%4,"sent":%5})")
        .arg(wallet)
        .arg(myName, QString::fromUtf8(plans), QString::fromUtf8(received), QString::fromUtf8(sent))
        .toUtf8();
}

ScriptedAnswer gatewayAnswer(const QString &giftId = QStringLiteral("g1"), const QString &url = kGatewayUrl)
{
    // Both the id and the address are needed for a followed payment: the page opens the address
    // and polls the overview for a sent gift with this id. Tests that leave one of them out write
    // their own answer.
    return ScriptedAnswer::json(
        200, QStringLiteral(R"({"giftId":"%1","paymentUrl":"%2"})").arg(giftId, url).toUtf8());
}

// A page of its own over its own test panel, notifiers, lifecycle and time.
struct Rig : storetest::StoreFixture
{
    // These four are handed to the page in open(). As members of Rig they are destroyed before the
    // members of its base, and the page lives in the base's layers, so the destructor has to empty
    // the layers while these still exist.
    RefreshTick tick;
    InboxCounts inbox;
    AppLifecycle lifecycle;
    testsupport::VirtualTimers timers;
    // Turns null by itself when the page is destroyed, as when a test closes it, so open() can
    // test it inside its wait instead of reading a dead page.
    QPointer<GiftsPage> gifts;
    // Answers for POST /gifts by the action named in the body. The handler looks them up as each
    // request arrives, so a test can change the answer between two purchases: the first may get
    // gift g1 and the next g2.
    QHash<QString, ScriptedAnswer> actions;

    explicit Rig(const QByteArray &overview = overviewJson(0))
    {
        serve(overview);
        // Buying, cancelling and claiming share one path, so the path alone can't pick the answer
        // and the body is read for its action. An action no test scripted gets an empty object
        // with status 200.
        server.onHandler("POST", "/gifts", [this](const testsupport::RecordedRequest &request) {
            return actions.value(request.jsonBody().value(QStringLiteral("action")).toString(),
                                 ScriptedAnswer::json(200, "{}"));
        });
        // A successful claim makes the page read the inbox counts, so every rig has an answer
        // ready for that. A test about the counts replaces it.
        server.on("GET", "/inbox", ScriptedAnswer::json(200, R"({"gifts":0,"invites":0})"));
    }

    // The page goes first: its poll sleeps on the timers, its handlers hold the notifiers.
    ~Rig() { layers.reset(); }

    // Takes the place of the overview served before. The page sees the new one at its next read,
    // so a test that calls this on an open page must also cause a read, by the tick, the poll or a
    // retry.
    void serve(const QByteArray &overview) { server.on("GET", "/gifts", ScriptedAnswer::json(200, overview)); }
    void answer(const QString &action, const ScriptedAnswer &scripted) { actions.insert(action, scripted); }
    int reads() const { return server.requestCount("GET", QStringLiteral("/gifts")); }

    // Goes through all recorded requests and keeps the bodies of one action in the order they
    // came. Tests wait on the size of this list and take first() after making sure it isn't empty.
    QList<QJsonObject> posts(const QString &action) const
    {
        QList<QJsonObject> bodies;
        for (const testsupport::RecordedRequest &request : server.requests()) {
            if (request.method == "POST" && request.path == u"/gifts"
                && request.jsonBody().value(QStringLiteral("action")).toString() == action)
                bodies << request.jsonBody();
        }
        return bodies;
    }

    // inShell: inside a shell section's scope, as the home shell holds it (no app bar).
    bool open(QSize size = kPhone, bool inShell = false)
    {
        // Built afresh by every call, after the test has set its answers. The first load counts as
        // over when the page stops loading, whether it got an overview or an error, so tests of
        // failed loads open the page the same way and then look at loadError().
        gifts = new GiftsPage(*api, tick, inbox, lifecycle, timers);
        // The scope wraps the page and becomes the widget that is shown, while gifts still points
        // at the page itself, so the rest of the rig works alike in both cases.
        QWidget *shown = inShell ? static_cast<QWidget *>(new ShellSectionScope(gifts)) : gifts.data();
        if (!show(shown, size))
            return false;
        // Snack bars stay to be read.
        layers->setSnackDurationOverride(10min);
        // The pointer is checked first because the wait runs the event loop, in which the page
        // could go away. A load that outlasts kWaitMs makes this false and the caller's QVERIFY
        // fail.
        return QTest::qWaitFor([this] { return gifts && !gifts->isLoading(); }, kWaitMs);
    }

    // Asks whether the widget would be visible when the layers are, which looks at the hidden
    // state of the widget and its parents up to there. It does not depend on scrolling: a row
    // below the fold still counts as shown. A null widget counts as not shown.
    bool shows(const QWidget *w) const { return w && w->isVisibleTo(layers.get()); }

    // Empty when no such dialog is open, so a test can compare with an empty string to say that no
    // hint appeared. Line separators in the label are turned back into newlines to match the text
    // as written.
    QString infoText() const
    {
        QWidget *info = dialog(QStringLiteral("checkoutInfo"));
        if (!info)
            return {};
        return info->findChild<KitLabel *>(QStringLiteral("infoMessage"))
            ->text()
            .replace(QChar::LineSeparator, QLatin1Char('\n'));
    }

    // Null both when nothing is open and when the topmost layer is something else, such as the
    // payment sheet. The same call therefore serves to wait for the dialog to appear and to wait
    // for it to go.
    ConfirmDialog *confirmDialog() const { return qobject_cast<ConfirmDialog *>(topModal()); }

    // A missing label reads as an empty text, so the comparison in the test fails with a readable
    // message instead of stopping on a null pointer.
    static QString labelText(const QWidget *in, const QString &name)
    {
        const KitLabel *label = in->findChild<KitLabel *>(name);
        return label ? label->text() : QString();
    }

    // Sets the three fields directly, without key presses. The field's own length limits still
    // apply, so a phone text longer than 16 characters arrives cut.
    void fill(const QString &phone, const QString &name = QStringLiteral("سارا"),
              const QString &message = QStringLiteral("تولدت مبارک"))
    {
        gifts->phoneField()->setText(phone);
        gifts->nameField()->setText(name);
        gifts->form()->messageField()->setPlainText(message);
    }

    // Goes no further than the click. What follows depends on the overview's wallet: at zero the
    // purchase is sent right away, from 1 up the payment sheet opens and a tile has to be picked.
    void pay() { QTest::mouseClick(gifts->form()->payButton(), Qt::LeftButton); }

    // Sends with the form as filled, takes the wallet in the sheet when
    // asked to, and waits for the purchase to be handled.
    bool payAndWait(bool byWallet = false)
    {
        // Counted before the click so that a second purchase in the same test is awaited too, and
        // not mistaken for the first one that is already in the list.
        const qsizetype before = posts(QStringLiteral("buy")).size();
        pay();
        if (byWallet) {
            // The sheet's tiles exist only once it is open, so the wallet tile turning up is the
            // sign that it can be clicked. The wallet must cover the price, or the tile has no
            // action.
            if (!QTest::qWaitFor([this] { return tile(QStringLiteral("walletTile")) != nullptr; }, kWaitMs))
                return false;
            QTest::mouseClick(tile(QStringLiteral("walletTile")), Qt::LeftButton);
        }
        // Both halves are needed. The page is also idle before the request has started, and the
        // request is recorded before its answer has been handled; a new post together with an idle
        // page means the purchase is through.
        return QTest::qWaitFor([&] { return posts(QStringLiteral("buy")).size() > before && !gifts->isBusy(); },
                               kWaitMs);
    }

    // A round trip of the test's own after the page's last request: what the
    // page was answered before has been read by now.
    void settle()
    {
        // Used ahead of checks that a count stayed the same. Without the round trip such a check
        // could pass merely because an unwanted request had not reached the server yet. An
        // exception of another type than ApiError is not caught here.
        try {
            testsupport::await(api->get(QStringLiteral("/settle")));
        } catch (const ApiError &) {
            // Answered with "not found", which is all it is for.
        }
    }

    // Every history row made: the list scrolled into view.
    bool historyMade()
    {
        // The column makes its rows as they come into view, and one jump to the end is enough only
        // in a window tall enough for the whole history. That is why the callers that look at
        // several rows open the page 2400 pixels high or more. An empty history passes at once,
        // with 0 made of 0.
        gifts->body()->verticalScrollBar()->setValue(gifts->body()->verticalScrollBar()->maximum());
        return QTest::qWaitFor(
            [this] { return gifts->history()->madeCount() == gifts->history()->count(); }, kWaitMs);
    }

    // A row that has not been made yet is listed as a question mark, so it shows up in the failure
    // message at its place instead of shifting the ids after it.
    QStringList historyListing() const
    {
        QStringList rows;
        for (int i = 0; i < gifts->history()->count(); ++i) {
            const GiftHistoryRow *row = gifts->historyRow(i);
            rows << (row ? row->gift().id : QStringLiteral("?"));
        }
        return rows;
    }
};

// A snapshot taken before the action under test, filled in the order reads, ticks. Comparing
// against it instead of fixed numbers keeps the reads made while opening the page out of the sum.
struct Counted
{
    int reads;
    int ticks;
};

} // namespace

// The tests share no state but the application and the theme. Each page test makes its own Rig on
// the stack, so a check that fails and returns early still tears down its page, server and timers.
class TestGiftsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after every test and after every row of a table, also when a check failed halfway. It
    // undoes the theme that renderScreens applies, which would otherwise leak into whatever runs
    // next.
    void cleanup() { testsupport::resetTheme(); }

    // Qt Test pairs the slots by name: the one ending in _data fills the table, and the other runs
    // once for each row. The column names and types there must match the QFETCH lines exactly.
    void countsPhoneDigits_data();
    void countsPhoneDigits();
    void phoneRule_data();
    void phoneRule();
    void emptyWalletPaysByGatewayWithoutAsking();
    void walletOpensTheSheet_data();
    void walletOpensTheSheet();
    void answerWithoutAddress_data();
    void answerWithoutAddress();
    void purchaseFailures_data();
    void purchaseFailures();
    void browserRefusalStartsNoPoll();
    void busyHoldsEveryAction();

    void pollReloadsFortyTimesThenStops();
    void secondGatewayGiftEndsFirstPoll();
    void pollFindsTheGift_data();
    void pollFindsTheGift();
    void giftWithoutIdStartsNoPoll();
    void pollEndsWithThePage();

    void offerCards_data();
    void offerCards();
    void historyRows();
    void cancelGift_data();
    void cancelGift();
    void claimGift_data();
    void claimGift();
    void claimReadsInboxCountsOnce_data();
    void claimReadsInboxCountsOnce();

    void loadFailures_data();
    void loadFailures();
    void silentReloadKeepsThePage();
    void resumeReloadsOnlyAfterTwentySeconds();
    void nameIsPrefilledOnce();
    void selectedPlanFollowsTheOffer();
    void tabFollowsThePage();
    void messageKeepsTwoHundredCharacters();
    void hugeTextsDoNotStall();

    void renderScreens();
};

void TestGiftsPage::countsPhoneDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");

    QTest::newRow("ASCII") << QStringLiteral("09121234567") << 11;
    QTest::newRow("Persian") << QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷") << 11;
    QTest::newRow("Arabic-Indic") << QStringLiteral("٠٩١٢١٢٣") << 7;
    // Digits of three scripts add up while the sign, brackets, spaces and hyphen are skipped: 98
    // gives 2, 912 gives 3, then three Persian, two Arabic-Indic and two ASCII digits, 12 in all.
    QTest::newRow("mixed, with separators") << QStringLiteral("+98 (912) ۱۲۳-٤٥67") << 12;
    QTest::newRow("letters only") << QStringLiteral("شماره") << 0;
    QTest::newRow("empty") << QString() << 0;
    // Digits of other scripts do not count, nor do digits outside the BMP.
    QTest::newRow("fullwidth and mathematical") << QStringLiteral("０１２") + QString::fromUcs4(U"\U0001D7CE\U0001D7CF")
                                                << 0;
}

void TestGiftsPage::countsPhoneDigits()
{
    QFETCH(QString, text);
    QFETCH(int, digits);

    // The cast gives QCOMPARE two values of the same type.
    QCOMPARE(countPhoneDigits(text), qsizetype(digits));
}

// Ten digits of any of the three scripts pass, counted on the untrimmed
// text; the number goes out trimmed but otherwise as typed.
void TestGiftsPage::phoneRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused

    QTest::newRow("ten Persian digits") << QStringLiteral("۰۹۱۲۳۴۵۶۷۸") << QStringLiteral("۰۹۱۲۳۴۵۶۷۸");
    // Fifteen characters with the spaces, of which ten are digits. The outer spaces go, while the
    // two inside stay in the number that is sent.
    QTest::newRow("ten ASCII digits with spaces") << QStringLiteral("  091 234 5678 ")
                                                  << QStringLiteral("091 234 5678");
    QTest::newRow("Arabic-Indic and mixed") << QStringLiteral("٠٩١2۳4٥6٧8") << QStringLiteral("٠٩١2۳4٥6٧8");
    QTest::newRow("nine digits") << QStringLiteral("091234567") << QString();
    // Holds 3 + 2 + 2 + 2 = 9 digits in 18 characters. The field keeps 16, which cuts the final
    // space and the hash sign; no digit is lost, so it is refused for the digit count and not for
    // its length.
    QTest::newRow("nine digits among other characters") << QStringLiteral("+(۰۹۱) 23-45 x67 #") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestGiftsPage::phoneRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    Rig rig;
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    QVERIFY(rig.open());
    rig.fill(typed);

    // A refused number must show in three places: in the page's state, in the form's visible
    // notice, and in the absence of a purchase. The settle() comes before the last one so that a
    // request wrongly sent would have been recorded.
    if (sent.isEmpty()) {
        rig.pay();
        QCOMPARE(rig.gifts->formError(), std::optional(kPhoneIncomplete));
        QVERIFY(rig.shows(rig.gifts->form()->errorNotice()));
        QCOMPARE(rig.gifts->form()->errorNotice()->paragraph(), kPhoneIncomplete);
        rig.settle();
        QVERIFY(rig.posts(QStringLiteral("buy")).isEmpty());
        QVERIFY(!rig.gifts->isBusy());
        return;
    }
    // The default rig has an empty wallet, so the click leads straight to the gateway purchase
    // without a sheet to go through.
    QVERIFY(rig.payAndWait());
    QCOMPARE(rig.posts(QStringLiteral("buy")).first().value(QStringLiteral("phone")).toString(), sent);
    QCOMPARE(rig.gifts->formError(), std::nullopt);
    QVERIFY(!rig.gifts->form()->showsError());
}

// The overview's balance decides: below 1 the gateway is taken without a
// sheet, and the wallet is never read.
void TestGiftsPage::emptyWalletPaysByGatewayWithoutAsking()
{
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    QVERIFY(rig.open());
    // The spaces and the newline around the name and the message are there to be trimmed; the body
    // checked below has both without them.
    rig.fill(QStringLiteral("09121234567"), QStringLiteral("  سارا "), QStringLiteral(" تولدت مبارک \n"));
    QVERIFY(rig.payAndWait());

    QVERIFY(!rig.sheet());
    QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/wallet")), 0);
    // Points into the local copy of the request list made on the next line, so that list has to
    // stay alive as long as the pointer is used. The last POST wins, and the page has sent one
    // here.
    const testsupport::RecordedRequest *buy = nullptr;
    const QList<testsupport::RecordedRequest> requests = rig.server.requests();
    for (const testsupport::RecordedRequest &request : requests) {
        if (request.method == "POST")
            buy = &request;
    }
    QVERIFY(buy);
    // Compared byte for byte, which fixes the order of the keys and rules out extra ones. The
    // price goes along with the plan id and has to be the number the plan had in the overview.
    QCOMPARE(buy->body, QStringLiteral(R"({"action":"buy","planId":"p-gpt","phone":"09121234567","fromName":"سارا",)"
                                       R"("message":"تولدت مبارک","method":"gateway","price":890000})")
                            .toUtf8());
    QCOMPARE(rig.launched, QList<QUrl>{QUrl(kGatewayUrl)});
    QCOMPARE(rig.snacks(), QStringList{kReturnAfterPayment});
    // The fields stay until the payment shows up.
    QCOMPARE(rig.gifts->phoneField()->text(), QStringLiteral("09121234567"));
    // One sleeper is the poll waiting out its first 5 seconds; the generation goes from 0 to 1
    // when a poll starts. Other tests read the same pair to show that none was started.
    QCOMPARE(rig.timers.sleepers(), 1);
    QCOMPARE(rig.gifts->pollGeneration(), 1);
}

void TestGiftsPage::walletOpensTheSheet_data()
{
    QTest::addColumn<qint64>("wallet");
    QTest::addColumn<bool>("covers");

    // The rows sit on the two limits: 1 is the smallest balance that opens the sheet, and 889999
    // against 890000 is the step at which the wallet begins to cover the price.
    QTest::newRow("one toman") << qint64(1) << false;
    QTest::newRow("short of the price") << qint64(889999) << false;
    QTest::newRow("exactly the price") << qint64(890000) << true;
    QTest::newRow("more") << qint64(2500000) << true;
}

void TestGiftsPage::walletOpensTheSheet()
{
    QFETCH(qint64, wallet);
    QFETCH(bool, covers);
    Rig rig(overviewJson(wallet));
    rig.answer(QStringLiteral("buy"), ScriptedAnswer::json(200, R"({"giftId":"g1"})"));
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));

    // Dismissed: nothing is sent and nothing is held.
    rig.pay();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sheet(), kWaitMs);
    rig.dismiss();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.sheet(), kWaitMs);
    QVERIFY(!rig.gifts->isBusy());
    QVERIFY(rig.posts(QStringLiteral("buy")).isEmpty());

    // Pressing again after dismissing the sheet shows that the first round left nothing behind
    // that would block a purchase.
    rig.pay();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sheet(), kWaitMs);
    QCOMPARE(rig.sheetHeader(), QStringList({QStringLiteral("هدیهٔ ChatGPT Plus"),
                                             QStringLiteral("مبلغ قابل پرداخت: ۸۹۰٬۰۰۰ تومان")}));
    OptionTile *walletTile = rig.tile(QStringLiteral("walletTile"));
    // A wallet that is too small still has its tile in the sheet, but without an action. The test
    // then goes on by the gateway tile, so each row ends in a purchase by the method open to it.
    QCOMPARE(walletTile->hasAction(), covers);
    QTest::mouseClick(covers ? walletTile : rig.tile(QStringLiteral("gatewayTile")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.posts(QStringLiteral("buy")).size(), 1, kWaitMs);
    QCOMPARE(rig.posts(QStringLiteral("buy")).first().value(QStringLiteral("method")).toString(),
             covers ? QStringLiteral("wallet") : QStringLiteral("gateway"));
    // The balance behind the sheet and the tile came with the overview, so no separate wallet
    // request is made on this path either.
    QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/wallet")), 0);
}

// An answer without an address to pay at. From the wallet the gift is sent:
// the number and the message go, the name stays, and the money pages read
// again; a blank address counts as none. By the gateway it has not gone
// through: the form says so and keeps what was typed, nothing is opened or
// followed, and the overview is read again in case the panel did record it.
void TestGiftsPage::answerWithoutAddress_data()
{
    QTest::addColumn<bool>("byWallet");
    QTest::addColumn<QByteArray>("answer");

    // Two methods by four answers make eight rows, so each kind of missing address is checked for
    // both. In the blank one the raw string passes \t on as a JSON escape, and the page receives a
    // space and a tab.
    for (const bool byWallet : {true, false}) {
        const char *method = byWallet ? "wallet" : "gateway";
        QTest::addRow("%s, no address", method) << byWallet << QByteArray(R"({"giftId":"g1"})");
        QTest::addRow("%s, null address", method) << byWallet << QByteArray(R"({"giftId":"g1","paymentUrl":null})");
        QTest::addRow("%s, empty address", method) << byWallet << QByteArray(R"({"giftId":"g1","paymentUrl":""})");
        QTest::addRow("%s, blank address", method) << byWallet << QByteArray(R"({"giftId":"g1","paymentUrl":" \t"})");
    }
}

void TestGiftsPage::answerWithoutAddress()
{
    QFETCH(bool, byWallet);
    QFETCH(QByteArray, answer);
    // 2000000 covers the price of 890000, so the wallet tile can be taken; 0 skips the sheet and
    // sends by the gateway.
    Rig rig(overviewJson(byWallet ? 2000000 : 0));
    rig.answer(QStringLiteral("buy"), ScriptedAnswer::json(200, answer));
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    const Counted before{rig.reads(), rig.tick.value()};

    QVERIFY(rig.payAndWait(byWallet));
    // Read again either way: through the tick, or by the page itself.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before.reads + 1, kWaitMs);
    // The wait above ends as soon as one more read has arrived. Only after the round trip does the
    // second comparison show that it stayed at one, and that tick and page did not both cause a
    // read.
    rig.settle();
    QCOMPARE(rig.reads(), before.reads + 1);
    QVERIFY(rig.launched.isEmpty());
    QCOMPARE(rig.timers.sleepers(), 0);
    QCOMPARE(rig.gifts->pollGeneration(), 0);
    QCOMPARE(rig.gifts->nameField()->text(), QStringLiteral("سارا"));
    QVERIFY(!rig.gifts->isLoading());

    // The tick tells the two apart. From the wallet it goes up by one and the page reads because
    // of it; by the gateway it stays, and the read is the page's own. The fields follow the same
    // line: emptied once the gift is sent, kept while it may have to be tried again.
    if (byWallet) {
        QCOMPARE(rig.snacks(), QStringList{kSent});
        QCOMPARE(rig.tick.value(), before.ticks + 1);
        QVERIFY(rig.gifts->phoneField()->text().isEmpty());
        QVERIFY(rig.gifts->form()->message().isEmpty());
        QCOMPARE(rig.gifts->formError(), std::nullopt);
    } else {
        QVERIFY(rig.snacks().isEmpty());
        QCOMPARE(rig.tick.value(), before.ticks);
        QCOMPARE(rig.gifts->phoneField()->text(), QStringLiteral("09121234567"));
        QCOMPARE(rig.gifts->form()->message(), QStringLiteral("تولدت مبارک"));
        QCOMPARE(rig.gifts->formError(), std::optional(kBuyFailed));
        QCOMPARE(rig.gifts->form()->errorNotice()->paragraph(), kBuyFailed);
        QVERIFY(rig.shows(rig.gifts->form()->errorNotice()));
    }
}

void TestGiftsPage::purchaseFailures_data()
{
    QTest::addColumn<bool>("byWallet");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("hint");          // bumped and told to look at the history
    QTest::addColumn<QString>("formError");  // empty: none
    QTest::addColumn<bool>("reload");        // the page reads the overview itself

    // The wallet rows split on whether the outcome is known. With a 500, a 503 or no answer at all
    // the gift may have been bought, so the user is sent to the history before trying again. A 409
    // is a clear refusal, and the server's own words go to the form.
    const QString full = QStringLiteral("ظرفیت این پلن برای هدیه پر شده است.");
    QTest::newRow("wallet, 503") << true << ScriptedAnswer::error(503, QStringLiteral("سرور در دسترس نیست"))
                                 << true << QString() << false;
    QTest::newRow("wallet, 500") << true << ScriptedAnswer::error(500, QStringLiteral("خطای سرور")) << true
                                 << QString() << false;
    QTest::newRow("wallet, no answer") << true << ScriptedAnswer::dropped() << true << QString() << false;
    QTest::newRow("wallet, 409") << true << ScriptedAnswer::error(409, full) << false << full << true;
    // By the gateway the same lost answer is an ordinary form error: no payment page was opened,
    // so there is no purchase to warn about.
    QTest::newRow("gateway, no answer") << false << ScriptedAnswer::dropped() << false << kNoConnection << true;
    QTest::newRow("gateway, 503") << false << ScriptedAnswer::error(503, QStringLiteral("سرور در دسترس نیست"))
                                  << false << QStringLiteral("سرور در دسترس نیست") << true;
    // The request succeeded but its answer can't be read, here because the address is a number.
    // The form shows the general failure, with neither a tick nor a reload.
    QTest::newRow("answer of the wrong shape") << true << ScriptedAnswer::json(200, R"({"paymentUrl":5})") << false
                                               << kBuyFailed << false;
    QTest::newRow("answer not an object") << false << ScriptedAnswer::json(200, R"("ok")") << false << kBuyFailed
                                          << false;
}

void TestGiftsPage::purchaseFailures()
{
    QFETCH(bool, byWallet);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, hint);
    QFETCH(QString, formError);
    QFETCH(bool, reload);
    // 1000000 is enough for the 890000 plan, so the wallet rows can take the wallet tile. The
    // gateway rows have 0 and meet no sheet.
    Rig rig(overviewJson(byWallet ? 1000000 : 0));
    rig.answer(QStringLiteral("buy"), answer);
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    const Counted before{rig.reads(), rig.tick.value()};

    QVERIFY(rig.payAndWait(byWallet));

    QCOMPARE(rig.tick.value(), before.ticks + (hint ? 1 : 0));
    // The hint and the form error exclude each other: each row expects the dialog or a text in the
    // form, and infoText() is empty when there is no dialog.
    QCOMPARE(rig.infoText(), hint ? kNoAnswer : QString());
    QCOMPARE(rig.gifts->formError(), formError.isEmpty() ? std::nullopt : std::optional(formError));
    // One read either way when the page reads again: by its own reload or by the tick.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before.reads + ((hint || reload) ? 1 : 0), kWaitMs);
    rig.settle();
    QCOMPARE(rig.reads(), before.reads + ((hint || reload) ? 1 : 0));
    // After any failure the number stays in the field so that the user can try again without
    // typing it anew.
    QCOMPARE(rig.gifts->phoneField()->text(), QStringLiteral("09121234567"));
    QVERIFY(rig.snacks().isEmpty());
    QCOMPARE(rig.timers.sleepers(), 0);
}

void TestGiftsPage::browserRefusalStartsNoPoll()
{
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    // The launcher still records the address it was asked to open, so launched holds one entry
    // although nothing was opened. The page must go by the refusal: it shows the failure and
    // starts no poll for a payment that can't be made.
    rig.launcherAccepts = false;
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));

    QVERIFY(rig.payAndWait());
    QCOMPARE(rig.launched.size(), 1);
    QCOMPARE(rig.gifts->formError(), std::optional(kBuyFailed));
    QVERIFY(rig.snacks().isEmpty());
    QCOMPARE(rig.timers.sleepers(), 0);
    QCOMPARE(rig.gifts->pollGeneration(), 0);
}

// While a purchase runs every action that takes money waits: the pay button
// spins, the offer and cancel buttons are disabled, and a second press sends nothing.
void TestGiftsPage::busyHoldsEveryAction()
{
    // One waiting received gift that can also extend gives an offer card with both buttons, and
    // one waiting sent gift gives a history row with a cancel button. All the controls that have
    // to wait are then on the page at once.
    Rig rig(overviewJson(0, kPlans, R"([{"id":"r1","status":"sent","fromName":"علی","canExtend":true}])",
                         R"([{"id":"s1","status":"sent","phone":"09350000000"}])"));
    ScriptedAnswer slow = ScriptedAnswer::json(200, R"({"giftId":"g1"})");
    // Keeps the purchase open long enough to look at the buttons while it runs. The wait at the
    // end of the test must allow for this delay.
    slow.delayMs = 1500;
    rig.answer(QStringLiteral("buy"), slow);
    QVERIFY(rig.open(QSize(1200, 2400)));
    QVERIFY(rig.historyMade());
    rig.fill(QStringLiteral("09121234567"));
    OfferCard *offer = rig.gifts->offerCards().value(0);
    QVERIFY(offer);
    QVERIFY(offer->primaryButton()->isEnabled());
    QVERIFY(rig.gifts->historyRow(0)->cancelButton()->isEnabled());

    // The count is taken before the click, so waiting for one more request means the purchase has
    // reached the server and its delayed answer is still to come.
    const int requests = int(rig.server.requests().size());
    rig.pay();
    QVERIFY(rig.server.waitForRequests(requests + 1));
    QVERIFY(rig.gifts->isBusy());
    QVERIFY(rig.gifts->form()->payButton()->isLoading());
    QVERIFY(!offer->primaryButton()->isEnabled());
    QVERIFY(!offer->secondaryButton()->isEnabled());
    QVERIFY(!rig.gifts->historyRow(0)->cancelButton()->isEnabled());
    // Calls the page's send directly, past the disabled button, to show that the page itself
    // refuses a second purchase. The call has to finish at once without a request, and the list
    // still holds the one from the click.
    testsupport::await(rig.gifts->sendGift());
    QCOMPARE(rig.posts(QStringLiteral("buy")).size(), 1);

    // The answer carries no address, so the purchase ends as a failed gateway payment. The buttons
    // must come back after a failure just as after a success.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.gifts->isBusy(), kWaitMs);
    QVERIFY(!rig.gifts->form()->payButton()->isLoading());
    QVERIFY(offer->primaryButton()->isEnabled());
    QVERIFY(rig.gifts->historyRow(0)->cancelButton()->isEnabled());
}

// A gift whose payment never shows: 40 silent reads 5 seconds apart, then silence.
void TestGiftsPage::pollReloadsFortyTimesThenStops()
{
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    QVERIFY(rig.payAndWait());
    QCOMPARE(rig.launched, QList<QUrl>{QUrl(kGatewayUrl)});
    const int before = rig.reads();

    // Each round moves time by 4999 + 1 ms and expects exactly one read. Round 1 goes from before
    // to before + 1, round 40 to before + 40, after 200 seconds of virtual time.
    for (int attempt = 1; attempt <= 40; ++attempt) {
        // The poll has to be asleep again before time moves, because advancing wakes only those
        // already waiting. Without this wait the step could pass while the last answer is still
        // being handled, and the round would miss its read.
        QTRY_COMPARE_WITH_TIMEOUT(rig.timers.sleepers(), 1, kWaitMs);
        // Not a moment early.
        rig.timers.advance(4999ms);
        QCOMPARE(rig.reads(), before + attempt - 1);
        rig.timers.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + attempt, kWaitMs);
        QVERIFY(!rig.gifts->isLoading());
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.timers.sleepers(), 0, kWaitMs);
    // Twelve more intervals pass with nobody asleep. The count has to stay at 40, and the snack
    // bars show no message about the payment that did not come.
    rig.timers.advance(60s);
    rig.settle();
    QCOMPARE(rig.reads(), before + 40);
    QCOMPARE(rig.snacks(), QStringList{kReturnAfterPayment});
}

void TestGiftsPage::secondGatewayGiftEndsFirstPoll()
{
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer(QStringLiteral("g1")));
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    QVERIFY(rig.payAndWait());
    QCOMPARE(rig.timers.sleepers(), 1);

    rig.answer(QStringLiteral("buy"), gatewayAnswer(QStringLiteral("g2")));
    rig.fill(QStringLiteral("09351234567"));
    QVERIFY(rig.payAndWait());
    // Starting the second poll does not wake the first, which sleeps on beside it. Its generation
    // is 1 and the page is now at 2, so it ends on waking without a read.
    QCOMPARE(rig.timers.sleepers(), 2);
    QCOMPARE(rig.gifts->pollGeneration(), 2);

    // The first gift's payment shows now, but its poll has given way.
    rig.serve(overviewJson(0, kPlans, "[]", R"([{"id":"g1","status":"sent"}])"));
    // Both sleepers wake at this step, since no time passed between the two purchases. One read
    // instead of two shows that only the second poll went on, and one sleeper remains.
    const int before = rig.reads();
    rig.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.timers.sleepers(), 1, kWaitMs);
    rig.settle();
    QCOMPARE(rig.reads(), before + 1);
    QVERIFY(!rig.snacks().contains(kPaidAndSent));
    QCOMPARE(rig.gifts->phoneField()->text(), QStringLiteral("09351234567"));

    // With g2 among the sent gifts the second poll finds its own. The number typed for g2 is still
    // in the field, so the form is cleared, and with no sleeper left the poll is over.
    rig.serve(overviewJson(0, kPlans, "[]", R"([{"id":"g1","status":"sent"},{"id":"g2","status":"sent"}])"));
    rig.timers.advance(5s);
    QTRY_VERIFY_WITH_TIMEOUT(rig.snacks().contains(kPaidAndSent), kWaitMs);
    QVERIFY(rig.gifts->phoneField()->text().isEmpty());
    QCOMPARE(rig.timers.sleepers(), 0);
}

// The payment showed up: the fields go when they still hold that gift, and
// the user is told either way.
void TestGiftsPage::pollFindsTheGift_data()
{
    QTest::addColumn<QString>("typedMeanwhile"); // empty: left alone
    QTest::addColumn<bool>("cleared");

    QTest::newRow("same number") << QString() << true;
    // The comparison with the number that was sent ignores spaces at both ends, so these still
    // count as the same gift and the form is cleared.
    QTest::newRow("same number, other spaces around") << QStringLiteral(" 09121234567  ") << true;
    QTest::newRow("another number") << QStringLiteral("09350000000") << false;
}

void TestGiftsPage::pollFindsTheGift()
{
    QFETCH(QString, typedMeanwhile);
    QFETCH(bool, cleared);
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    QVERIFY(rig.payAndWait());
    const int before = rig.reads();

    // The first round finds nothing, because the overview served so far has no sent gifts. Waiting
    // for the next sleeper makes sure that the round is over before the field and the overview are
    // changed.
    rig.timers.advance(5s);
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.timers.sleepers(), 1, kWaitMs);
    if (!typedMeanwhile.isEmpty())
        rig.gifts->phoneField()->setText(typedMeanwhile);
    // The gift is second in the list, so the poll has to look through all sent gifts for the id
    // and not just at the first.
    rig.serve(overviewJson(0, kPlans, "[]", R"([{"id":"other","status":"sent"},{"id":"g1","status":"sent"}])"));
    rig.timers.advance(5s);

    // The first snack bar is the request to come back after paying, from the purchase itself; the
    // second is the news that the gift was sent. Both must be there, in either order.
    QTRY_COMPARE_WITH_TIMEOUT(rig.snacks().size(), 2, kWaitMs);
    QVERIFY(rig.snacks().contains(kReturnAfterPayment));
    QVERIFY(rig.snacks().contains(kPaidAndSent));
    // Number and message go or stay together. The name stays in every case, since it is the
    // giver's own and serves for the next gift too.
    QCOMPARE(rig.gifts->phoneField()->text().isEmpty(), cleared);
    QCOMPARE(rig.gifts->form()->message().isEmpty(), cleared);
    QCOMPARE(rig.gifts->nameField()->text(), QStringLiteral("سارا"));
    QCOMPARE(rig.timers.sleepers(), 0);
}

// An answer without a gift id cannot be followed: any sent gift that has no
// id would look like its payment.
void TestGiftsPage::giftWithoutIdStartsNoPoll()
{
    // The overview already holds a sent gift without an id. If the missing id were followed as an
    // empty one, this gift would match at the first read and the page would report a payment
    // nobody made.
    Rig rig(overviewJson(0, kPlans, "[]", R"([{"status":"sent","phone":"09350000000"}])"));
    rig.answer(QStringLiteral("buy"), ScriptedAnswer::json(200, R"({"paymentUrl":"https://pay.tarovel.example/x"})"));
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    QVERIFY(rig.payAndWait());

    QCOMPARE(rig.launched, QList<QUrl>{QUrl(QStringLiteral("https://pay.tarovel.example/x"))});
    QCOMPARE(rig.snacks(), QStringList{kReturnAfterPayment});
    QCOMPARE(rig.timers.sleepers(), 0);
    QCOMPARE(rig.gifts->pollGeneration(), 0);
    const int before = rig.reads();
    // Two poll intervals pass, enough for a poll to show itself by a read.
    rig.timers.advance(10s);
    rig.settle();
    QCOMPARE(rig.reads(), before);
    QCOMPARE(rig.snacks(), QStringList{kReturnAfterPayment});
    QCOMPARE(rig.gifts->phoneField()->text(), QStringLiteral("09121234567"));
}

void TestGiftsPage::pollEndsWithThePage()
{
    Rig rig(overviewJson(0));
    rig.answer(QStringLiteral("buy"), gatewayAnswer());
    QVERIFY(rig.open());
    rig.fill(QStringLiteral("09121234567"));
    QVERIFY(rig.payAndWait());
    const int before = rig.reads();

    // The page goes while its poll is asleep. Moving the time on must then wake nothing that still
    // reads from the server. The lines below use the server and the timers, not the page, whose
    // pointer no longer leads anywhere.
    rig.closePage();
    rig.timers.advance(5s);
    rig.settle();
    QCOMPARE(rig.reads(), before);
    QCOMPARE(rig.timers.sleepers(), 0);
}

void TestGiftsPage::offerCards_data()
{
    QTest::addColumn<QByteArray>("gift");
    QTest::addColumn<QStringList>("texts"); // eyebrow, title, quote, footnote ("" = none)
    QTest::addColumn<bool>("extend");

    // The spaces round the message are trimmed before it is put in quotation marks, and 8 March
    // 2026 is shown by the Persian calendar as 17 Esfand 1404.
    QTest::newRow("new only")
        << QByteArray(R"({"id":"r1","status":"sent","fromName":"علی","productName":"ChatGPT Plus","durationDays":30,"canExtend":false,"message":"  تولدت مبارک  ","claimBy":"2026-03-08T12:00:00Z"})")
        << QStringList{"علی برای شما هدیه فرستاده", "ChatGPT Plus · ۳۰ روز", "«تولدت مبارک»",
                       "مهلت فعال\u200cسازی: ۱۷ اسفند ۱۴۰۴"}
        << false;
    QTest::newRow("new or extend, no message, no deadline")
        << QByteArray(R"({"id":"r1","status":"sent","fromName":"مریم","productName":"Claude Pro","durationDays":7,"canExtend":true})")
        << QStringList{"مریم برای شما هدیه فرستاده", "Claude Pro · ۷ روز", "", ""} << true;
    // Four edge cases in one gift: markup in a name is shown as plain text, a missing duration
    // reads as 0 days, a message of spaces gives no quote, and canExtend as the text "true" does
    // not count as true.
    QTest::newRow("blank message")
        << QByteArray(R"({"id":"r1","status":"sent","fromName":"<b>x</b>","productName":"P","message":"   ","canExtend":"true"})")
        << QStringList{"<b>x</b> برای شما هدیه فرستاده", "P · ۰ روز", "", ""} << false;
}

void TestGiftsPage::offerCards()
{
    QFETCH(QByteArray, gift);
    QFETCH(QStringList, texts);
    QFETCH(bool, extend);
    // Only the waiting received gift is an offer.
    Rig rig(overviewJson(0, kPlans, "[" + gift + R"(,{"id":"r2","status":"claimed"},{"id":"r3","status":"canceled"}])"));
    rig.answer(QStringLiteral("claim"), ScriptedAnswer::json(200, "{}"));
    QVERIFY(rig.open(kDesktop));

    QCOMPARE(rig.gifts->offerCards().size(), 1);
    OfferCard *card = rig.gifts->offerCards().first();
    QVERIFY(rig.shows(card));
    // The page wraps names in invisible direction marks, which are taken out here so that the
    // expected texts can be written plainly. The check on the first character below makes sure
    // that the title's mark is really there.
    QCOMPARE(storetest::withoutIsolates(card->eyebrowLabel()->text()), texts[0]);
    QCOMPARE(storetest::withoutIsolates(card->titleLabel()->text()), texts[1]);
    // The product's name is a unit of its own, so the days read after it.
    QVERIFY(card->titleLabel()->text().startsWith(QChar(0x2068)));
    QCOMPARE(card->showsQuote(), !texts[2].isEmpty());
    if (card->showsQuote())
        QCOMPARE(card->quoteLabel()->text(), texts[2]);
    QCOMPARE(card->showsFootnote(), !texts[3].isEmpty());
    if (card->showsFootnote())
        QCOMPARE(card->footnoteLabel()->text(), texts[3]);
    QCOMPARE(card->content().primaryLabel, kActivate);
    QCOMPARE(card->showsSecondary(), extend);
    if (extend)
        QCOMPARE(*card->content().secondaryLabel, kAddToCurrent);

    // The button that was pressed decides the mode sent to the server, the second one for
    // extending and the first for a new subscription, so the request shows that the two are not
    // mixed up.
    QTest::mouseClick(extend ? card->secondaryButton() : card->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    QTest::mouseClick(rig.confirmDialog()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.posts(QStringLiteral("claim")).size(), 1, kWaitMs);
    QCOMPARE(rig.posts(QStringLiteral("claim")).first().value(QStringLiteral("mode")).toString(),
             extend ? QStringLiteral("extend") : QStringLiteral("new"));
}

// Sent gifts in server order, then the claimed received ones; received gifts
// of any other state are left out. Each row's texts, badge and button.
void TestGiftsPage::historyRows()
{
    // The six sent gifts cover each badge. The last has a status the page doesn't know and is
    // shown like a cancelled one, with its amount of 0 written out. Only the gifts with the status
    // "sent" can be cancelled.
    const QByteArray sent = R"([
        {"id":"s-wait","status":"sent","productName":"ChatGPT Plus","phone":"0912 123 4567","amount":890000,"sentAt":"2026-03-01T08:00:00Z","claimBy":"2026-03-08T12:00:00Z"},
        {"id":"s-wait-open","status":"sent","productName":"Claude Pro","phone":"09350000000","amount":950000},
        {"id":"s-claimed","status":"claimed","productName":"Gemini","phone":"09121112222","amount":400000,"sentAt":"2026-02-20T08:00:00Z"},
        {"id":"s-expired","status":"canceled","closeReason":"expired","productName":"Grok","phone":"09123334444","amount":300000},
        {"id":"s-canceled","status":"canceled","closeReason":"by-user","productName":"Sora","phone":"09125556666","amount":1250000},
        {"id":"s-other","status":"refunded","productName":"Perplexity","phone":"09127778888","amount":0}])";
    // The first claim was made at 21:00 UTC on 25 February, which is already 00:30 on the 26th at
    // Tehran's UTC+3:30. Its row therefore shows 7 Esfand and not 6.
    const QByteArray received = R"([
        {"id":"r-claimed","status":"claimed","productName":"Claude Pro","fromName":"<i>مریم</i>","claimedAt":"2026-02-25T21:00:00Z"},
        {"id":"r-wait","status":"sent","fromName":"علی"},
        {"id":"r-closed","status":"expired","fromName":"علی"},
        {"id":"r-claimed-undated","status":"claimed","productName":"Grok","fromName":"علی"}])";
    Rig rig(overviewJson(0, kPlans, received, sent));
    QVERIFY(rig.open(QSize(1200, 2600)));
    QVERIFY(rig.historyMade());
    QVERIFY(rig.shows(rig.gifts->history()));

    QCOMPARE(rig.historyListing(), QStringList({"s-wait", "s-wait-open", "s-claimed", "s-expired", "s-canceled",
                                                "s-other", "r-claimed", "r-claimed-undated"}));
    // What one history row has to show. The list below follows the order checked just above: the
    // six sent gifts and then the two claimed ones.
    struct Expected
    {
        QString title;
        QString detail;
        GiftBadge badge;
        bool cancel;
    };
    const QList<Expected> expected{
        {"ChatGPT Plus برای 0912 123 4567", "۱۰ اسفند ۱۴۰۴ · ۸۹۰٬۰۰۰ تومان", {"منتظر تا ۱۷ اسفند ۱۴۰۴", Tone::warning, true}, true},
        {"Claude Pro برای 09350000000", "۹۵۰٬۰۰۰ تومان", {"منتظر", Tone::warning, true}, true},
        {"Gemini برای 09121112222", "۱ اسفند ۱۴۰۴ · ۴۰۰٬۰۰۰ تومان", {"فعال شد", Tone::success, true}, false},
        {"Grok برای 09123334444", "۳۰۰٬۰۰۰ تومان", {"فعال نشد؛ مبلغ برگشت", Tone::neutral, false}, false},
        {"Sora برای 09125556666", "۱٬۲۵۰٬۰۰۰ تومان", {"لغو شد؛ مبلغ برگشت", Tone::neutral, false}, false},
        {"Perplexity برای 09127778888", "۰ تومان", {"لغو شد؛ مبلغ برگشت", Tone::neutral, false}, false},
        {"Claude Pro از <i>مریم</i>", "۷ اسفند ۱۴۰۴", {"هدیه گرفتید", Tone::info, false}, false},
        {"Grok از علی", "", {"هدیه گرفتید", Tone::info, false}, false},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const GiftHistoryRow *row = rig.gifts->historyRow(i);
        QVERIFY(row);
        // The badge is worked out again from the row's own gift and compared as a whole, and then
        // its label and tone are compared with what the row's widget really shows. A row that kept
        // an old badge would pass the first check and fail the second.
        const GiftBadge badge = row->isSent() ? sentGiftBadge(row->gift()) : receivedGiftBadge();
        QCOMPARE(storetest::withoutIsolates(row->productRow()->titleLabel()->text()), expected[i].title);
        QCOMPARE(row->productRow()->detailLabel()->text(), expected[i].detail);
        // The claimed gift without a date has no detail at all, and its label has to be hidden,
        // not left as an empty line.
        QCOMPARE(rig.shows(row->productRow()->detailLabel()), !expected[i].detail.isEmpty());
        QVERIFY(badge == expected[i].badge);
        QCOMPARE(row->badge()->label(), expected[i].badge.label);
        QCOMPARE(toString(row->badge()->tone()), toString(expected[i].badge.tone));
        QCOMPARE(rig.shows(row->cancelButton()), expected[i].cancel);
    }
    // The number keeps its own order inside the Persian line.
    QVERIFY(rig.gifts->historyRow(0)->productRow()->titleLabel()->text().contains(
        QChar(0x2066) + QStringLiteral("0912 123 4567") + QChar(0x2069)));
}

void TestGiftsPage::cancelGift_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("bumped");

    // The answer is an array the page has no use for: the status alone makes the cancellation a
    // success, whatever the body holds.
    QTest::newRow("done") << ScriptedAnswer::json(200, R"(["ignored"])")
                          << QStringLiteral("هدیه لغو شد و مبلغ به کیف پولتان برگشت.") << true;
    QTest::newRow("refused") << ScriptedAnswer::error(409, QStringLiteral("این هدیه فعال شده و قابل لغو نیست."))
                             << QStringLiteral("این هدیه فعال شده و قابل لغو نیست.") << false;
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << kNoConnection << false;
}

void TestGiftsPage::cancelGift()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, snack);
    QFETCH(bool, bumped);
    Rig rig(overviewJson(0, kPlans, "[]",
                         R"([{"id":"s1","status":"sent","productName":"ChatGPT Plus","phone":"09121234567","amount":890000}])"));
    rig.answer(QStringLiteral("cancel"), answer);
    QVERIFY(rig.open(QSize(1200, 2400)));
    QVERIFY(rig.historyMade());
    const Counted before{rig.reads(), rig.tick.value()};

    // Dismissed first: nothing is sent.
    QTest::mouseClick(rig.gifts->historyRow(0)->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    QTest::mouseClick(rig.confirmDialog()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.confirmDialog(), kWaitMs);
    QVERIFY(rig.posts(QStringLiteral("cancel")).isEmpty());
    QVERIFY(!rig.gifts->isBusy());

    QTest::mouseClick(rig.gifts->historyRow(0)->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    ConfirmDialog *dialog = rig.confirmDialog();
    QCOMPARE(Rig::labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("لغو هدیه"));
    // The amount in the question is that of the gift, 890000, so the user sees before confirming
    // what goes back to the wallet.
    QCOMPARE(Rig::labelText(dialog, QStringLiteral("dialogMessage")),
             QStringLiteral("۸۹۰٬۰۰۰ تومان به کیف پول شما برمی\u200cگردد و گیرنده دیگر نمی\u200cتواند هدیه را فعال کند."));
    QCOMPARE(dialog->confirmButton()->label(), QStringLiteral("لغو هدیه"));
    QCOMPARE(toString(dialog->confirmButton()->variant()), toString(PanelButtonVariant::danger));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(rig.snacks(), QStringList{snack}, kWaitMs);
    // Checked before first() is called, because an empty list has no first element to return.
    QVERIFY(!rig.posts(QStringLiteral("cancel")).isEmpty());
    QCOMPARE(rig.posts(QStringLiteral("cancel")).first(), storetest::jsonObject(R"({"action":"cancel","giftId":"s1"})"));
    QCOMPARE(rig.tick.value(), before.ticks + (bumped ? 1 : 0));
    // A refusal reads the overview again; so does the tick after a cancel.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before.reads + 1, kWaitMs);
    // The page may still be working when the snack bar and the read are there, so the end of the
    // busy state is waited for on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.gifts->isBusy(), kWaitMs);
}

void TestGiftsPage::claimGift_data()
{
    QTest::addColumn<bool>("extend");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("claimed");

    // A missing state, "active" and a state the page doesn't know all give the same message. Only
    // queued, preorder and extended have texts of their own.
    QTest::newRow("no state") << false << ScriptedAnswer::json(200, "{}") << kActivated << true;
    QTest::newRow("active") << false << ScriptedAnswer::json(200, R"({"state":"active"})") << kActivated << true;
    QTest::newRow("unknown state") << false << ScriptedAnswer::json(200, R"({"state":"done"})") << kActivated << true;
    QTest::newRow("queued") << false << ScriptedAnswer::json(200, R"({"state":"queued"})")
                            << QStringLiteral("هدیه ثبت شد. با آزاد شدن اولین جا فعال می\u200cشود و زمانش از همان "
                                              "لحظه شروع می\u200cشود.")
                            << true;
    QTest::newRow("preorder") << false << ScriptedAnswer::json(200, R"({"state":"preorder"})")
                              << QStringLiteral("هدیه ثبت شد و بعد از آماده شدن اکانت تحویل می\u200cشود؛ زمانش از "
                                                "همان لحظه شروع می\u200cشود.")
                              << true;
    QTest::newRow("extended") << true << ScriptedAnswer::json(200, R"({"state":"extended"})")
                              << QStringLiteral("روزهای هدیه به اشتراکتان اضافه شد.") << true;
    QTest::newRow("refused") << true << ScriptedAnswer::error(409, QStringLiteral("اشتراک فعالی برای تمدید ندارید."))
                             << QStringLiteral("اشتراک فعالی برای تمدید ندارید.") << false;
    // A body that is not an object fails the claim despite status 200. This row is neither claimed
    // nor refused in the checks below: no tick, no read of the overview and no read of the counts.
    QTest::newRow("answer not an object") << false << ScriptedAnswer::json(200, R"(["active"])")
                                          << QStringLiteral("فعال\u200cسازی هدیه ناموفق بود.") << false;
}

void TestGiftsPage::claimGift()
{
    QFETCH(bool, extend);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, snack);
    QFETCH(bool, claimed);
    Rig rig(overviewJson(0, kPlans,
                         R"([{"id":"r1","status":"sent","fromName":"علی","productName":"ChatGPT Plus","durationDays":30,"canExtend":true}])"));
    rig.answer(QStringLiteral("claim"), answer);
    QVERIFY(rig.open(kDesktop));
    const Counted before{rig.reads(), rig.tick.value()};
    // Taken just before the claim, so the checks below see the one extra read that a claim causes
    // and nothing that came earlier.
    const int inboxReads = rig.server.requestCount("GET", QStringLiteral("/inbox"));

    OfferCard *card = rig.gifts->offerCards().value(0);
    QVERIFY(card);
    QTest::mouseClick(extend ? card->secondaryButton() : card->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    ConfirmDialog *dialog = rig.confirmDialog();
    QCOMPARE(Rig::labelText(dialog, QStringLiteral("dialogTitle")),
             extend ? QStringLiteral("اضافه به اشتراک فعلی") : QStringLiteral("فعال\u200cسازی هدیه"));
    // The days and the product in the question come from the gift. Extending speaks of days added
    // to a subscription, a new one of time that starts now.
    QCOMPARE(storetest::withoutIsolates(Rig::labelText(dialog, QStringLiteral("dialogMessage"))),
             extend ? QStringLiteral("۳۰ روز به اشتراک ChatGPT Plus شما اضافه می\u200cشود.")
                    : QStringLiteral("ChatGPT Plus برای ۳۰ روز فعال می\u200cشود و زمانش از همین حالا شروع می\u200cشود."));
    QCOMPARE(dialog->confirmButton()->label(), QStringLiteral("تأیید"));
    QCOMPARE(toString(dialog->confirmButton()->variant()), toString(PanelButtonVariant::primary));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(rig.snacks(), QStringList{snack}, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.gifts->isBusy(), kWaitMs);
    QCOMPARE(rig.posts(QStringLiteral("claim")).size(), 1);
    QCOMPARE(rig.tick.value(), before.ticks + (claimed ? 1 : 0));
    if (claimed)
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.requestCount("GET", QStringLiteral("/inbox")), inboxReads + 1, kWaitMs);
    // A refusal reads the overview again; a claim through the tick.
    const bool refused = !claimed && answer.status != 200;
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before.reads + ((claimed || refused) ? 1 : 0), kWaitMs);
    rig.settle();
    if (!claimed)
        QCOMPARE(rig.server.requestCount("GET", QStringLiteral("/inbox")), inboxReads);
}

// After a claim the counts are read again; counts that did not change do
// not read the overview a second time, counts that did change do.
void TestGiftsPage::claimReadsInboxCountsOnce_data()
{
    QTest::addColumn<QByteArray>("inbox");
    QTest::addColumn<int>("reads");

    // The rig starts with the counts {1, 0} for gifts and invites, so the first answer changes
    // nothing and the single read is the tick's. The second takes the gifts from 1 to 0, and that
    // change causes another read, two in all.
    QTest::newRow("unchanged") << QByteArray(R"({"gifts":1,"invites":0})") << 1;
    QTest::newRow("changed") << QByteArray(R"({"gifts":0,"invites":0})") << 2;
}

void TestGiftsPage::claimReadsInboxCountsOnce()
{
    QFETCH(QByteArray, inbox);
    QFETCH(int, reads);
    Rig rig(overviewJson(0, kPlans, R"([{"id":"r1","status":"sent","fromName":"علی"}])"));
    // Set before the page is opened. A change while it is open would itself cause a read and upset
    // the count.
    rig.inbox.setValue({1, 0});
    rig.server.on("GET", "/inbox", ScriptedAnswer::json(200, inbox));
    rig.answer(QStringLiteral("claim"), ScriptedAnswer::json(200, R"({"state":"active"})"));
    QVERIFY(rig.open(kDesktop));
    const int before = rig.reads();

    QTest::mouseClick(rig.gifts->offerCards().value(0)->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.confirmDialog(), kWaitMs);
    QTest::mouseClick(rig.confirmDialog()->confirmButton(), Qt::LeftButton);
    // Exactly one in total, which also shows that opening the page does not read the counts.
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.requestCount("GET", QStringLiteral("/inbox")), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + reads, kWaitMs);
    rig.settle();
    QCOMPARE(rig.reads(), before + reads);
}

void TestGiftsPage::loadFailures_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("refused") << ScriptedAnswer::error(500, QStringLiteral("خطای داخلی سرور"))
                             << QStringLiteral("خطای داخلی سرور");
    QTest::newRow("no answer") << ScriptedAnswer::dropped() << kNoConnection;
    QTest::newRow("not an object") << ScriptedAnswer::json(200, "[]") << kLoadFailed;
    // A single field of the wrong type fails the whole overview. The page doesn't go on with a
    // balance of 0, which would send the user to the gateway without asking.
    QTest::newRow("wallet as text") << ScriptedAnswer::json(200, R"({"wallet":"0"})") << kLoadFailed;
}

void TestGiftsPage::loadFailures()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, message);
    Rig rig;
    // Replaces the overview that the rig's constructor served, and has to come before open(),
    // since that is when the first read happens.
    rig.server.on("GET", "/gifts", answer);
    QVERIFY(rig.open());

    QCOMPARE(rig.gifts->loadError(), std::optional(message));
    QVERIFY(rig.shows(rig.gifts->errorState()));
    QCOMPARE(rig.gifts->errorState()->message(), message);
    // The page is narrow while it shows an error and wide once it has an overview, so the width is
    // checked both before and after the retry.
    QCOMPARE(rig.gifts->body()->maxWidth(), PageBody::kNarrow);
    QVERIFY(!rig.shows(rig.gifts->form()));
    QVERIFY(!rig.shows(rig.gifts->noPlansState()));

    rig.serve(overviewJson(0));
    // A retry from the error state is a visible load, unlike the silent reloads. Loading is
    // checked right after the click, before the answer can have been handled.
    QTest::mouseClick(rig.gifts->errorState()->actionButton(), Qt::LeftButton);
    QVERIFY(rig.gifts->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.gifts->isLoading(), kWaitMs);
    QCOMPARE(rig.gifts->loadError(), std::nullopt);
    QVERIFY(!rig.shows(rig.gifts->errorState()));
    QVERIFY(rig.shows(rig.gifts->form()));
    QCOMPARE(rig.gifts->body()->maxWidth(), PageBody::kWide);
}

// Reloads that fail keep what is shown; pull-to-refresh over an overview is
// silent, and so are the tick and the inbox counts.
void TestGiftsPage::silentReloadKeepsThePage()
{
    // One waiting gift gives the page something to lose: its offer card must still be there after
    // the failed reads.
    Rig rig(overviewJson(0, kPlans, R"([{"id":"r1","status":"sent","fromName":"علی"}])"));
    QVERIFY(rig.open());
    // The failure is put in place after the page has loaded, so each later read gets the error
    // while the first overview is on screen.
    rig.server.on("GET", "/gifts", ScriptedAnswer::error(500, QStringLiteral("خطا")));
    const int before = rig.reads();

    // Three causes one after another lead to three separate reads. A reload that is asked for
    // while another is running is therefore neither dropped nor merged with it.
    rig.tick.bump();
    rig.inbox.setValue({3, 1});
    emit rig.gifts->body()->refreshRequested();
    QVERIFY(!rig.gifts->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + 3, kWaitMs);
    rig.settle();
    QCOMPARE(rig.gifts->loadError(), std::nullopt);
    QVERIFY(!rig.shows(rig.gifts->errorState()));
    QCOMPARE(rig.gifts->offerCards().size(), 1);
    QVERIFY(rig.shows(rig.gifts->form()));
}

void TestGiftsPage::resumeReloadsOnlyAfterTwentySeconds()
{
    Rig rig;
    QVERIFY(rig.open());
    const QDateTime loaded = *rig.gifts->lastLoadedAt();
    // The page takes the time of its load from the virtual timers, so the test can set the clock
    // relative to it.
    QCOMPARE(loaded, rig.timers.now());
    const int before = rig.reads();

    // Ten seconds after the load, coming to the front is too early for a read. Sixty seconds would
    // be late enough, but there the app goes inactive, and that is no return.
    rig.timers.setNow(loaded.addSecs(10));
    rig.lifecycle.notify(Qt::ApplicationActive);
    rig.timers.setNow(loaded.addSecs(60));
    rig.lifecycle.notify(Qt::ApplicationInactive);
    rig.settle();
    QCOMPARE(rig.reads(), before);

    // The clock is set outright, so going back from 60 to 25 seconds is fine here. At 25 the page
    // reads again without showing a load, and the time of the last load moves to that moment, from
    // which the next span counts.
    rig.timers.setNow(loaded.addSecs(25));
    rig.lifecycle.notify(Qt::ApplicationActive);
    QVERIFY(!rig.gifts->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), before + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(*rig.gifts->lastLoadedAt(), loaded.addSecs(25), kWaitMs);
    rig.settle();
    QCOMPARE(rig.reads(), before + 1);
}

void TestGiftsPage::nameIsPrefilledOnce()
{
    Rig rig(overviewJson(0, kPlans, "[]", "[]", QStringLiteral("سارا")));
    QVERIFY(rig.open());
    QCOMPARE(rig.gifts->nameField()->text(), QStringLiteral("سارا"));

    // Clearing the field stands for a user who wants no name there. The next overview brings
    // another name, and the field has to stay empty instead of being filled over the user's
    // choice.
    rig.gifts->nameField()->clear();
    rig.serve(overviewJson(0, kPlans, "[]", "[]", QStringLiteral("علی")));
    rig.tick.bump();
    // Two reads in all: the one at opening and the one the tick caused.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), 2, kWaitMs);
    rig.settle();
    QVERIFY(rig.gifts->nameField()->text().isEmpty());

    // A name longer than the field keeps what fits.
    Rig other(overviewJson(0, kPlans, "[]", "[]", QString(40, QChar(0x0645))));
    QVERIFY(other.open());
    QCOMPARE(other.gifts->nameField()->text(), QString(GiftForm::kNameMaxLength, QChar(0x0645)));
}

// The selection stays on an offered plan: kept while offered, else the first.
void TestGiftsPage::selectedPlanFollowsTheOffer()
{
    Rig rig(overviewJson(0));
    QVERIFY(rig.open(kDesktop));
    QCOMPARE(rig.gifts->selectedPlanId(), std::optional(QStringLiteral("p-gpt")));
    QCOMPARE(rig.gifts->planTiles().size(), 2);
    QVERIFY(rig.gifts->planTiles()[0]->isSelected());
    QCOMPARE(rig.gifts->form()->payButton()->label(), QStringLiteral("پرداخت ۸۹۰٬۰۰۰ تومان"));
    // The second plan shows all three parts of the line: 60 days, the price, and the note that it
    // is a preorder.
    QCOMPARE(rig.gifts->planTiles()[1]->productRow()->detailLabel()->text(),
             QStringLiteral("۶۰ روز · ۹۵۰٬۰۰۰ تومان · پیش\u200cخرید"));

    QTest::mouseClick(rig.gifts->planTiles()[1], Qt::LeftButton);
    QCOMPARE(rig.gifts->selectedPlanId(), std::optional(QStringLiteral("p-claude")));
    QVERIFY(!rig.gifts->planTiles()[0]->isSelected());
    QVERIFY(rig.gifts->planTiles()[1]->isSelected());
    QCOMPARE(rig.gifts->form()->payButton()->label(), QStringLiteral("پرداخت ۹۵۰٬۰۰۰ تومان"));

    // Serves other plans and waits until the page has read them. The settle() gives the page time
    // to take in the answer before its selection is checked. QVERIFY returns from the lambda only,
    // so a missed read is recorded as a failure while the test goes on.
    const auto reload = [&rig](const QByteArray &plans) {
        const int before = rig.reads();
        rig.serve(overviewJson(0, plans));
        rig.tick.bump();
        QVERIFY(QTest::qWaitFor([&] { return rig.reads() == before + 1; }, kWaitMs));
        rig.settle();
    };
    // The chosen plan moves from the second place of one list to the second place of another and
    // stays selected by its id, although the first plan is now a different one.
    reload(R"([{"id":"p-new","productName":"Grok","price":300000}, )" + kClaude + "]");
    QCOMPARE(rig.gifts->selectedPlanId(), std::optional(QStringLiteral("p-claude")));
    QVERIFY(rig.gifts->planTiles()[1]->isSelected());

    // The chosen plan is gone, so the selection falls to the first one left and the price on the
    // button goes with it from 950000 to 300000.
    reload(R"([{"id":"p-new","productName":"Grok","price":300000}])");
    QCOMPARE(rig.gifts->selectedPlanId(), std::optional(QStringLiteral("p-new")));
    QCOMPARE(rig.gifts->form()->payButton()->label(), QStringLiteral("پرداخت ۳۰۰٬۰۰۰ تومان"));

    reload("[]");
    QCOMPARE(rig.gifts->selectedPlanId(), std::nullopt);
    QVERIFY(rig.shows(rig.gifts->noPlansState()));
    QCOMPARE(rig.gifts->noPlansState()->title(), QStringLiteral("فعلاً اشتراکی برای هدیه دادن آماده نیست"));
    QCOMPARE(rig.gifts->noPlansState()->message(),
             QStringLiteral("به\u200cمحض باز شدن ظرفیت، همین\u200cجا نمایش داده می\u200cشود."));
    QVERIFY(!rig.shows(rig.gifts->form()));
    QCOMPARE(rig.gifts->form()->payButton()->label(), QStringLiteral("انتخاب سرویس"));
    QVERIFY(!rig.gifts->form()->payButton()->isEnabled());
    // Goes past the disabled button to the page's own check: without a selected plan nothing is
    // sent.
    testsupport::await(rig.gifts->sendGift());
    QVERIFY(rig.posts(QStringLiteral("buy")).isEmpty());
}

// Offers, plans and the form are made at different times; Tab still goes
// through them in the order the page shows them.
void TestGiftsPage::tabFollowsThePage()
{
    Rig rig(overviewJson(0, kPlans, R"([{"id":"r1","status":"sent","fromName":"علی","canExtend":true}])"));
    QVERIFY(rig.open(kDesktop));
    // A second overview with other plans and offers makes them anew.
    rig.serve(overviewJson(0, "[" + kClaude + "," + kGpt + "]", R"([{"id":"r2","status":"sent","fromName":"علی"}])"));
    rig.tick.bump();
    // The tiles are made anew, so the list may be empty for a moment. value(0) then gives null and
    // the wait goes on, and the plan's id is read only once there is a tile.
    QTRY_VERIFY_WITH_TIMEOUT(rig.gifts->planTiles().value(0) && rig.gifts->planTiles()[0]->plan().id == u"p-claude",
                             kWaitMs);

    OfferCard *offer = rig.gifts->offerCards().value(0);
    QVERIFY(offer);
    // The second offer can't extend, so it brings one button. The wanted order runs from there
    // over both plans and the three fields to the pay button.
    const QList<QWidget *> wanted{offer->primaryButton(), rig.gifts->planTiles()[0], rig.gifts->planTiles()[1],
                                  rig.gifts->phoneField(), rig.gifts->nameField(),
                                  rig.gifts->form()->messageField(), rig.gifts->form()->payButton()};
    // From the page's first widget: the chain is a ring round the window.
    QList<QWidget *> met;
    QWidget *w = rig.gifts->backButton();
    // The chain leads back to its start and has no end of its own, so the number of steps is
    // limited: a widget missing from it ends the search with a shorter list instead of a loop
    // without end. Widgets that are not wanted are passed over; their places don't matter here.
    for (int step = 0; step < 2000 && met.size() < wanted.size(); ++step, w = w->nextInFocusChain()) {
        if (wanted.contains(w) && !met.contains(w))
            met << w;
    }
    QCOMPARE(met, wanted);
}

// Typed or pasted, the message keeps its first 200 characters as a reader
// counts them, and the text around the insertion stays.
void TestGiftsPage::messageKeepsTwoHundredCharacters()
{
    Rig rig;
    QVERIFY(rig.open());
    QPlainTextEdit *message = rig.gifts->form()->messageField();
    // Two to four lines high.
    message->setPlainText(QStringLiteral("۱"));
    QTRY_VERIFY_WITH_TIMEOUT(message->height() > 0, kWaitMs);
    const int twoLines = message->height();
    message->setPlainText(QStringLiteral("۱\n۲\n۳"));
    QTRY_VERIFY_WITH_TIMEOUT(message->height() > twoLines, kWaitMs);
    const int threeLines = message->height();
    message->setPlainText(QStringLiteral("۱\n۲\n۳\n۴\n۵\n۶"));
    QTRY_VERIFY_WITH_TIMEOUT(message->height() > threeLines, kWaitMs);
    const int fourLines = message->height();
    message->setPlainText(QStringLiteral("۱\n۲\n۳\n۴\n۵\n۶\n۷\n۸"));
    QCOMPARE(message->height(), fourLines);
    message->setPlainText(QStringLiteral("۱"));
    QTRY_COMPARE_WITH_TIMEOUT(message->height(), twoLines, kWaitMs);

    message->clear();
    message->setFocus();
    message->insertPlainText(QString(190, QChar(0x0628)));
    // Ten letters with marks: one character each, two code units.
    message->insertPlainText(QStringLiteral("سَ").repeated(15));
    // Of the fifteen pairs offered, ten fit: 190 + 10 = 200 characters, which is 210 code units.
    // Counting code units would have stopped after five pairs.
    QCOMPARE(message->toPlainText(), QString(190, QChar(0x0628)) + QStringLiteral("سَ").repeated(10));

    // Typing at the very start of a full message must leave it unchanged. The new letters are
    // turned away; the end of the text is not cut off to make room for them.
    QTextCursor start = message->textCursor();
    start.setPosition(0);
    message->setTextCursor(start);
    QTest::keyClicks(message, QStringLiteral("abc"));
    QCOMPARE(message->toPlainText(), QString(190, QChar(0x0628)) + QStringLiteral("سَ").repeated(10));

    QCOMPARE(rig.gifts->phoneField()->maxLength(), 16);
    QCOMPARE(rig.gifts->phoneField()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(rig.gifts->phoneField()->placeholderText(), QStringLiteral("09123456789"));
    QCOMPARE(rig.gifts->nameField()->maxLength(), 24);
}

// A megabyte of someone else's text in a name or a message leaves the page
// answering, and reaches the labels cut to a bound.
void TestGiftsPage::hugeTextsDoNotStall()
{
    const QString words = testsupport::hugeWords();
    const QString word = testsupport::hugeWord();
    // The long texts go wherever the other person's words are shown: the offer's name and message,
    // and the name in the history row of the claimed gift.
    QJsonObject waiting{{"id", "r1"}, {"status", "sent"}, {"fromName", word}, {"message", words}};
    QJsonObject claimed{{"id", "r2"}, {"status", "claimed"}, {"fromName", words}};
    const QByteArray received = QJsonDocument(QJsonArray{waiting, claimed}).toJson(QJsonDocument::Compact);
    Rig rig(overviewJson(0, kPlans, received));
    // Starts before the page is opened, so reading the overview and the first layout count towards
    // the longest pause.
    testsupport::StallWatch watch;
    QVERIFY(rig.open(kDesktop));
    QVERIFY(rig.historyMade());
    QCOMPARE_LT(watch.longestMsOnceShown(*rig.layers), testsupport::StallWatch::kAnswerWithinMs);

    OfferCard *card = rig.gifts->offerCards().value(0);
    QVERIFY(card);
    QCOMPARE(storetest::withoutIsolates(card->eyebrowLabel()->text()),
             shownLine(word) + QStringLiteral(" برای شما هدیه فرستاده"));
    QCOMPARE(card->quoteLabel()->text(), QStringLiteral("«") + shownBody(words) + QStringLiteral("»"));
    // The claimed gift has no product name, so the title starts with the space in front of the
    // Persian word for "from". No gifts were sent, which makes this one row 0.
    QCOMPARE(storetest::withoutIsolates(rig.gifts->historyRow(0)->productRow()->titleLabel()->text()),
             QStringLiteral(" از ") + shownLine(words));
    // The record keeps the whole text.
    QCOMPARE(rig.gifts->overview()->received.first().message, std::optional(words.trimmed()));
}

// Writes pictures to be looked at, for both themes and two widths. It fails when a page doesn't
// open or a picture can't be saved, not because of how a page looks.
void TestGiftsPage::renderScreens()
{
    const QByteArray plans = R"([
        {"id":"p-gpt","productName":"ChatGPT Plus","type":"gpt","price":890000,"durationDays":30},
        {"id":"p-claude","productName":"Claude Pro","type":"claude","price":950000,"durationDays":30},
        {"id":"p-mj","productName":"Midjourney","type":"midjourney","price":1350000,"durationDays":60,"preorder":true}])";
    const QByteArray received = R"([
        {"id":"r1","status":"sent","fromName":"مریم","productName":"ChatGPT Plus","durationDays":30,"message":"تولدت مبارک! امیدوارم سال خوبی داشته باشی.","claimBy":"2026-03-08T12:00:00Z","canExtend":true},
        {"id":"r2","status":"sent","fromName":"Ali Rezaei","productName":"Claude Pro","durationDays":7},
        {"id":"r3","status":"claimed","fromName":"علی","productName":"Gemini Advanced","type":"gemini","claimedAt":"2026-02-25T21:00:00Z"}])";
    const QByteArray sent = R"([
        {"id":"s1","status":"sent","productName":"ChatGPT Plus","type":"gpt","phone":"0912 123 4567","amount":890000,"sentAt":"2026-03-01T08:00:00Z","claimBy":"2026-03-08T12:00:00Z"},
        {"id":"s2","status":"sent","productName":"Claude Pro","type":"claude","phone":"09350000000","amount":950000},
        {"id":"s3","status":"claimed","productName":"Perplexity Pro","type":"perplexity","phone":"09121112222","amount":450000,"sentAt":"2026-02-20T08:00:00Z"},
        {"id":"s4","status":"canceled","closeReason":"expired","productName":"Grok","type":"grok","phone":"09123334444","amount":300000,"sentAt":"2026-02-01T08:00:00Z"},
        {"id":"s5","status":"canceled","productName":"Sora","type":"sora","phone":"09125556666","amount":1250000}])";

    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Applied before the pages below are built, so they are made in this theme from the start.
        // Each page has a block of its own and is gone before the next one opens.
        testsupport::applyTheme(brightness);
        const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(420, 900), QSize(1200, 900)}) {
            const QString tag = theme + QLatin1Char('-') + QString::number(size.width());
            {
                Rig rig(overviewJson(600000, plans, received, sent));
                QVERIFY(rig.open(size, true));
                // The form with its error showing.
                rig.fill(QStringLiteral("0912"), QStringLiteral("سارا"), QStringLiteral("تولدت مبارک 🎉"));
                // The number has four digits, so the press shows the error in the form and sends
                // nothing. No sheet opens over the page either, although the wallet holds 600000.
                rig.pay();
                QTest::qWait(300);
                QScrollBar *bar = rig.gifts->body()->verticalScrollBar();
                int shot = 0;
                // Each step is 200 pixels less than the window's height, so neighbouring pictures
                // overlap. With a height of 900 and a maximum of 1500, y runs 0, 700, 1400, 2100;
                // the bar holds the last at 1500, and the loop ends there after four pictures. The
                // maximum is read anew each time because the list can grow as its rows are made.
                for (int y = 0;; y += size.height() - 200) {
                    bar->setValue(y);
                    QTest::qWait(80);
                    QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("gifts-%1-%2").arg(tag).arg(++shot)));
                    if (y >= bar->maximum())
                        break;
                }
            }
            {
                // Cuts the list after the closing brace of its first gift and closes the array
                // again, which leaves a page without plans but with one row of history.
                Rig rig(overviewJson(0, "[]", "[]", sent.left(sent.indexOf("},") + 1) + "]"));
                QVERIFY(rig.open(size));
                QTest::qWait(150);
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("gifts-no-plans-%1").arg(tag)));
            }
            {
                Rig rig;
                rig.server.on("GET", "/gifts", ScriptedAnswer::error(500, QStringLiteral("خطای داخلی سرور")));
                QVERIFY(rig.open(size));
                QTest::qWait(150);
                QVERIFY(testsupport::saveScreen(*rig.layers, QStringLiteral("gifts-error-%1").arg(tag)));
            }
        }
    }
}

// Makes the main function that runs the tests. The generated file has to be included below it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestGiftsPage)
#include "tst_gifts_page.moc"
