#include "client/build_config.h"
#include "client/core/web_profile_paths.h"
#include "client/workspace/web_route_gate.h"
#include "client/workspace/web_view_environment.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/test_panel_server.h"
#include "tests/support/web_test_main.h"

#include <QApplication>
#include <QAuthenticator>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace tarovel;
using testsupport::ProxiedRequest;
using testsupport::SampleServiceSite;
using testsupport::ScriptedAnswer;
using testsupport::TestHttpProxy;
using testsupport::TestPanelServer;

namespace {

constexpr int kLoadTimeoutMs = 60000;

QStringList hostsOf(const QList<ProxiedRequest> &requests)
{
    QStringList hosts;
    for (const ProxiedRequest &request : requests)
        hosts.append(request.host.toLower());
    return hosts;
}

// One workspace tab: a shown view with a page on the gate's route. The test's
// trust comes first, so the gate's own answer to a certificate error comes
// too late to undo it.
class Tab
{
public:
    // Without a root the page has only the gate's own answer to a certificate error.
    Tab(WebViewEnvironment &environment, const std::optional<QSslCertificate> &root)
        : page(environment.profile())
    {
        if (root)
            trust(*root);
        routeWorkspacePage(page, environment);
        countProxyQuestions();
        show();
    }

    // A page of a profile that no environment made, and that nothing routes.
    Tab(QWebEngineProfile *profile, const QSslCertificate &root)
        : page(profile)
    {
        trust(root);
        countProxyQuestions();
        show();
    }

    ~Tab() { view.setPage(nullptr); }

    // Whether the load finished well; nothing when it did not finish.
    std::optional<bool> load(const QUrl &url)
    {
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(url);
        if (!finished.wait(kLoadTimeoutMs) && finished.isEmpty())
            return std::nullopt;
        return finished.first().first().toBool();
    }

    QString text()
    {
        std::optional<QString> plain;
        page.toPlainText([&plain](const QString &text) { plain = text; });
        QTest::qWaitFor([&plain] { return plain.has_value(); }, kLoadTimeoutMs);
        return plain.value_or(QString());
    }

    QWebEngineView view;
    QWebEnginePage page;
    QStringList proxyHostsAsked;

private:
    void trust(const QSslCertificate &root)
    {
        QObject::connect(&page, &QWebEnginePage::certificateError, &page, [root](const QWebEngineCertificateError &e) {
            QWebEngineCertificateError answer = e;
            const QList<QSslCertificate> chain = answer.certificateChain();
            if (!chain.isEmpty() && chain.last() == root)
                answer.acceptCertificate();
            else
                answer.rejectCertificate();
        });
    }

    void countProxyQuestions()
    {
        QObject::connect(&page, &QWebEnginePage::proxyAuthenticationRequired, &page,
                         [this](const QUrl &, QAuthenticator *, const QString &proxyHost) {
                             proxyHostsAsked.append(proxyHost);
                         });
    }

    void show()
    {
        view.setPage(&page);
        view.resize(420, 600);
        view.show();
    }
};

// A raw client of the gate, for what a web engine never sends.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    bool send(const QByteArray &bytes)
    {
        if (!QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, kLoadTimeoutMs))
            return false;
        socket.write(bytes);
        return true;
    }

    // Everything read until the gate closes.
    QByteArray readToClose()
    {
        QByteArray answer;
        QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            kLoadTimeoutMs);
        return answer + socket.readAll();
    }

    // Reads until the answer holds text or the gate closes.
    QByteArray readUntil(const QByteArray &text)
    {
        QByteArray answer;
        QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains(text) || socket.state() == QAbstractSocket::UnconnectedState;
            },
            kLoadTimeoutMs);
        return answer;
    }

    QTcpSocket socket;
};

QByteArray basic(const QString &user, const QString &password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

} // namespace

class TestWebRouteGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void routesHoldAcrossSwitches();
    void workerRequestsKeepTheirRoute();
    void largePagesPassBothRoutes_data();
    void largePagesPassBothRoutes();
    void requestsWithoutCredentialsAreRefused_data();
    void requestsWithoutCredentialsAreRefused();
    void plainRequestsAreRewritten_data();
    void plainRequestsAreRewritten();
    void tunnelsEndWithEitherSide_data();
    void tunnelsEndWithEitherSide();
    void sampleServicesTrustOnlyTheirCa_data();
    void sampleServicesTrustOnlyTheirCa();
    void pageWithoutRouteGetsNowhere();
    void proxiedPageWithoutCoreFailsClosed();

private:
    static constexpr int kWorkerSteps = 4;
    static QString workerHost(int step)
    {
        const QString side = step % 2 == 0 ? QStringLiteral("p") : QStringLiteral("d");
        return SampleServiceSite::hostFor(QStringLiteral("sw-") + side + QString::number(step));
    }
    QUrl siteUrl(const QString &slug, const QString &path = SampleServiceSite::kHomePath) const
    {
        return m_site->url(SampleServiceSite::hostFor(slug), path);
    }
    bool wentDirect(const QString &host) const { return m_directHosts.contains(host); }
    bool reachedCore(const QString &host) const { return hostsOf(m_core->requests()).contains(host); }
    WebViewEnvironment &environment(bool proxied) const { return proxied ? *m_proxied : *m_direct; }
    // Records every direct connection and sends the site's names to loopback.
    WebRouteGate::DirectConnector recordingConnector()
    {
        return [this](const QString &host, quint16 port) -> QTcpSocket * {
            m_directHosts.append(host.toLower());
            m_directTargets.append(host.toLower() + u':' + QString::number(port));
            if (!host.endsWith(SampleServiceSite::kDomain, Qt::CaseInsensitive))
                return nullptr;
            auto *socket = new QTcpSocket;
            socket->setProxy(QNetworkProxy::NoProxy);
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            return socket;
        };
    }

    QTemporaryDir m_profileBase;
    std::unique_ptr<SampleServiceSite> m_site;
    std::unique_ptr<TestHttpProxy> m_core;
    std::unique_ptr<TestPanelServer> m_plain;
    std::unique_ptr<WebViewEnvironments> m_environments;
    WebViewEnvironment *m_direct = nullptr;
    WebViewEnvironment *m_proxied = nullptr;
    // "host:port" of every direct connection the gate opened, lower case.
    QStringList m_directTargets;
    QStringList m_directHosts;
    int m_challenges = 0;
};

void TestWebRouteGate::initTestCase()
{
    m_site = std::make_unique<SampleServiceSite>();
    QVERIFY(m_site->listen());
    m_plain = std::make_unique<TestPanelServer>();
    QVERIFY(m_plain->listen());
    // Stands in for the local proxy core; the site's names do not resolve.
    m_core = std::make_unique<TestHttpProxy>();
    QVERIFY(m_core->listen());
    m_core->mapDomain(SampleServiceSite::kCookieDomain);

    WebRouteGate &gate = WebRouteGate::instance();
    gate.setDirectConnector(recordingConnector());
    connect(&gate, &WebRouteGate::challenged, this, [this] { ++m_challenges; });
    // Before the first page, as in the program.
    QVERIFY(gate.install());
    QVERIFY(gate.install());
    const QNetworkProxy applicationProxy = QNetworkProxy::applicationProxy();
    QCOMPARE(applicationProxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(applicationProxy.hostName(), QStringLiteral("127.0.0.1"));
    QCOMPARE(applicationProxy.port(), gate.port());
    QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());

    // A service worker needs a secure origin: the worker pages are on
    // http://localhost, which the web engine reaches without any proxy. Each
    // step has a scope of its own, so each installs a worker of its own.
    for (int step = 0; step < kWorkerSteps; ++step) {
        const QString scope = QStringLiteral("/w%1/").arg(step);
        const QByteArray page = "<!DOCTYPE html><html><head><title>-</title></head><body><script>"
                                "navigator.serviceWorker.register('"
                                + scope.toLatin1() + "worker.js', {scope: '" + scope.toLatin1()
                                + "'}).then(() => { document.title = 'registered'; },"
                                  "(e) => { document.title = 'failed ' + e; });"
                                  "</script></body></html>";
        m_plain->on("GET", scope + QStringLiteral("page"), ScriptedAnswer::text(200, page, "text/html; charset=utf-8"));
        // The worker's own request, made by no page, to "worker-HOST".
        const QByteArray worker = "self.addEventListener('install', () => self.skipWaiting());\n"
                                  "self.addEventListener('activate', (e) => e.waitUntil(fetch('http://worker-"
                                  + workerHost(step).toLatin1() + ':' + QByteArray::number(m_plain->port())
                                  + "/from-worker', {mode: 'no-cors'}).catch(() => {})));\n";
        m_plain->on("GET", scope + QStringLiteral("worker.js"), ScriptedAnswer::text(200, worker, "text/javascript"));
    }
    m_plain->on("GET", QStringLiteral("/from-worker"), ScriptedAnswer::text(204, {}, {}));

    // Profiles of their own: the workers this test installs stay out of
    // any other run's profile folders.
    QVERIFY(m_profileBase.isValid());
    qputenv("LOCALAPPDATA", QFile::encodeName(m_profileBase.path()));
    m_environments = std::make_unique<WebViewEnvironments>();
    m_direct = m_environments->environment(QString::fromLatin1(kDirectProfileName));
    m_proxied = m_environments->environment(QString::fromLatin1(kProxiedProfileName), m_core->port());
    QVERIFY(m_direct && m_proxied);
}

void TestWebRouteGate::cleanupTestCase()
{
    qInfo("gate answered 407 %d times over the run", m_challenges);
    // The profiles go after every page, before the engine does.
    m_environments.reset();
}

// Alternates the profiles, each new page loading while the page before goes
// and sends its beacon: every request of a proxied page reaches the core and
// none goes direct, and the other way round, the first one after a switch and
// the leftover one of the page before included.
void TestWebRouteGate::routesHoldAcrossSwitches()
{
    constexpr int kSwitches = 6;
    const int challengesBefore = m_challenges;
    std::unique_ptr<Tab> previous;
    bool previousProxied = false;
    QString previousHost;
    QStringList proxiedHosts;
    QStringList directHosts;
    int proxyQuestions = 0;
    QStringList proxyHostsAsked;

    for (int step = 0; step < kSwitches; ++step) {
        const bool proxied = step % 2 == 0;
        const QString slug = (proxied ? QStringLiteral("p") : QStringLiteral("d")) + QString::number(step);
        const QString host = SampleServiceSite::hostFor(slug);
        (proxied ? proxiedHosts : directHosts).append(host);

        auto tab = std::make_unique<Tab>(environment(proxied), m_site->ca().cert);
        QSignalSpy finished(&tab->page, &QWebEnginePage::loadFinished);
        tab->page.load(siteUrl(slug, SampleServiceSite::kLeaveBeaconPath));
        if (previous) {
            // The page before goes while this one makes its first request.
            previous->page.load(QUrl(QStringLiteral("about:blank")));
        }
        QVERIFY2(finished.wait(kLoadTimeoutMs) || !finished.isEmpty(), qPrintable(host));
        QVERIFY2(finished.first().first().toBool(), qPrintable(host));
        QVERIFY2(proxied ? reachedCore(host) : wentDirect(host), qPrintable(host));

        if (previous) {
            const QString beaconHost = SampleServiceSite::beaconHostFor(previousHost);
            (previousProxied ? proxiedHosts : directHosts).append(beaconHost);
            QTRY_VERIFY2_WITH_TIMEOUT(previousProxied ? reachedCore(beaconHost) : wentDirect(beaconHost),
                                      qPrintable(beaconHost), kLoadTimeoutMs);
            proxyQuestions += previous->proxyHostsAsked.size();
            proxyHostsAsked += previous->proxyHostsAsked;
        }
        previous = std::move(tab);
        previousProxied = proxied;
        previousHost = host;
    }
    proxyQuestions += previous->proxyHostsAsked.size();
    proxyHostsAsked += previous->proxyHostsAsked;
    previous.reset();

    const QStringList coreHosts = hostsOf(m_core->requests());
    for (const QString &host : std::as_const(proxiedHosts))
        QVERIFY2(!wentDirect(host), qPrintable(host + QStringLiteral(" went direct")));
    for (const QString &host : std::as_const(directHosts))
        QVERIFY2(!coreHosts.contains(host), qPrintable(host + QStringLiteral(" reached the core")));
    proxyHostsAsked.removeDuplicates();
    qInfo("switches: %d CONNECTs to the core, %d direct, %d answered 407, the pages were asked %d times for "
          "credentials of %s",
          int(m_core->requests().size()), int(m_directTargets.size()), m_challenges - challengesBefore, proxyQuestions,
          qPrintable(proxyHostsAsked.join(u',')));
}

// A service worker's request belongs to no page: it goes on its profile's
// route with the credentials that profile's pages left behind.
void TestWebRouteGate::workerRequestsKeepTheirRoute()
{
    for (int step = 0; step < kWorkerSteps; ++step) {
        const bool proxied = step % 2 == 0;
        const QString host = workerHost(step);
        const QString workerRequestHost = QStringLiteral("worker-") + host;
        Tab tab(environment(proxied), m_site->ca().cert);
        // The profile's credentials are cached by a page of its own first.
        QCOMPARE(tab.load(m_site->url(host)), std::optional<bool>(true));
        QCOMPARE(tab.load(QUrl(QStringLiteral("http://localhost:%1/w%2/page").arg(m_plain->port()).arg(step))),
                 std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(tab.page.title(), QStringLiteral("registered"), kLoadTimeoutMs);
        QTRY_VERIFY2_WITH_TIMEOUT(proxied ? reachedCore(workerRequestHost) : wentDirect(workerRequestHost),
                                  qPrintable(workerRequestHost), kLoadTimeoutMs);
        QVERIFY2(proxied ? !wentDirect(workerRequestHost) && !wentDirect(host)
                         : !reachedCore(workerRequestHost) && !reachedCore(host),
                 qPrintable(host));
    }
}

void TestWebRouteGate::largePagesPassBothRoutes_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::newRow("direct") << false;
    QTest::newRow("proxied") << true;
}

void TestWebRouteGate::largePagesPassBothRoutes()
{
    QFETCH(bool, proxied);
    const QString slug = proxied ? QStringLiteral("large-p") : QStringLiteral("large-d");
    Tab tab(environment(proxied), m_site->ca().cert);
    QCOMPARE(tab.load(siteUrl(slug, SampleServiceSite::kLargePath)), std::optional<bool>(true));
    QVERIFY(tab.text().toUtf8().size() > SampleServiceSite::kLargePageBytes / 2);
    const QString host = SampleServiceSite::hostFor(slug);
    QCOMPARE(reachedCore(host), proxied);
    QCOMPARE(wentDirect(host), !proxied);
}

void TestWebRouteGate::requestsWithoutCredentialsAreRefused_data()
{
    const QString secret = WebRouteGate::instance().credentials(QString::fromLatin1(kDirectProfileName)).password;
    const QByteArray target = SampleServiceSite::hostFor(QStringLiteral("raw")).toLatin1() + ':'
                              + QByteArray::number(m_site->port());
    const QByteArray connect = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    const QByteArray get = "GET http://" + target + "/ HTTP/1.1\r\nHost: " + target + "\r\n";

    QTest::addColumn<QByteArray>("request");
    QTest::newRow("none") << connect + "\r\n";
    QTest::newRow("wrong secret") << connect + "Proxy-Authorization: " + basic(QStringLiteral("WebView"), secret + u'x')
                                         + "\r\n\r\n";
    QTest::newRow("secret of another user")
        << connect + "Proxy-Authorization: " + basic(QStringLiteral("Someone"), secret) + "\r\n\r\n";
    QTest::newRow("not basic") << connect + "Proxy-Authorization: Bearer " + secret.toLatin1() + "\r\n\r\n";
    QTest::newRow("not base64") << connect + "Proxy-Authorization: Basic %%%\r\n\r\n";
    QTest::newRow("plain request") << get + "\r\n";
    QTest::newRow("plain request, secret in the url")
        << "GET http://WebView:" + secret.toLatin1() + '@' + target + "/ HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
}

// Not an open relay: without the profile's own credentials nothing leaves the gate.
void TestWebRouteGate::requestsWithoutCredentialsAreRefused()
{
    QFETCH(QByteArray, request);
    const qsizetype directBefore = m_directTargets.size();
    const qsizetype coreBefore = m_core->requests().size();
    // The web engine may still hold idle connections of the pages before.
    const int openBefore = WebRouteGate::instance().openConnections();

    RawClient client(WebRouteGate::instance().port());
    QVERIFY(client.send(request));
    const QByteArray answer = client.readToClose();
    QVERIFY2(answer.startsWith("HTTP/1.1 407 "), answer.constData());
    QVERIFY2(answer.contains("\r\nProxy-Authenticate: Basic realm=\""), answer.constData());
    QCOMPARE(m_directTargets.size(), directBefore);
    QCOMPARE(m_core->requests().size(), coreBefore);
    QTRY_VERIFY_WITH_TIMEOUT(WebRouteGate::instance().openConnections() <= openBefore, kLoadTimeoutMs);
}

void TestWebRouteGate::plainRequestsAreRewritten_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::newRow("direct") << false;
    QTest::newRow("proxied") << true;
}

// An absolute-form request goes on without the gate's credentials, one per
// connection, its body whole however large.
void TestWebRouteGate::plainRequestsAreRewritten()
{
    QFETCH(bool, proxied);
    const QString profile = QString::fromLatin1(proxied ? kProxiedProfileName : kDirectProfileName);
    WebRouteGate &gate = WebRouteGate::instance();
    gate.setRoute(profile, proxied ? std::optional<quint16>(m_core->port()) : std::nullopt);
    const WebRouteGate::Credentials credentials = gate.credentials(profile);
    m_plain->clearRequests();
    m_plain->on("POST", QStringLiteral("/upload"), ScriptedAnswer::text(200, "stored"));

    const QByteArray host =
        SampleServiceSite::hostFor(proxied ? QStringLiteral("plain-p") : QStringLiteral("plain-d")).toLatin1();
    const QByteArray authority = host + ':' + QByteArray::number(m_plain->port());
    // Four times what the gate holds for a slow reader; the most the test server takes.
    const QByteArray body(1024 * 1024, 'b');
    const int openBefore = gate.openConnections();
    RawClient client(gate.port());
    QVERIFY(client.send("POST http://" + authority + "/upload?x=1 HTTP/1.1\r\nHost: " + authority
                        + "\r\nProxy-Authorization: " + basic(credentials.user, credentials.password)
                        + "\r\nProxy-Connection: keep-alive\r\nConnection: keep-alive\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body
                        // A second request on the same connection goes nowhere.
                        + "GET http://" + authority + "/second HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"));
    const QByteArray answer = client.readToClose();
    QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.left(200).constData());
    QVERIFY(answer.endsWith("stored"));

    QCOMPARE(m_plain->requests().size(), 1);
    const testsupport::RecordedRequest request = m_plain->lastRequest();
    QCOMPARE(request.body.size(), body.size());
    QVERIFY(!request.hasHeader("proxy-authorization"));
    QVERIFY(!request.hasHeader("proxy-connection"));
    QCOMPARE(request.rawHeader("connection"), QByteArray("close"));
    if (proxied) {
        // The core gets the absolute form, as a proxy must.
        QVERIFY(reachedCore(QString::fromLatin1(host)));
        QCOMPARE(m_core->requests().last().kind, ProxiedRequest::Kind::Plain);
        QCOMPARE(m_core->requests().last().path, QByteArray("/upload?x=1"));
        QVERIFY(!wentDirect(QString::fromLatin1(host)));
    } else {
        QCOMPARE(request.target, QByteArray("/upload?x=1"));
        QVERIFY(!reachedCore(QString::fromLatin1(host)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(gate.openConnections() <= openBefore, kLoadTimeoutMs);
}

void TestWebRouteGate::tunnelsEndWithEitherSide_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("answer");
    const QString siteHost = SampleServiceSite::hostFor(QStringLiteral("tunnel"));
    QTest::newRow("direct, the client leaves") << false << siteHost << QByteArray("HTTP/1.1 200 ");
    QTest::newRow("proxied, the client leaves") << true << siteHost << QByteArray("HTTP/1.1 200 ");
    QTest::newRow("direct, no target") << false << QString(SampleServiceSite::kOutsideHost)
                                       << QByteArray("HTTP/1.1 502 ");
}

// However a tunnel ends, the gate lets go of both of its sockets.
void TestWebRouteGate::tunnelsEndWithEitherSide()
{
    QFETCH(bool, proxied);
    QFETCH(QString, host);
    QFETCH(QByteArray, answer);
    const QString profile = QString::fromLatin1(proxied ? kProxiedProfileName : kDirectProfileName);
    WebRouteGate &gate = WebRouteGate::instance();
    gate.setRoute(profile, proxied ? std::optional<quint16>(m_core->port()) : std::nullopt);
    const WebRouteGate::Credentials credentials = gate.credentials(profile);
    const QByteArray target = host.toLatin1() + ':' + QByteArray::number(m_site->port());
    const int openBefore = gate.openConnections();

    RawClient client(gate.port());
    QVERIFY(client.send("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nProxy-Authorization: "
                        + basic(credentials.user, credentials.password) + "\r\n\r\n"));
    const QByteArray head = client.readUntil("\r\n\r\n");
    QVERIFY2(head.startsWith(answer), head.constData());
    // Half a TLS hello, then the client is gone.
    client.socket.write(QByteArray::fromHex("160301"));
    client.socket.abort();
    QTRY_VERIFY_WITH_TIMEOUT(gate.openConnections() <= openBefore, kLoadTimeoutMs);
}

void TestWebRouteGate::sampleServicesTrustOnlyTheirCa_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("siteCa");
    QTest::newRow("the site's CA") << QStringLiteral("sample-ca") << true;
    QTest::newRow("another CA") << QStringLiteral("other-ca") << false;
}

// Only a sample build trusts the sample services, and only with their own CA;
// any other build never overrides a certificate error.
void TestWebRouteGate::sampleServicesTrustOnlyTheirCa()
{
    QFETCH(QString, slug);
    QFETCH(bool, siteCa);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString caPath = folder.filePath(QStringLiteral("service-ca.pem"));
    QFile caFile(caPath);
    QVERIFY(caFile.open(QIODevice::WriteOnly));
    caFile.write((siteCa ? m_site->ca() : testsupport::makeTestCa()).cert.toPem());
    caFile.close();
    qputenv("TAROVEL_SAMPLE_SERVICE_CA", QFile::encodeName(caPath));
    qputenv("TAROVEL_SAMPLE_SERVICE_DOMAIN", QByteArray(SampleServiceSite::kDomain.data()));
#ifdef TAROVEL_SAMPLE_SERVICES
    // The program's own connector sends the sample names to loopback.
    WebRouteGate::instance().setDirectConnector({});
    const bool loads = siteCa;
#else
    const bool loads = false;
#endif
    {
        Tab tab(*m_direct, std::nullopt);
        QCOMPARE(tab.load(siteUrl(slug)), std::optional<bool>(loads));
    }
    WebRouteGate::instance().setDirectConnector(recordingConnector());
    qunsetenv("TAROVEL_SAMPLE_SERVICE_CA");
    qunsetenv("TAROVEL_SAMPLE_SERVICE_DOMAIN");
    // A refused certificate ends the connection before any request.
    const QByteArray host = SampleServiceSite::hostFor(slug).toLatin1() + ':';
    bool served = false;
    for (const testsupport::RecordedRequest &request : m_site->server().requests())
        served = served || request.rawHeader("host").startsWith(host);
    QCOMPARE(served, loads);
}

// A profile whose pages nobody routes has no credentials to give: even its
// own page's requests go nowhere, as a request without a page would.
void TestWebRouteGate::pageWithoutRouteGetsNowhere()
{
    QWebEngineProfile profile;
    const QString host = SampleServiceSite::hostFor(QStringLiteral("unrouted"));
    const int challengesBefore = m_challenges;
    {
        Tab tab(&profile, m_site->ca().cert);
        QCOMPARE(tab.load(m_site->url(host)), std::optional<bool>(false));
        qInfo("unrouted page: asked %d times for proxy credentials", int(tab.proxyHostsAsked.size()));
    }
    QVERIFY(m_challenges > challengesBefore);
    QVERIFY(!wentDirect(host));
    QVERIFY(!reachedCore(host));
}

// No core: the proxied page fails and nothing of it goes direct instead.
void TestWebRouteGate::proxiedPageWithoutCoreFailsClosed()
{
    const quint16 corePort = m_core->port();
    m_core->close();
    const QString host = SampleServiceSite::hostFor(QStringLiteral("no-core"));
    const int siteRequests = m_site->server().requests().size();
    {
        Tab tab(*m_proxied, m_site->ca().cert);
        QCOMPARE(tab.load(m_site->url(host)), std::optional<bool>(false));
    }
    QVERIFY(!wentDirect(host));
    QCOMPARE(m_site->server().requests().size(), siteRequests);
    QVERIFY(m_core->listen(corePort));
}

TAROVEL_WEB_TEST_MAIN(TestWebRouteGate)

#include "tst_web_route_gate.moc"
