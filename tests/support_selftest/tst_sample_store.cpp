// The test panel's store keeps state per account: what the client's own store
// services buy, renew and review there shows up in the next answers.

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/inbox_counts.h"
#include "client/store/gifts_service.h"
#include "client/store/payments_service.h"
#include "client/store/products_service.h"
#include "client/store/refresh_inbox_counts.h"
#include "client/store/purchases_service.h"
#include "client/store/reviews_service.h"
#include "client/store/subscriptions_service.h"
#include "client/store/wallet_service.h"
#include "client/workspace/heartbeat_service.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_panel.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::SamplePanel;
using testsupport::SampleStore;

namespace {

// Limits a browser request to 5 s. exchange() waits one second longer, so the request's own
// timeout ends it first and still emits finished.
constexpr int kWaitMs = 5000;

// Result of a request made outside the client. A status of 0 means no HTTP answer arrived, which
// keeps a failed connection apart from a real 200 or 404.
struct Page
{
    int status = 0;
    QString html;
};

// Awaits a call that has to be refused and returns its ApiError by value, so callers can compare
// code and message. Another exception type passes through. If the call succeeds, qFatal ends the
// whole run, not just the current test. QVERIFY would not compile here, because it returns without
// a value.
template <typename T>
ApiError expectApiError(QCoro::Task<T> task)
{
    try {
        // The task is moved because a QCoro task cannot be copied.
        testsupport::await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    qFatal("no ApiError");
}

// Returns a copy, so the result stays valid after the list is gone, and nullopt when the id is
// missing. renewalAddsDays() unwraps the result directly, which relies on its ids being in the
// sample data.
std::optional<Subscription> findSubscription(const QList<Subscription> &list, const QString &id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&id](const Subscription &s) { return s.id == id; });
    return found == list.end() ? std::nullopt : std::optional(*found);
}

} // namespace

// Runs the client's real services against a panel started for each test. init() brings up the
// panel, the client and a plain browser. A test then signs in, calls services, opens payment links
// through the browser where money has to move, and reads the state back through the services. The
// panel holds that state, so expected values are the sample data plus whatever the same test did
// before.
class TestSampleStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no
    // purchase, balance or review carries over from one row to the next.
    void init();
    void cleanup();

    void storeAccountHoldsTheSampleData();
    void otherAccountsStartEmpty();
    // Qt Test pairs a slot with its _data slot by name. Renaming one without the other leaves the
    // test without its rows.
    void walletPurchaseDebitsAndDelivers_data();
    void walletPurchaseDebitsAndDelivers();
    void shortBalanceIsRefused();
    void paymentPageSettlesTheOrder_data();
    void paymentPageSettlesTheOrder();
    void renewalAddsDays();
    void reviewsAreKeptAndRefused();
    void presaleEndsMinutesAfterStart();
    void topUpIsCreditedOnThePaymentPage();
    void paymentsListEveryShape();
    void walletGiftReachesTheReceiver();
    void gatewayGiftAppearsOncePaid();
    void giftRefusals();
    void claimExtendsOrAdds();
    void workspaceAccountCoversThePicker();
    void serviceSiteAnswersTheWorkspaces();
    void heartbeatAnswersPerSubscription_data();
    void heartbeatAnswersPerSubscription();

private:
    void signIn(const QString &phone);
    Page fetch(const QUrl &url);
    // As a web view sees url, whose name does not resolve: sent to 127.0.0.1
    // with the host named in the Host header and as the TLS peer, trusting
    // only the service site's CA.
    Page fetchFromServiceSite(const QUrl &url);
    // Shared end of both fetch functions. It takes the request by non-const reference because it
    // sets the timeout on it.
    Page exchange(QNetworkRequest &request);

    // Has to outlive m_client and m_browser, which send their requests to it.
    std::unique_ptr<SamplePanel> m_panel;
    std::unique_ptr<ClientFixture> m_client;
    // Parented to the test object, which lives through all tests, so cleanup() deletes it by hand
    // to get a fresh one per test.
    QNetworkAccessManager *m_browser = nullptr;
};

void TestSampleStore::init()
{
    m_panel = std::make_unique<SamplePanel>();
    // A failed check here returns from init() with the client and browser still unset. cleanup()
    // copes with that, since deleting or resetting null does nothing.
    QVERIFY(m_panel->listen());
    // Built after listen(), because the client is given the address of the running panel.
    m_client = std::make_unique<ClientFixture>(m_panel->server().baseUrl(), QList<QSslCertificate>{},
                                               ClientFixture::kTimeouts);
    // The store account is the default. Tests about another account call signIn() again.
    signIn(QLatin1String(SampleStore::kStorePhone));
    m_browser = new QNetworkAccessManager(this);
    // Keeps a proxy configured on the machine from receiving requests meant for the local panel.
    m_browser->setProxy(QNetworkProxy::NoProxy);
}

void TestSampleStore::cleanup()
{
    // Takes things down in reverse order of init(), so neither the browser nor the client is left
    // talking to a destroyed panel.
    delete m_browser;
    m_browser = nullptr;
    m_client.reset();
    m_panel.reset();
}

void TestSampleStore::signIn(const QString &phone)
{
    // Signing in skips the login exchange: the panel opens a session for the phone and its token
    // goes straight into the client's in-memory settings. Tests switch accounts halfway and keep
    // using the service objects they already have, so later requests have to pick up the token
    // stored last.
    m_client->memory->values.insert(SettingsKeys::accessToken, QString::fromLatin1(m_panel->createSession(phone)));
}

// What a browser sees: no token, plain GET.
Page TestSampleStore::fetch(const QUrl &url)
{
    QNetworkRequest request(url);
    return exchange(request);
}

Page TestSampleStore::fetchFromServiceSite(const QUrl &url)
{
    // Only the host changes. Scheme, port, path and query stay those of the address under test.
    QUrl loopback = url;
    loopback.setHost(QStringLiteral("127.0.0.1"));
    QNetworkRequest request(loopback);
    // Without this the header would be derived from the rewritten URL and say 127.0.0.1. The port
    // is included, as a browser does for a port that is not the scheme's default.
    request.setRawHeader("Host", QStringLiteral("%1:%2").arg(url.host()).arg(url.port()).toUtf8());
    request.setPeerVerifyName(url.host());
    // A copy is changed, so the default configuration used by other connections keeps its own CA
    // list.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list of accepted CAs instead of adding to it, so a certificate signed by a
    // public CA would fail here too.
    tls.setCaCertificates({m_panel->serviceSite().ca().cert});
    request.setSslConfiguration(tls);
    return exchange(request);
}

Page TestSampleStore::exchange(QNetworkRequest &request)
{
    request.setTransferTimeout(kWaitMs);
    QNetworkReply *reply = m_browser->get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy is attached after get() has returned, so a reply that is already finished would
    // never signal again and wait() would run to its limit.
    if (!reply->isFinished())
        finished.wait(kWaitMs + 1000);
    Page page;
    // The attribute is missing when no response came, and toInt() then gives the 0 that Page
    // starts with.
    page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    page.html = QString::fromUtf8(reply->readAll());
    // The manager would otherwise keep every reply until cleanup(). Deferred deletion is the way
    // Qt asks for replies to be released.
    reply->deleteLater();
    return page;
}

void TestSampleStore::storeAccountHoldsTheSampleData()
{
    WalletService wallet(*m_client->api);
    SubscriptionsService subscriptions(*m_client->api);
    PurchasesService purchases(*m_client->api);

    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance);
    const QList<Subscription> mine = testsupport::await(subscriptions.fetchMySubscriptions());
    // A lower bound, so more samples can be added freely. The checks below ask only that each
    // shape occurs somewhere, and one subscription may satisfy several of them.
    QVERIFY(mine.size() >= 8);
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return s.isWaitingPreorder(); }));
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return !s.canRenew; }));
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return s.daysRemaining >= 9000; }));
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return s.workspace.has_value(); }));
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return !s.workspace; }));

    // Collected as a set and compared for equality: each of the five statuses has to occur at
    // least once, and a sixth would fail the test.
    QSet<QString> states;
    for (const PurchaseOrder &order : testsupport::await(purchases.fetchMyOrders()))
        states.insert(order.status);
    QCOMPARE(states, (QSet<QString>{"paid", "pending", "refunded", "failed", "canceled"}));

    // Every catalogue item, and every subscription's product, reads as the client reads it.
    ProductsService products(*m_client->api);
    QCOMPARE(testsupport::await(products.fetchProducts()).size(), m_panel->products().size());
}

void TestSampleStore::otherAccountsStartEmpty()
{
    // A number used nowhere else in this file. The new session replaces the store account's, so a
    // balance of 0 here shows that accounts do not share a wallet.
    signIn(QStringLiteral("09351112233"));
    WalletService wallet(*m_client->api);
    SubscriptionsService subscriptions(*m_client->api);

    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, 0);
    QVERIFY(testsupport::await(subscriptions.fetchMySubscriptions()).isEmpty());
    const ApiError refused =
        expectApiError(wallet.checkoutWithWallet(QLatin1String(SampleStore::kChatGpt), 0));
    // With nothing in the wallet, a priced plan is refused with 402, the same code
    // shortBalanceIsRefused() gets for a balance that is too small.
    QCOMPARE(refused.statusCode(), std::optional(402));
}

void TestSampleStore::walletPurchaseDebitsAndDelivers_data()
{
    // Each row starts from the full sample balance, so prices do not add up: the "queued" row
    // expects the balance less 450000, whatever the row before it spent. The sample balance has to
    // cover the dearest row, 1350000.
    QTest::addColumn<QString>("productId");
    QTest::addColumn<int>("planIndex");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("delivery");

    QTest::newRow("active at once") << SampleStore::kChatGpt << 0 << qint64(890000) << "active" << "";
    QTest::newRow("queued") << SampleStore::kPerplexity << 0 << qint64(450000) << "waiting" << "queued";
    QTest::newRow("preorder") << SampleStore::kMidjourney << 0 << qint64(1350000) << "waiting" << "preorder";
    QTest::newRow("free") << SampleStore::kDeepSeek << 0 << qint64(0) << "active" << "";
}

void TestSampleStore::walletPurchaseDebitsAndDelivers()
{
    QFETCH(QString, productId);
    QFETCH(int, planIndex);
    QFETCH(qint64, price);
    QFETCH(QString, status);
    QFETCH(QString, delivery);
    WalletService wallet(*m_client->api);
    SubscriptionsService subscriptions(*m_client->api);
    PurchasesService purchases(*m_client->api);
    // The sample data fixes no exact count, so the test measures growth against this number.
    const int before = testsupport::await(subscriptions.fetchMySubscriptions()).size();

    const QJsonObject answer = testsupport::await(wallet.checkoutWithWallet(productId, planIndex));
    // The answer says activated for waiting rows as well. It reports that the wallet settled the
    // order, while the subscription's own status tells whether it can be used yet.
    QCOMPARE(answer.value(QStringLiteral("activated")), QJsonValue(true));

    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance - price);
    const QList<Subscription> mine = testsupport::await(subscriptions.fetchMySubscriptions());
    QCOMPARE(mine.size(), before + 1);
    // The panel appends new subscriptions, so the purchase is looked for at the end of the list.
    QCOMPARE(mine.last().product.id, productId);
    QCOMPARE(mine.last().status, status);
    QCOMPARE(mine.last().isActive, status == u"active");

    // Passing the order id narrows the answer to this purchase, which is why exactly one order is
    // expected although the account has older ones.
    const QList<PurchaseOrder> orders =
        testsupport::await(purchases.fetchMyOrders(answer.value(QStringLiteral("orderId")).toString()));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].status, QStringLiteral("paid"));
    QCOMPARE(orders[0].amount, price);
    // An absent delivery and an empty one count as the same, so the rows that are active at once
    // can use an empty string.
    QCOMPARE(orders[0].delivery.value_or(QString()), delivery);
}

void TestSampleStore::shortBalanceIsRefused()
{
    WalletService wallet(*m_client->api);
    PurchasesService purchases(*m_client->api);
    const int orders = testsupport::await(purchases.fetchMyOrders()).size();

    // Relies on this plan costing more than the sample balance.
    const ApiError refused = expectApiError(wallet.checkoutWithWallet(QLatin1String(SampleStore::kClaudeMax), 0));
    QCOMPARE(refused.statusCode(), std::optional(402));
    QCOMPARE(refused.message(), QStringLiteral("موجودی کیف پول کافی نیست."));
    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance);
    // A refused purchase leaves no trace: the money stays, and no order is added, not even a
    // failed one.
    QCOMPARE(testsupport::await(purchases.fetchMyOrders()).size(), orders);
}

void TestSampleStore::paymentPageSettlesTheOrder_data()
{
    // balanceChange is what the wallet gains, since the gateway and not the wallet pays the price.
    // For "pay" that is 5 % of 890000, so 44500. For "refund" the full 890000 is credited and no
    // subscription is added.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("balanceChange");
    QTest::addColumn<bool>("delivered");

    // 5 % of a gateway payment comes back; a refund returns all of it.
    QTest::newRow("pay") << "pay" << "paid" << qint64(44500) << true;
    QTest::newRow("fail") << "fail" << "failed" << qint64(0) << false;
    QTest::newRow("cancel") << "cancel" << "canceled" << qint64(0) << false;
    QTest::newRow("refund") << "refund" << "refunded" << qint64(890000) << false;
}

void TestSampleStore::paymentPageSettlesTheOrder()
{
    QFETCH(QString, action);
    QFETCH(QString, status);
    QFETCH(qint64, balanceChange);
    QFETCH(bool, delivered);
    WalletService wallet(*m_client->api);
    SubscriptionsService subscriptions(*m_client->api);
    PurchasesService purchases(*m_client->api);
    const int before = testsupport::await(subscriptions.fetchMySubscriptions()).size();

    // Checkout only opens an order and hands out a payment address. The order stays pending until
    // one of the page's links is followed.
    const QJsonObject answer = testsupport::await(purchases.checkout(QLatin1String(SampleStore::kChatGpt), 0));
    const QString orderId = answer.value(QStringLiteral("orderId")).toString();
    const QUrl paymentUrl(answer.value(QStringLiteral("paymentUrl")).toString());
    QCOMPARE(answer.value(QStringLiteral("amount")).toInteger(), 890000);
    // value(0) gives a default order when the list is empty, so a missing order fails the
    // comparison instead of crashing the test.
    QCOMPARE(testsupport::await(purchases.fetchMyOrders(orderId)).value(0).status, QStringLiteral("pending"));

    const Page page = fetch(paymentUrl);
    QCOMPARE(page.status, 200);
    // The links are the page's path plus the action, without scheme or host. The bare C string
    // also serves as the failure message, naming the missing link.
    for (const char *link : {"pay", "fail", "cancel", "refund"})
        QVERIFY2(page.html.contains(QStringLiteral("href=\"%1/%2\"").arg(paymentUrl.path(), QLatin1String(link))), link);

    // Opening the link is enough to settle the order, so the test follows it with a GET as a
    // user's click would.
    QCOMPARE(fetch(QUrl(paymentUrl.toString() + u'/' + action)).status, 200);
    QCOMPARE(testsupport::await(purchases.fetchMyOrders(orderId)).value(0).status, status);
    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance + balanceChange);
    QCOMPARE(testsupport::await(subscriptions.fetchMySubscriptions()).size(), before + (delivered ? 1 : 0));

    // A settled order stays as it is.
    fetch(QUrl(paymentUrl.toString() + (delivered ? QStringLiteral("/refund") : QStringLiteral("/pay"))));
    // The second visit tries to change the outcome: a paid order is sent to refund, and the three
    // others to pay. The status has to stay at the first result.
    QCOMPARE(testsupport::await(purchases.fetchMyOrders(orderId)).value(0).status, status);
    QCOMPARE(fetch(QUrl(paymentUrl.toString() + QStringLiteral("/steal"))).status, 404);
}

void TestSampleStore::renewalAddsDays()
{
    WalletService wallet(*m_client->api);
    SubscriptionsService subscriptions(*m_client->api);
    PurchasesService purchases(*m_client->api);
    const QList<Subscription> before = testsupport::await(subscriptions.fetchMySubscriptions());
    // Copies taken before renewing serve as the baseline for price and days. value() throws when
    // the sample id is missing.
    const Subscription work = findSubscription(before, QStringLiteral("s-101")).value();
    const Subscription soon = findSubscription(before, QStringLiteral("s-102")).value();

    const QJsonObject byWallet = testsupport::await(purchases.renew(work.id, PurchasesService::walletMethod));
    QCOMPARE(byWallet.value(QStringLiteral("activated")), QJsonValue(true));
    // Checked before the gateway renewal, because paying at the gateway can credit cash back and
    // would blur the exact difference.
    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance - work.renewPrice);

    // Here renew() answers with a payment address, and the days are added once that page is paid.
    // By wallet they are added at once.
    const QJsonObject byGateway = testsupport::await(purchases.renew(soon.id, PurchasesService::gatewayMethod));
    QCOMPARE(fetch(QUrl(byGateway.value(QStringLiteral("paymentUrl")).toString() + QStringLiteral("/pay"))).status, 200);

    const QList<Subscription> after = testsupport::await(subscriptions.fetchMySubscriptions());
    // The days are added to those left instead of restarting the period: 12 remaining would become
    // 42, not 30.
    QCOMPARE(findSubscription(after, work.id)->daysRemaining, work.daysRemaining + 30);
    QCOMPARE(findSubscription(after, soon.id)->daysRemaining, soon.daysRemaining + 30);

    // Picked by its flag and not by an id, so the sample data can change as long as one
    // subscription that cannot be renewed remains.
    const auto notRenewable = std::find_if(before.begin(), before.end(), [](const Subscription &s) { return !s.canRenew; });
    QVERIFY(notRenewable != before.end());
    QCOMPARE(expectApiError(purchases.renew(notRenewable->id, PurchasesService::walletMethod)).statusCode(),
             std::optional(409));
}

void TestSampleStore::reviewsAreKeptAndRefused()
{
    ReviewsService reviews(*m_client->api);

    QCOMPARE(testsupport::await(reviews.fetchReviewedProductIds()), QSet<QString>{SampleStore::kClaude});
    const ReviewDraft stored = testsupport::await(reviews.loadDraft(QLatin1String(SampleStore::kClaude)));
    QCOMPARE(stored.rating, 4);
    QVERIFY(!stored.comment.isEmpty());
    // A product this account has not reviewed yet still yields a draft, with the rating preset to
    // 5.
    QCOMPARE(testsupport::await(reviews.loadDraft(QLatin1String(SampleStore::kChatGpt))).rating, 5);

    // The refused rating must not use up the one review allowed per product, since the same
    // product is reviewed successfully further down.
    const ApiError outOfRange = expectApiError(reviews.submitReview(QLatin1String(SampleStore::kChatGpt), 7, QString()));
    QCOMPARE(outOfRange.statusCode(), std::optional(422));
    QCOMPARE(outOfRange.message(), QStringLiteral("امتیاز باید عددی از ۱ تا ۵ باشد."));
    // The rating is in range this time, so the 403 depends on the product and the account, not on
    // the input.
    QCOMPARE(expectApiError(reviews.submitReview(QLatin1String(SampleStore::kGemini), 5, QString())).statusCode(),
             std::optional(403));

    testsupport::await(reviews.submitReview(QLatin1String(SampleStore::kChatGpt), 5, QStringLiteral("عالی")));
    QCOMPARE(testsupport::await(reviews.fetchReviewedProductIds()),
             (QSet<QString>{SampleStore::kClaude, SampleStore::kChatGpt}));
    QCOMPARE(testsupport::await(reviews.loadDraft(QLatin1String(SampleStore::kChatGpt))).comment, QStringLiteral("عالی"));
    // Has to come after the accepted review: the same call would have been valid before it. A
    // second review is refused, not treated as an edit.
    QCOMPARE(expectApiError(reviews.submitReview(QLatin1String(SampleStore::kChatGpt), 5, QString())).statusCode(),
             std::optional(409));
}

void TestSampleStore::presaleEndsMinutesAfterStart()
{
    ProductsService products(*m_client->api);
    // Fetches the catalogue again on every call, so each use below checks a new answer. The
    // product has to be listed, as the search result is dereferenced directly.
    const auto presale = [&products]() {
        const QList<Product> list = testsupport::await(products.fetchProducts());
        return *std::find_if(list.begin(), list.end(),
                             [](const Product &p) { return p.id == QLatin1String(SampleStore::kMidjourney); });
    };

    const Product open = presale();
    QVERIFY(open.isPresaleOpen());
    QCOMPARE(open.presaleUntil->toDateTime(), m_panel->store().presaleUntil());

    // Fixed from the start, not from each answer.
    m_panel->setPresaleMinutes(5);
    // Read after the change, because setting the minutes moves the end.
    const QDateTime until = m_panel->store().presaleUntil();
    QCOMPARE(presale().presaleUntil->toDateTime(), until);
    // Waits over a full second, so an end counted from each answer would differ even if times are
    // sent in whole seconds.
    QTest::qWait(1100);
    QCOMPARE(presale().presaleUntil->toDateTime(), until);

    // With zero minutes the presale is over at once, while the product itself stays in the
    // catalogue.
    m_panel->setPresaleMinutes(0);
    QVERIFY(!presale().isPresaleOpen());
}


void TestSampleStore::topUpIsCreditedOnThePaymentPage()
{
    WalletService wallet(*m_client->api);
    PaymentsService payments(*m_client->api);
    PurchasesService purchases(*m_client->api);
    const int orders = testsupport::await(purchases.fetchMyOrders()).size();
    // Below this account's minimum top-up. The same 1000 is accepted further down for an account
    // without limits.
    const ApiError low = expectApiError(wallet.topUp(1000));
    QCOMPARE(low.statusCode(), std::optional<int>(422));

    const QUrl url(testsupport::await(wallet.topUp(200000)));
    // Asking for a top-up credits nothing. The money arrives once the payment page is paid.
    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance);
    QCOMPARE(fetch(QUrl(url.toString() + QStringLiteral("/pay"))).status, 200);
    const Wallet after = testsupport::await(wallet.fetchWallet());
    // Exactly the amount paid. The 5 % cash back for gateway purchases, which would be 10000 here,
    // does not apply to top-ups.
    QCOMPARE(after.balance, SampleStore::kStoreBalance + 200000);
    // Transactions come newest first, so the top-up is at index 0. The payments below follow the
    // same order.
    QCOMPARE(after.transactions.value(0).kind, QStringLiteral("topup"));
    // A top-up buys nothing: no invoice, but a payment with its tracking code.
    QCOMPARE(testsupport::await(purchases.fetchMyOrders()).size(), orders);
    const Payment latest = testsupport::await(payments.fetchPayments()).value(0);
    QCOMPARE(latest.amount, 200000);
    QVERIFY(latest.ref.has_value());

    // The receiver's wallet knows no limits.
    signIn(QLatin1String(SampleStore::kGiftReceiverPhone));
    const Wallet plain = testsupport::await(wallet.fetchWallet());
    // Limits and percentages are optional in the answer, and absence has to reach the client as
    // unset, not as 0.
    QVERIFY(!plain.topupMin && !plain.topupMax && !plain.cashbackPercent && !plain.referralPercent);
    QVERIFY(!testsupport::await(wallet.topUp(1000)).isEmpty());
}

void TestSampleStore::paymentsListEveryShape()
{
    PaymentsService service(*m_client->api);
    const QList<Payment> payments = testsupport::await(service.fetchPayments());
    // Methods and statuses are gathered separately, so each has to appear somewhere but no
    // particular pairing is required.
    QStringList methods;
    QStringList statuses;
    for (const Payment &p : payments) {
        methods << p.method;
        statuses << p.status;
    }
    for (const char *method : {"gateway", "wallet", "manual", "card"})
        QVERIFY2(methods.contains(QLatin1String(method)), method);
    for (const char *status : {"success", "failed", "refunded"})
        QVERIFY2(statuses.contains(QLatin1String(status)), status);
    QVERIFY(std::any_of(payments.begin(), payments.end(),
                        [](const Payment &p) { return p.ref == QStringLiteral("73920418"); }));
    QVERIFY(std::any_of(payments.begin(), payments.end(), [](const Payment &p) { return p.productName == u"محصول"; }));
}

void TestSampleStore::walletGiftReachesTheReceiver()
{
    GiftsService gifts(*m_client->api);
    WalletService wallet(*m_client->api);
    const GiftsOverview mine = testsupport::await(gifts.fetchGifts());
    QCOMPARE(mine.myName, QStringLiteral("سارا محمدی"));
    QCOMPARE(mine.wallet, SampleStore::kStoreBalance);
    // The plan's price is sent back with the purchase below, so the test works with whichever plan
    // is listed first.
    const GiftPlan plan = mine.plans.value(0);

    // Typed with Persian digits and spaces; the server routes it all the same.
    const GiftPurchase bought = testsupport::await(gifts.buyGift(plan.id, QStringLiteral("۰۹۱۲ ۰۰۰ ۰۰۰۴"),
                                                                 QStringLiteral("سارا"), QStringLiteral("سلام"),
                                                                 GiftsService::walletMethod, plan.price));
    QVERIFY(!bought.giftId.isEmpty());
    // A wallet gift is complete when the call returns. Only a gateway gift carries a payment
    // address.
    QVERIFY(!bought.paymentUrl);
    QCOMPARE(testsupport::await(wallet.fetchWallet()).balance, SampleStore::kStoreBalance - plan.price);

    signIn(QLatin1String(SampleStore::kGiftReceiverPhone));
    // Kept across the account switches below. It holds the last fetched counts, so it has to be
    // refreshed after each change before it is read.
    InboxCounts counts;
    testsupport::await(refreshInboxCounts(*m_client->api, counts));
    QCOMPARE(counts.value().gifts, 1);
    const GiftsOverview theirs = testsupport::await(gifts.fetchGifts());
    QCOMPARE(theirs.received.size(), 1);
    QCOMPARE(theirs.received.value(0).id, bought.giftId);
    // The receiver sees the name typed for this gift, not the longer name on the giver's account.
    QCOMPARE(theirs.received.value(0).fromName, QStringLiteral("سارا"));
    QVERIFY(theirs.received.value(0).canExtend);

    // Cancelled by its giver before the claim: the money comes back with a ledger entry.
    signIn(QLatin1String(SampleStore::kStorePhone));
    testsupport::await(gifts.cancelGift(bought.giftId));
    const Wallet refunded = testsupport::await(wallet.fetchWallet());
    QCOMPARE(refunded.balance, SampleStore::kStoreBalance);
    QCOMPARE(refunded.transactions.value(0).kind, QStringLiteral("refund"));
    // A second cancel is refused, so the price cannot be refunded twice.
    QCOMPARE(expectApiError(gifts.cancelGift(bought.giftId)).statusCode(), std::optional<int>(409));
    signIn(QLatin1String(SampleStore::kGiftReceiverPhone));
    testsupport::await(refreshInboxCounts(*m_client->api, counts));
    QCOMPARE(counts.value().gifts, 0);
}

void TestSampleStore::gatewayGiftAppearsOncePaid()
{
    GiftsService gifts(*m_client->api);
    const GiftPlan plan = testsupport::await(gifts.fetchGifts()).plans.value(0);
    const int sentBefore = testsupport::await(gifts.fetchGifts()).sent.size();
    const GiftPurchase bought = testsupport::await(gifts.buyGift(
        plan.id, QLatin1String(SampleStore::kGiftReceiverPhone), QStringLiteral("سارا"), QString(),
        GiftsService::gatewayMethod, plan.price));
    QVERIFY(bought.paymentUrl);
    // The gift already has an id at this point but stays out of the sent list until it is paid, so
    // an abandoned payment leaves nothing to see.
    QCOMPARE(testsupport::await(gifts.fetchGifts()).sent.size(), sentBefore);
    QCOMPARE(fetch(QUrl(*bought.paymentUrl + QStringLiteral("/pay"))).status, 200);
    const QList<Gift> sent = testsupport::await(gifts.fetchGifts()).sent;
    QCOMPARE(sent.size(), sentBefore + 1);
    // Sent gifts are listed newest first, and the id is the one handed out before payment.
    QCOMPARE(sent.value(0).id, bought.giftId);
    QCOMPARE(sent.value(0).status, QStringLiteral("sent"));
}

void TestSampleStore::giftRefusals()
{
    GiftsService gifts(*m_client->api);
    const GiftPlan plan = testsupport::await(gifts.fetchGifts()).plans.value(0);
    // Varies only receiver, method and price, and returns just the status code. The plan is
    // fetched once and stays usable after the account switch below.
    const auto refusal = [&](const QString &phone, const QString &method, qint64 price) {
        return expectApiError(gifts.buyGift(plan.id, phone, QString(), QString(), method, price)).statusCode();
    };
    // A gift to one's own number is refused as invalid input, with the same 422 as the incomplete
    // number in the next check.
    QCOMPARE(refusal(QLatin1String(SampleStore::kStorePhone), GiftsService::walletMethod, plan.price),
             std::optional<int>(422));
    QCOMPARE(refusal(QStringLiteral("0912"), GiftsService::walletMethod, plan.price), std::optional<int>(422));
    // The price sent is the one the buyer was shown. When it no longer matches the plan, the
    // server answers 409 instead of charging a different amount.
    QCOMPARE(refusal(QLatin1String(SampleStore::kGiftReceiverPhone), GiftsService::walletMethod, plan.price + 1),
             std::optional<int>(409));
    // An account without money. It comes last, because the refusals above are meant for an account
    // that could afford the plan.
    signIn(QStringLiteral("09125550000"));
    QCOMPARE(refusal(QLatin1String(SampleStore::kGiftReceiverPhone), GiftsService::walletMethod, plan.price),
             std::optional<int>(402));
}

void TestSampleStore::claimExtendsOrAdds()
{
    GiftsService gifts(*m_client->api);
    const QList<GiftPlan> plans = testsupport::await(gifts.fetchGifts()).plans;
    // Returns a copy and expects the id to exist, as the search result is dereferenced without a
    // check.
    const auto planOf = [&plans](const QString &id) {
        return *std::find_if(plans.begin(), plans.end(), [&id](const GiftPlan &p) { return p.id == id; });
    };
    // The receiver holds ChatGPT Plus, not Perplexity, which waits in the queue.
    const GiftPlan plan = planOf(QStringLiteral("gp-chatgpt-30"));
    const GiftPlan queued = planOf(QStringLiteral("gp-perplexity"));
    // Filled in the order of the loop below: ids[0] is the plan to extend with and ids[1] the
    // queued one.
    QStringList ids;
    for (const GiftPlan &given : {plan, queued}) {
        ids << testsupport::await(gifts.buyGift(given.id, QLatin1String(SampleStore::kGiftReceiverPhone),
                                                QStringLiteral("سارا"), QString(), GiftsService::walletMethod,
                                                given.price))
                   .giftId;
    }
    signIn(QLatin1String(SampleStore::kGiftReceiverPhone));
    SubscriptionsService subscriptions(*m_client->api);
    const QList<Subscription> before = testsupport::await(subscriptions.fetchMySubscriptions());
    QCOMPARE(before.size(), 1);
    // The second argument asks to extend a subscription already held. The list stays at one entry,
    // and the plan's duration is added to its remaining days.
    QCOMPARE(testsupport::await(gifts.claimGift(ids[0], true)), QStringLiteral("extended"));
    const QList<Subscription> extended = testsupport::await(subscriptions.fetchMySubscriptions());
    QCOMPARE(extended.size(), 1);
    QCOMPARE(extended[0].daysRemaining, before[0].daysRemaining + plan.durationDays);
    // There is nothing to extend for this product, so the claim is refused. The gift stays
    // unclaimed, which lets the next line claim it as a new subscription.
    QCOMPARE(expectApiError(gifts.claimGift(ids[1], true)).statusCode(), std::optional<int>(409));
    QCOMPARE(testsupport::await(gifts.claimGift(ids[1], false)), QStringLiteral("queued"));
    QCOMPARE(testsupport::await(subscriptions.fetchMySubscriptions()).size(), 2);
    // The gift was used by the successful claim just before, so a repeat is refused and cannot add
    // a third subscription.
    QCOMPARE(expectApiError(gifts.claimGift(ids[1], false)).statusCode(), std::optional<int>(409));
    // A gift whose subscription still waits in the queue counts as claimed too.
    const GiftsOverview overview = testsupport::await(gifts.fetchGifts());
    QVERIFY(std::all_of(overview.received.begin(), overview.received.end(),
                        [](const Gift &g) { return g.status == u"claimed"; }));
}

// Provides main() with a QCoreApplication, so the tests need no display. The slots defined after
// it run as well, since Qt Test finds them through the class declaration.
QTEST_GUILESS_MAIN(TestSampleStore)
void TestSampleStore::workspaceAccountCoversThePicker()
{
    signIn(QLatin1String(SampleStore::kWorkspacePhone));
    SubscriptionsService subscriptions(*m_client->api);
    const QList<Subscription> mine = testsupport::await(subscriptions.fetchMySubscriptions());

    // What the new-tab picker offers: active, with a workspace, not a feature.
    int openable = 0;
    int pinned = 0;
    QHash<QString, int> choices;
    for (const Subscription &s : mine) {
        // Comes first in the loop because the lines below dereference the workspace. On failure it
        // names the subscription.
        QVERIFY2(s.workspace, qPrintable(s.id));
        if (s.isActive && !s.product.isFeature)
            ++openable;
        if (s.workspace->pinnedUrl)
            ++pinned;
        // A cookie name seen for the first time starts at 0, so this counts the subscriptions per
        // cookie. The shared one has to end at exactly 2.
        ++choices[s.workspace->choiceCookie];
        QCOMPARE(s.workspace->cookieDomain, QStringLiteral(".tarovel.example"));
    }
    QVERIFY(openable >= 7);
    QCOMPARE(pinned, 1);
    QCOMPARE(choices.value(QLatin1String(SampleStore::kSharedChoiceCookie)), 2);
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return !s.isActive; }));
    QVERIFY(std::any_of(mine.begin(), mine.end(), [](const Subscription &s) { return s.product.isFeature; }));
}

void TestSampleStore::serviceSiteAnswersTheWorkspaces()
{
    signIn(QLatin1String(SampleStore::kWorkspacePhone));
    SubscriptionsService subscriptions(*m_client->api);
    const QList<Subscription> mine = testsupport::await(subscriptions.fetchMySubscriptions());
    const int sitePort = m_panel->serviceSite().port();
    QVERIFY(sitePort != 0);

    QStringList addresses;
    for (const Subscription &s : mine) {
        // Dereferenced without a check, since each subscription of this account has a workspace,
        // as workspaceAccountCoversThePicker() verifies. The store account has some without one,
        // hence the test in the second loop.
        addresses << s.workspace->url;
        if (s.workspace->pinnedUrl)
            addresses << *s.workspace->pinnedUrl;
    }
    // The sample store account's workspaces name the same site.
    signIn(QLatin1String(SampleStore::kStorePhone));
    for (const Subscription &s : testsupport::await(subscriptions.fetchMySubscriptions())) {
        if (s.workspace)
            addresses << s.workspace->url << s.workspace->pinnedUrl.value_or(QString());
    }
    // Drops the empty entries added for workspaces without a pinned address. An empty URL has port
    // -1 and would fail the port check.
    addresses.removeAll(QString());
    // Both accounts can name the same page, and this way it is fetched once. The minimum below
    // therefore counts distinct addresses.
    addresses.removeDuplicates();
    QVERIFY(addresses.size() >= 8);

    for (const QString &address : std::as_const(addresses)) {
        const QUrl url(address);
        // port() gives -1 when an address names no port, so each address has to carry the service
        // site's port explicitly.
        QCOMPARE(url.port(), sitePort);
        const Page page = fetchFromServiceSite(url);
        QVERIFY2(page.status == 200, qPrintable(address + u' ' + QString::number(page.status)));
        QVERIFY2(page.html.contains(QStringLiteral("dir=\"rtl\"")), qPrintable(address));
    }
}

void TestSampleStore::heartbeatAnswersPerSubscription_data()
{
    QTest::addColumn<QString>("subscriptionId");
    QTest::addColumn<int>("status");
    // Held as a JSON value because a bool could not tell false from a missing field.
    QTest::addColumn<QJsonValue>("isActive");   // undefined: left out

    QTest::newRow("active") << QStringLiteral("s-501") << 200 << QJsonValue(true);
    QTest::newRow("expired") << QStringLiteral("s-508") << 200 << QJsonValue(false);
    QTest::newRow("without isActive") << QStringLiteral("s-503") << 200 << QJsonValue(QJsonValue::Undefined);
    // The last column is not looked at here, because the test returns once the refusal has been
    // compared.
    QTest::newRow("401") << QStringLiteral("s-507") << 401 << QJsonValue();
    // This id belongs to the store account, while the test signs in with the workspace account.
    // The panel still answers and reports it active.
    QTest::newRow("not held") << QStringLiteral("s-101") << 200 << QJsonValue(true);
}

void TestSampleStore::heartbeatAnswersPerSubscription()
{
    QFETCH(QString, subscriptionId);
    QFETCH(int, status);
    QFETCH(QJsonValue, isActive);
    signIn(QLatin1String(SampleStore::kWorkspacePhone));
    HeartbeatService heartbeat(*m_client->api);

    if (status != 200) {
        const ApiError refused = expectApiError(heartbeat.sendHeartbeat(subscriptionId));
        QCOMPARE(refused.statusCode(), std::optional(status));
        return;
    }
    // The raw answer is read first, because the service reduces it to a plain bool and would hide
    // whether isActive was sent at all.
    QueryParams query{{QStringLiteral("subscriptionId"), subscriptionId}};
    const QJsonValue answer =
        testsupport::await(m_client->api->get(QStringLiteral("/me/heartbeat"), std::move(query)));
    const QJsonObject subscription = answer[QStringLiteral("subscription")].toObject();
    QCOMPARE(subscription.value(QStringLiteral("id")).toString(), subscriptionId);
    // value() gives Undefined for a missing key, which matches the "without isActive" row. A field
    // sent as null or false would not.
    QCOMPARE(subscription.value(QStringLiteral("isActive")), isActive);
    // toBool() turns Undefined into false, so the client has to treat a missing isActive as not
    // active: s-503 is expected to read as inactive.
    QCOMPARE(testsupport::await(heartbeat.sendHeartbeat(subscriptionId)).active, isActive.toBool());
}

#include "tst_sample_store.moc"
