/*
 * Opens single service tabs in real web views and checks their start, overlays, error panels,
 * heartbeat and link rules. TabFixture builds one tab with recording callbacks, a scripted panel
 * server and virtual timers; the sample site and the proxy in front of it are shared by the run.
 * Page loads take real time and are waited for, while the tab's own waits pass only when a test
 * advances the fixture's timers. A test opens the tab, waits for a load or a panel, then moves the
 * clock or the page and reads what was recorded.
 */
#include "client/core/open_external_url.h"
#include "client/core/settings_store.h"
#include "client/ui/app_palette.h"
#include "client/ui/panel_button.h"
#include "client/ui/toast.h"
#include "client/workspace/tab_panels.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/tab_web_view.h"
#include "client/workspace/web_route_gate.h"
#include "client/workspace/web_view_environment.h"
#include "tests/support/client_fixture.h"
#include "tests/support/gate.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/screens.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/ui_test_setup.h"
#include "tests/support/virtual_timers.h"
#include "tests/support/web_test_main.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::SampleServiceSite;
using testsupport::ScriptedAnswer;
using testsupport::TestHttpProxy;

// Lets the heartbeat table carry an optional message, which keeps "no message" apart from an empty
// one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A ceiling for real page loads and not a pause; waits end as soon as their condition is met.
constexpr int kLoadTimeoutMs = 60000;

const QString kSignInAgain = QStringLiteral("دوباره وارد شوید.");
const QString kNoWebViews = QStringLiteral("نمایش صفحه\u200cهای وب روی این دستگاه راه نیفتاد.");
const QString kPrepareFailed = QStringLiteral("آماده\u200cسازی ممکن نشد. دوباره تلاش کنید.");
const QString kSessionEnded = QStringLiteral("نشست این سرویس تمام شد. دوباره باز کنید.");
const QString kSubscriptionEnded = QStringLiteral("اشتراک این سرویس دیگر فعال نیست.");
const QString kLoadFailedText = QStringLiteral("اتصال برقرار نشد. اینترنت را بررسی کنید و دوباره تلاش کنید.");

// A host the proxy sends to an address where nothing listens, until told otherwise.
const QString kDownHost = QStringLiteral("down.tarovel.example");
const QHostAddress kNobody(QStringLiteral("127.0.0.2"));

// Hands the tab its environment, after the gate has opened if there is one. Both pointers are
// copied into the coroutine, so they stay usable after the caller's closure has returned. A null
// environment stands for web views that failed to start.
QCoro::Task<WebViewEnvironment *> environmentAfter(testsupport::Gate *gate, WebViewEnvironment *environment)
{
    if (gate)
        co_await gate->pass();
    co_return environment;
}

void tap(PanelButton *button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// One service tab on its own window, against the test's panel and the sample site.
struct TabFixture
{
    // Without a token the client starts as if nobody were signed in. The empty subscription list
    // answers the check that a tab makes after a 401.
    explicit TabFixture(const SampleServiceSite &site, std::optional<QString> token = QStringLiteral("token-1"))
        : client(token)
        , site(site)
    {
        client.server.on("GET", "/subscriptions/me", ScriptedAnswer::json(200, "[]"));
    }

    ~TabFixture()
    {
        // Pages go before their profile.
        tab.reset();
    }

    // The choice cookie's name set here comes back in the page text as mg_ws_chat_1=sub-1, with
    // the subscription's id as its value.
    Workspace workspaceOn(const QString &path, const QString &host = SampleServiceSite::hostFor(QStringLiteral("chatgpt"))) const
    {
        Workspace workspace;
        workspace.url = site.url(host, path).toString();
        workspace.cookieDomain = SampleServiceSite::kCookieDomain;
        workspace.choiceCookie = QStringLiteral("mg_ws_chat_1");
        return workspace;
    }

    void open(const Workspace &workspace, QSize size = QSize(420, 700))
    {
        TabWebViewArgs args;
        args.subscription.id = QStringLiteral("sub-1");
        args.workspace = workspace;
        args.key = 1;
        // environmentFails is read each time the tab asks, so a test can clear the flag and let a
        // retry succeed with the same tab.
        args.environment = [this]() {
            WebViewEnvironment *found = environmentFails ? nullptr : environments.environment(QStringLiteral("WebView"));
            return environmentAfter(environmentGate.get(), found);
        };
        args.uiState = &uiState;
        // The callbacks only record what the tab asks for; nothing here closes or hides it, so a
        // repeated request would show up as a second entry.
        args.requestClose = [this](std::optional<QString> message) { closes << message; };
        args.requestPauseSync = [this] { ++pauseSyncs; };
        args.isActive = [this] { return active; };
        args.hideWorkspace = [this] { panelCalls << QStringLiteral("hide"); };
        args.openChatBackups = [this] { panelCalls << QStringLiteral("backups"); };

        TabTimings timings;
        tab = std::make_unique<TabWebView>(std::move(args),
                                           TabWebViewServices{*client.api, *client.settings, timers, timings});
        // Trust for this test only: the site's own throw-away root, nothing
        // else; answered before anyone else sees the error.
        const QSslCertificate root = site.ca().cert;
        // The page does not exist yet at this point. Hooking in through pageCreated puts the
        // counters and the certificate answer in place before the page's first load.
        QObject::connect(tab.get(), &TabWebView::pageCreated, tab.get(), [this, root](QWebEnginePage *page) {
            QObject::connect(page, &QWebEnginePage::loadStarted, page, [this] { ++loadsStarted; });
            QObject::connect(page, &QWebEnginePage::loadFinished, page, [this] { ++loadsEnded; });
            QObject::connect(page, &QWebEnginePage::certificateError, page, [root](const QWebEngineCertificateError &e) {
                // The signal passes a const reference, and the error can only be answered through
                // a copy, which shares its state.
                QWebEngineCertificateError answer = e;
                const QList<QSslCertificate> chain = answer.certificateChain();
                // The last certificate in the chain is compared with the site's root. An empty
                // chain is refused, and so is a chain that ends in another root.
                if (!chain.isEmpty() && chain.last() == root)
                    answer.acceptCertificate();
                else
                    answer.rejectCertificate();
            });
        });
        tab->resize(size);
        tab->show();
    }

    void open(const QString &path) { open(workspaceOn(path)); }

    // The first load's end, whatever it was.
    bool firstLoadDone()
    {
        return QTest::qWaitFor([this] { return loadsEnded > 0; }, kLoadTimeoutMs);
    }

    QString pageText()
    {
        // The text arrives later through a callback. The optional tells "not answered yet" from a
        // page that has no text.
        std::optional<QString> text;
        tab->webPage()->toPlainText([&text](const QString &plain) { text = plain; });
        if (!QTest::qWaitFor([&text] { return text.has_value(); }, kLoadTimeoutMs))
            return QStringLiteral("<no text>");
        return *text;
    }

    // Loads url in the tab as the app does, and waits for the load's end.
    bool loadAndWait(const QUrl &url)
    {
        // Compared with the count from before the load, so the end of an earlier load is not
        // mistaken for this one.
        const int before = loadsEnded;
        tab->webPage()->load(url);
        return QTest::qWaitFor([&] { return loadsEnded > before; }, kLoadTimeoutMs);
    }

    testsupport::ClientFixture client;
    const SampleServiceSite &site;
    // Starts at the real time but stands still until a test moves it, so waits of seconds or
    // minutes are exact and cost nothing.
    testsupport::VirtualTimers timers{QDateTime::currentDateTime()};
    WebViewEnvironments environments;
    bool environmentFails = false;
    std::unique_ptr<testsupport::Gate> environmentGate;
    TabUiState uiState;
    // One entry per close request, holding its message or nothing.
    QList<std::optional<QString>> closes;
    bool active = true;
    QStringList panelCalls;
    int pauseSyncs = 0;
    // Both counters take in each load of the page whatever its result, since the handlers ignore
    // the success flag.
    int loadsStarted = 0;
    int loadsEnded = 0;
    // Declared last because its callbacks point at the members above, which must still exist while
    // it is alive.
    std::unique_ptr<TabWebView> tab;
};

} // namespace

class TestTabWebView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void startFailures_data();
    void startFailures();
    void retryAfterStartFailure();
    void firstLoadCarriesCookiesUnderOverlay();
    void watchdogEndsNeverEndingLoad();
    void statusPagesAreNoLoadErrors_data();
    void statusPagesAreNoLoadErrors();
    void cancelledNavigationHidesItsError_data();
    void cancelledNavigationHidesItsError();
    void unauthorizedEndsSessionOnce();
    void heartbeat_data();
    void heartbeat();
    void closedTabIgnoresLateSteps();
    void navigationFollowsTheRules_data();
    void navigationFollowsTheRules();
    void aRedirectOfTheFirstLoadToThePanelClosesTheTab();
    void pageScriptsAndDownloadsAreTheTabs();
    void renderScreens();

private:
    std::unique_ptr<SampleServiceSite> m_site;
    std::unique_ptr<TestHttpProxy> m_proxy;
    QList<QUrl> m_launched;
};

void TestTabWebView::initTestCase()
{
    testsupport::setUpPersianApplication();
    m_site = std::make_unique<SampleServiceSite>();
    QVERIFY(m_site->listen());
    m_proxy = std::make_unique<TestHttpProxy>();
    QVERIFY(m_proxy->listen());
    // Sends the hosts under this domain to the sample site; single hosts such as kDownHost can be
    // mapped elsewhere afterwards.
    m_proxy->mapDomain(SampleServiceSite::kCookieDomain);
    // The tabs' route gate takes the application proxy once, when first
    // installed; after that the test's proxy stands in for it.
    QVERIFY(WebRouteGate::instance().install());
    QNetworkProxy::setApplicationProxy(m_proxy->networkProxy());
    const QByteArray panel = m_site->url(QString(SampleServiceSite::kPanelHost), QStringLiteral("/panel")).toEncoded();
    ScriptedAnswer toPanel = ScriptedAnswer::text(302, {});
    toPanel.headers.append({QByteArray("Location"), panel});
    // Used by the test in which the very first load is redirected to the panel.
    m_site->server().on("GET", "/go-panel", toPanel);
    setUrlLauncherForTesting([this](const QUrl &url) {
        m_launched << url;
        return true;
    });
}

void TestTabWebView::cleanupTestCase()
{
    // The launcher hook captures this object and must not outlast it.
    setUrlLauncherForTesting(nullptr);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestTabWebView::cleanup()
{
    // One test lets this host answer, so it is sent back to the dead address before the next test
    // or row.
    m_proxy->mapHost(kDownHost, kNobody);
    testsupport::resetTheme();
}

void TestTabWebView::startFailures_data()
{
    QTest::addColumn<bool>("tokenStored");
    QTest::addColumn<bool>("environmentFails");
    QTest::addColumn<QString>("cookieDomain");
    QTest::addColumn<QString>("message");

    // Each row stops the start at a different step: no stored token, no environment, and a cookie
    // that is never reported as written.
    QTest::newRow("no token") << false << false << QString(SampleServiceSite::kCookieDomain) << kSignInAgain;
    QTest::newRow("no environment") << true << true << QString(SampleServiceSite::kCookieDomain) << kNoWebViews;
    // The store takes no cookie for another domain and so never reports one.
    QTest::newRow("cookie never confirmed") << true << false << QStringLiteral(".other.example") << kPrepareFailed;
}

void TestTabWebView::startFailures()
{
    QFETCH(bool, tokenStored);
    QFETCH(bool, environmentFails);
    QFETCH(QString, cookieDomain);
    QFETCH(QString, message);

    TabFixture f(*m_site, tokenStored ? std::optional<QString>(QStringLiteral("token-1")) : std::nullopt);
    f.environmentFails = environmentFails;
    Workspace workspace = f.workspaceOn(SampleServiceSite::kHomePath);
    workspace.cookieDomain = cookieDomain;
    f.open(workspace);

    if (message == kPrepareFailed) {
        // The write is waiting for its report: let the bound pass.
        QTRY_VERIFY_WITH_TIMEOUT(f.timers.activeTimers() > 0, kLoadTimeoutMs);
        // Up to the bound a missing confirmation is no failure yet.
        QVERIFY(!f.tab->startErrorPanel());
        f.timers.advance(kCookieConfirmWait);
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.tab->startErrorPanel(), kLoadTimeoutMs);
    TabErrorPanel *panel = f.tab->startErrorPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("باز نشد"));
    QCOMPARE(panel->message(), message);
    QVERIFY(!f.tab->isReady());
    // A failed start leaves no view behind, and the timer check below shows that neither the
    // cookie wait nor a heartbeat goes on.
    QVERIFY(!f.tab->webView());
    QVERIFY(!f.uiState.ready());
    QCOMPARE(f.timers.activeTimers(), 0);

    // Closing from the panel asks the page once, without a message.
    tap(panel->closeButton());
    // The second click must be ignored; the list has to hold one request only.
    tap(panel->closeButton());
    QTRY_COMPARE(f.closes.size(), 1);
    QCOMPARE(f.closes.first(), std::optional<QString>());
}

void TestTabWebView::retryAfterStartFailure()
{
    TabFixture f(*m_site);
    f.environmentFails = true;
    f.open(QString(SampleServiceSite::kHomePath));
    QTRY_VERIFY_WITH_TIMEOUT(f.tab->startErrorPanel(), kLoadTimeoutMs);

    f.environmentFails = false;
    tap(f.tab->startErrorPanel()->retryButton());
    // The panel goes away with the click itself, before the new start has got anywhere.
    QVERIFY(!f.tab->startErrorPanel());
    QVERIFY(f.firstLoadDone());
    QVERIFY(f.tab->webView()->isVisible());
    QVERIFY(!f.tab->loadErrorPanel());
}

void TestTabWebView::firstLoadCarriesCookiesUnderOverlay()
{
    TabFixture f(*m_site);
    bool overlayAtCreation = false;
    bool pausedAtCreation = false;
    f.open(QString(SampleServiceSite::kCookiesPath));
    // Connected after open() but still in time, as the page is created only once the event loop
    // runs.
    QObject::connect(f.tab.get(), &TabWebView::pageCreated, f.tab.get(), [&] {
        // Looks one event-loop turn later, so the tab has finished the work around creating its
        // page before the overlay is read.
        QTimer::singleShot(0, f.tab.get(), [&] {
            overlayAtCreation = f.tab->loadingOverlay()->isVisible();
            pausedAtCreation = f.uiState.overlayShown();
        });
    });
    QVERIFY(f.firstLoadDone());
    QVERIFY(overlayAtCreation);
    QVERIFY(pausedAtCreation);
    QVERIFY(f.uiState.ready());
    QCOMPARE(f.uiState.controller(), f.tab->webView());
    QVERIFY(f.pauseSyncs >= 2);

    const QString text = f.pageText();
    // The page shows the cookies, so finding them proves that they were stored before the first
    // request went out. The token is the value of mg_user, and the subscription id that of the
    // choice cookie.
    QVERIFY2(text.contains(QStringLiteral("mg_user=token-1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("mg_ws_chat_1=sub-1")), qPrintable(text));

    QVERIFY(f.tab->loadedOnce());
    QVERIFY(!f.uiState.overlayShown());
    QTRY_VERIFY(!f.tab->loadingOverlay()->isVisible());
    QVERIFY(!f.tab->loadErrorPanel());
    QCOMPARE(f.uiState.progress(), 1.0);
    // The heartbeat is the one repeating timer.
    QCOMPARE(f.timers.activeTimers(), 1);
}

// Shows that the load watchdog counts from the latest load start. The first load gets 20 s and is
// stopped. The second is still running after 6 s, when 26 s have passed since the first start, and
// is ended once it has had 26 s of its own. The limit therefore lies above 20 s and at no more
// than 26 s.
void TestTabWebView::watchdogEndsNeverEndingLoad()
{
    TabFixture f(*m_site);
    f.open(QString(SampleServiceSite::kNeverEndingPath));
    // Waits until the request has reached the site, so the load is really under way before time is
    // moved.
    QTRY_VERIFY_WITH_TIMEOUT(f.loadsStarted == 1 && m_site->server().requestCount(SampleServiceSite::kNeverEndingPath) >= 1,
                             kLoadTimeoutMs);
    QVERIFY(f.tab->isLoading());
    QVERIFY(f.tab->loadingOverlay()->isVisible());

    // A new load start restarts the wait.
    f.timers.advance(20s);
    QVERIFY(f.tab->isLoading());
    QCOMPARE(f.loadsStarted, 1);
    const QUrl url = f.tab->webPage()->requestedUrl();
    f.tab->webPage()->triggerAction(QWebEnginePage::Stop);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->isLoading(), kLoadTimeoutMs);
    // A load stopped on purpose is not a failure and must not bring up the panel.
    QVERIFY(!f.tab->loadErrorPanel());
    f.tab->webPage()->load(url);
    QTRY_COMPARE_WITH_TIMEOUT(f.loadsStarted, 2, kLoadTimeoutMs);
    QVERIFY(f.tab->isLoading());
    QTRY_VERIFY(f.tab->loadingOverlay()->isVisible());
    f.timers.advance(6s);
    QVERIFY(f.tab->isLoading());
    QVERIFY(!f.tab->loadErrorPanel());

    f.timers.advance(20s);
    QVERIFY(!f.tab->isLoading());
    // Giving up the wait counts as loaded: the overlay goes and whatever the page has drawn so far
    // stays visible.
    QVERIFY(f.tab->loadedOnce());
    QVERIFY(!f.uiState.overlayShown());
    QTRY_VERIFY(!f.tab->loadingOverlay()->isVisible());
    QVERIFY(f.tab->webView()->isVisible());
}

void TestTabWebView::statusPagesAreNoLoadErrors_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("errorShown");

    // An answer with an error status is still a page with its own content, so it is shown as it
    // is. Only a connection that gives no answer brings up the panel.
    QTest::newRow("server error page") << SampleServiceSite::hostFor(QStringLiteral("chatgpt"))
                                       << QString(SampleServiceSite::kServerErrorPath) << false;
    QTest::newRow("refused connection") << kDownHost << QString(SampleServiceSite::kHomePath) << true;
}

void TestTabWebView::statusPagesAreNoLoadErrors()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(bool, errorShown);

    // Set here as well because cleanup() runs only after a test, and this one must not depend on
    // an earlier one.
    m_proxy->mapHost(kDownHost, kNobody);
    TabFixture f(*m_site);
    f.open(f.workspaceOn(path, host));
    QVERIFY(f.firstLoadDone());
    QTRY_COMPARE_WITH_TIMEOUT(bool(f.tab->loadErrorPanel()), errorShown, kLoadTimeoutMs);
    // The UI state counts the error panel as an overlay too, so this flag stays set on failure
    // although the loading overlay itself is gone.
    QCOMPARE(f.uiState.overlayShown(), errorShown);
    QTRY_VERIFY(!f.tab->loadingOverlay()->isVisible());
    if (!errorShown)
        return;

    TabErrorPanel *panel = f.tab->loadErrorPanel();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("صفحه باز نشد"));
    QCOMPARE(panel->message(), kLoadFailedText);

    // The connection comes back: retry reloads the page.
    m_proxy->mapHost(kDownHost);
    // Created after the failed load, so the one signal it counts is the end of the retry.
    QSignalSpy finished(f.tab->webPage(), &QWebEnginePage::loadFinished);
    tap(panel->retryButton());
    QVERIFY(!f.tab->loadErrorPanel());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeoutMs);
    QVERIFY(finished.last().first().toBool());
    QVERIFY(!f.tab->loadErrorPanel());
    QVERIFY(!f.uiState.overlayShown());
    QVERIFY(f.closes.isEmpty());
}

void TestTabWebView::cancelledNavigationHidesItsError_data()
{
    QTest::addColumn<bool>("cancelledIsTheFailing");
    QTest::addColumn<int>("laterMs");
    QTest::addColumn<bool>("firstShown");

    // Right after a cancel, any failure is taken as its echo.
    QTest::newRow("within the window") << false << 1400 << false;
    QTest::newRow("after the window") << false << 1600 << true;
    // The cancelled address itself is forgiven once, however late.
    QTest::newRow("the cancelled url, late") << true << 5000 << false;
}

void TestTabWebView::cancelledNavigationHidesItsError()
{
    QFETCH(bool, cancelledIsTheFailing);
    QFETCH(int, laterMs);
    QFETCH(bool, firstShown);

    m_proxy->mapHost(kDownHost, kNobody);
    TabFixture f(*m_site);
    f.open(QString(SampleServiceSite::kHomePath));
    QVERIFY(f.firstLoadDone());
    QVERIFY(!f.tab->loadErrorPanel());

    const QUrl failing = m_site->url(kDownHost, QStringLiteral("/"));
    // The other path on the same dead host gives a different address that fails in the same way,
    // so only the time can excuse the failure in the first two rows.
    const QUrl cancelled = cancelledIsTheFailing ? failing : m_site->url(kDownHost, QStringLiteral("/elsewhere"));
    f.tab->noteCancelledNavigation(cancelled);
    // The clock is moved instead of waiting; the real time that the load takes does not count
    // towards the window.
    f.timers.setNow(f.timers.now().addMSecs(laterMs));
    QVERIFY(f.loadAndWait(failing));
    QCOMPARE(bool(f.tab->loadErrorPanel()), firstShown);
    QVERIFY(!f.tab->isLoading());
    if (firstShown)
        return;

    // By now the window has passed and the one pardon for the cancelled address is used up, so the
    // same failure must be shown.
    f.timers.setNow(f.timers.now().addMSecs(1600));
    QVERIFY(f.loadAndWait(failing));
    QVERIFY(f.tab->loadErrorPanel());
    QVERIFY(f.tab->loadErrorPanel()->isVisible());
}

// A 401 page makes the tab ask the panel for the subscriptions once, and it then closes with the
// message that the session has ended. The fixture answers that question with an empty list.
void TestTabWebView::unauthorizedEndsSessionOnce()
{
    TabFixture f(*m_site);
    f.open(QString(SampleServiceSite::kUnauthorizedPath));
    QTRY_COMPARE_WITH_TIMEOUT(f.closes.size(), 1, kLoadTimeoutMs);
    QCOMPARE(f.closes.first(), std::optional<QString>(kSessionEnded));
    QCOMPARE(f.client.server.requestCount("GET", "/subscriptions/me"), 1);
    QVERIFY(!f.tab->loadErrorPanel());

    // A second 401 in a row changes nothing.
    QVERIFY(f.loadAndWait(QUrl(f.tab->webPage()->url())));
    QCoreApplication::processEvents();
    // The sample site is shared and its counts are not cleared here, so another test that loads
    // this path earlier would break the expected two.
    QCOMPARE(m_site->server().requestCount(SampleServiceSite::kUnauthorizedPath), 2);
    QCOMPARE(f.client.server.requestCount("GET", "/subscriptions/me"), 1);
    QCOMPARE(f.closes.size(), 1);
    // Closing stops the heartbeat.
    QCOMPARE(f.timers.activeTimers(), 0);
}

// The tab closes on a subscription that is not active, on an answer that leaves out isActive, and
// on a 401, the last without a message. A 500 says nothing about the subscription, so the tab
// stays open.
void TestTabWebView::heartbeat_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("inactive") << 200 << QByteArray(R"({"subscription":{"isActive":false}})") << true
                              << std::optional<QString>(kSubscriptionEnded);
    QTest::newRow("without isActive") << 200 << QByteArray(R"({"subscription":{}})") << true
                                      << std::optional<QString>(kSubscriptionEnded);
    QTest::newRow("session ended") << 401 << QByteArray(R"({"message":"نشست پایان یافت."})") << true
                                   << std::optional<QString>();
    QTest::newRow("server failure") << 500 << QByteArray(R"({"message":"خطا"})") << false
                                    << std::optional<QString>();
    QTest::newRow("active") << 200 << QByteArray(R"({"ok":true,"subscription":{"isActive":true}})") << false
                            << std::optional<QString>();
}

void TestTabWebView::heartbeat()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, closes);
    QFETCH(std::optional<QString>, message);

    TabFixture f(*m_site);
    f.client.server.on("GET", "/me/heartbeat", ScriptedAnswer::json(status, answer));
    f.open(QString(SampleServiceSite::kCookiesPath));
    QVERIFY(f.firstLoadDone());
    // The token changed since the start: a live heartbeat writes the new one.
    f.client.memory->values.insert(SettingsKeys::accessToken, QStringLiteral("token-2"));

    // Set up after the first load, so the cookies written at the start are not counted. The test
    // relies on the same name giving the store that the tab uses.
    QSignalSpy added(f.environments.environment(QStringLiteral("WebView"))->cookieStore(),
                     &QWebEngineCookieStore::cookieAdded);
    // The interval is exactly 300 s: nothing at 299 s, one tick at 300 s.
    f.timers.advance(299s);
    QCOMPARE(f.timers.ticksFired(), 0);
    f.timers.advance(1s);
    QCOMPARE(f.timers.ticksFired(), 1);
    QVERIFY(f.client.server.waitForRequests(1));
    QCOMPARE(f.client.server.lastRequest().query.queryItemValue(QStringLiteral("subscriptionId")),
             QStringLiteral("sub-1"));

    if (closes) {
        QTRY_COMPARE_WITH_TIMEOUT(f.closes.size(), 1, kLoadTimeoutMs);
        QCOMPARE(f.closes.first(), message);
        QCOMPARE(f.timers.activeTimers(), 0);
        return;
    }
    if (status == 200) {
        // Both cookies have to be reported before the page is reloaded, or the request might still
        // carry the old token.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, kLoadTimeoutMs);
        QVERIFY(f.loadAndWait(QUrl(f.tab->webPage()->url())));
        const QString text = f.pageText();
        QVERIFY2(text.contains(QStringLiteral("mg_user=token-2")), qPrintable(text));
    }
    // The timer goes on.
    f.timers.advance(300s);
    QVERIFY(f.client.server.waitForRequests(2));
    QCOMPARE(f.client.server.requestCount("GET", "/me/heartbeat"), 2);
    QCOMPARE(f.timers.activeTimers(), 1);
    QCoreApplication::processEvents();
    QVERIFY(f.closes.isEmpty());
}

void TestTabWebView::closedTabIgnoresLateSteps()
{
    TabFixture f(*m_site);
    f.environmentGate = std::make_unique<testsupport::Gate>();
    f.open(QString(SampleServiceSite::kHomePath));
    // The start is now held inside the environment request, the point at which the tab is closed
    // from outside.
    QTRY_COMPARE_WITH_TIMEOUT(f.environmentGate->waiting, 1, kLoadTimeoutMs);

    // The page closed the tab while it waited for the environment.
    f.uiState.dispose();
    // Resumes the start after the tab has been closed. It must end there without a view, an error
    // panel or a wait.
    f.environmentGate->open();
    QVERIFY(!f.tab->isReady());
    QVERIFY(!f.tab->webView());
    QVERIFY(!f.tab->startErrorPanel());
    QCOMPARE(f.timers.sleepers(), 0);
    QCOMPARE(f.timers.activeTimers(), 0);
    // A close request that comes from the view after disposal must not reach the page either.
    f.tab->closeTabFromView(QStringLiteral("late"));
    QCoreApplication::processEvents();
    QVERIFY(f.closes.isEmpty());
}

void TestTabWebView::navigationFollowsTheRules_data()
{
    // An empty slug means the public site and "panel" the panel's host; any other slug names a
    // service host.
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("newWindow");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a sibling host stays") << "files" << "/" << true << false << "stays";
    QTest::newRow("the public site goes to the browser") << "" << "/" << true << false << "browser";
    // In an active tab a link to the panel's own page hides the workspace and keeps the tab, while
    // the same link from a background tab does nothing.
    QTest::newRow("back to the panel") << "panel" << "/panel" << true << false << "hide";
    QTest::newRow("the panel's link from a tab in the back") << "panel" << "/panel/" << false << false << "nothing";
    QTest::newRow("the chat backups") << "panel" << "/panel/backup" << true << false << "backups";
    // Apart from the two panel paths above, which have a counterpart in the app, a panel address
    // closes the tab without a message.
    QTest::newRow("another page of the panel") << "panel" << "/settings" << true << false << "closes";
    QTest::newRow("a new window on a sibling loads in the tab") << "files" << "/" << true << true << "stays";
    QTest::newRow("a new window on the public site") << "" << "/" << true << true << "browser";
}

void TestTabWebView::navigationFollowsTheRules()
{
    QFETCH(QString, slug);
    QFETCH(QString, path);
    QFETCH(bool, active);
    QFETCH(bool, newWindow);
    QFETCH(QString, outcome);
    // The launch list belongs to the whole run and cleanup() leaves it alone, so earlier rows
    // would otherwise show up here.
    m_launched.clear();
    TabFixture f(*m_site);
    f.open(QString(SampleServiceSite::kHomePath));
    QVERIFY(f.firstLoadDone());
    // Changed only after the first load, so all rows start from the same active tab.
    f.active = active;
    const QString host = slug.isEmpty() ? QString(SampleServiceSite::kDomain)
                         : slug == u"panel" ? QString(SampleServiceSite::kPanelHost)
                                            : SampleServiceSite::hostFor(slug);
    const QUrl target = m_site->url(host, path);
    // Started from a script inside the page, so the request passes through the tab's rules as a
    // click on a link would.
    const QString open = newWindow ? QStringLiteral("window.open(%1, '_blank')") : QStringLiteral("location.href = %1");
    f.tab->webPage()->runJavaScript(open.arg(u'\'' + target.toString() + u'\''));
    if (outcome == u"stays") {
        QTRY_COMPARE_WITH_TIMEOUT(f.tab->webPage()->url(), target, kLoadTimeoutMs);
    } else if (outcome == u"browser") {
        QTRY_COMPARE_WITH_TIMEOUT(m_launched, QList{target}, kLoadTimeoutMs);
    } else if (outcome == u"hide" || outcome == u"backups") {
        QTRY_COMPARE_WITH_TIMEOUT(f.panelCalls, QStringList{outcome}, kLoadTimeoutMs);
    } else if (outcome == u"closes") {
        QTRY_COMPARE_WITH_TIMEOUT(f.closes.size(), 1, kLoadTimeoutMs);
        QCOMPARE(f.closes.first(), std::optional<QString>());
    }
    // After "stays" the page has already moved on, and after "closes" the tab is finished, so
    // neither can run the follow-up navigation.
    if (outcome == u"stays" || outcome == u"closes")
        return;
    // Navigations are decided in order: once a later one has arrived, the
    // first was refused, and it left no error panel behind.
    const QUrl later = m_site->url(SampleServiceSite::hostFor(QStringLiteral("later")), QStringLiteral("/"));
    f.tab->webPage()->runJavaScript(QStringLiteral("location.href = '%1'").arg(later.toString()));
    QTRY_COMPARE_WITH_TIMEOUT(f.tab->webPage()->url(), later, kLoadTimeoutMs);
    QVERIFY(!f.tab->loadErrorPanel());
    // Meaningful only here: once the later address has loaded, a reaction to the refused link
    // would already have been recorded.
    if (outcome == u"nothing")
        QVERIFY(f.panelCalls.isEmpty() && f.closes.isEmpty() && m_launched.isEmpty());
}

// The same panel address only hides the workspace when it is followed from a loaded page. As the
// redirect target of the first load it closes the tab, since there is no page to come back to.
void TestTabWebView::aRedirectOfTheFirstLoadToThePanelClosesTheTab()
{
    TabFixture f(*m_site);
    f.open(QStringLiteral("/go-panel"));
    QTRY_COMPARE_WITH_TIMEOUT(f.closes.size(), 1, kLoadTimeoutMs);
    QCOMPARE(f.closes.first(), std::optional<QString>());
    QVERIFY(f.panelCalls.isEmpty());
}

void TestTabWebView::pageScriptsAndDownloadsAreTheTabs()
{
    TabFixture f(*m_site);
    f.open(QString(SampleServiceSite::kHomePath));
    QVERIFY(f.firstLoadDone());
    // The tab installs two scripts on its page; a script added to or removed from the tab has to
    // be matched here.
    QCOMPARE(f.tab->webPage()->scripts().toList().size(), 2);
    // A page's download reaches the tab's own downloads, which say so in the toast.
    toastNotifier()->hide();
    f.tab->webPage()->runJavaScript(QStringLiteral(
        "(function(){ const a = document.createElement('a'); a.download = 'a.txt';"
        " a.href = URL.createObjectURL(new Blob(['x'], {type: 'text/plain'})); document.body.appendChild(a); a.click(); })()"));
    QTRY_VERIFY_WITH_TIMEOUT(toastNotifier()->value() && toastNotifier()->value()->message == QStringLiteral("در حال دانلود…"),
                             kLoadTimeoutMs);
}

void TestTabWebView::renderScreens()
{
    m_proxy->mapHost(kDownHost, kNobody);
    // Each state once per width, shot in both looks.
    const auto shoot = [](TabFixture &f, const QString &name) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            testsupport::applyTheme(brightness);
            // Gives the widgets and the page time to repaint in the new look before the picture is
            // taken.
            QTest::qWait(200);
            const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The starting state in the light look at width 420 is saved as
            // tab-starting-light-420. Five states, two looks and two widths make 20 pictures.
            if (!testsupport::saveScreen(*f.tab, QStringLiteral("tab-%1-%2-%3").arg(name, theme).arg(f.tab->width())))
                return false;
        }
        return true;
    };
    for (const int width : {420, 1200}) {
        const QSize size(width, 760);
        {
            TabFixture f(*m_site);
            f.environmentGate = std::make_unique<testsupport::Gate>();
            f.open(f.workspaceOn(SampleServiceSite::kHomePath), size);
            QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
            // The closed gate keeps the tab in its starting state for as long as the pictures
            // take.
            QTRY_COMPARE(f.environmentGate->waiting, 1);
            QVERIFY(shoot(f, QStringLiteral("starting")));
            f.environmentGate->open();
            // The start runs to its end before the fixture goes, so none of its waits is left behind.
            QTRY_VERIFY_WITH_TIMEOUT(f.tab->isReady(), kLoadTimeoutMs);
        }
        {
            // Without a token the start fails at once, which is the simplest way to the start
            // error panel.
            TabFixture f(*m_site, std::nullopt);
            f.open(f.workspaceOn(SampleServiceSite::kHomePath), size);
            QTRY_VERIFY_WITH_TIMEOUT(f.tab->startErrorPanel(), kLoadTimeoutMs);
            QVERIFY(shoot(f, QStringLiteral("start-error")));
        }
        {
            TabFixture f(*m_site);
            f.open(f.workspaceOn(SampleServiceSite::kNeverEndingPath), size);
            QTRY_VERIFY_WITH_TIMEOUT(
                m_site->server().requestCount(SampleServiceSite::kNeverEndingPath) >= 1 && f.tab->isReady(),
                kLoadTimeoutMs);
            // The virtual time is not advanced here, so the watchdog cannot end the load and the
            // overlay stays up for both looks.
            QVERIFY(shoot(f, QStringLiteral("loading")));
        }
        {
            TabFixture f(*m_site);
            f.open(f.workspaceOn(SampleServiceSite::kHomePath, kDownHost), size);
            QTRY_VERIFY_WITH_TIMEOUT(f.tab->loadErrorPanel(), kLoadTimeoutMs);
            QVERIFY(shoot(f, QStringLiteral("load-error")));
        }
        {
            TabFixture f(*m_site);
            f.open(f.workspaceOn(SampleServiceSite::kHomePath), size);
            QVERIFY(f.firstLoadDone());
            // The overlay goes a little after the load ends, and a picture taken earlier could
            // still show it.
            QTRY_VERIFY(!f.tab->loadingOverlay()->isVisible());
            QVERIFY(shoot(f, QStringLiteral("loaded")));
        }
    }
}

TAROVEL_WEB_TEST_MAIN(TestTabWebView)

#include "tst_tab_web_view.moc"
