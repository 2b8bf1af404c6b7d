/*
 * Loads real web pages from a sample site on loopback and checks that session cookies written into
 * an environment reach its first page load and are gone after clearing. initTestCase starts the
 * site and an HTTP proxy and makes that proxy the application's own, so it has to run before a
 * view loads anything; the tests share both through the fixture. writeSessionCookies fills an
 * environment's cookie store and loadText returns what a page then shows, so cookies are judged by
 * what the site received. The other tests cover a retry after a failed creation, the errors for a
 * missing token or environment, and the place of the cookie file on disk.
 */
#include "client/core/api_error.h"
#include "client/core/settings_store.h"
#include "client/core/web_profile_paths.h"
#include "client/core/web_view_cookie_files.h"
#include "client/store/workspace_record.h"
#include "client/workspace/web_view_environment.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/web_test_main.h"

#include <QApplication>
#include <QDirIterator>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using namespace tarovel;
using testsupport::SampleServiceSite;
using testsupport::TestHttpProxy;

namespace {

// An upper bound for each wait, not a delay: the waits end as soon as their condition holds.
constexpr int kLoadTimeoutMs = 60000;

// Counts its calls and makes nothing while told to fail.
class CountingFactory : public WebViewEnvironmentFactory
{
public:
    std::unique_ptr<WebViewEnvironment> create(const QString &profileName, std::optional<quint16> port) override
    {
        // Counted before the failure check, so refused calls count too;
        // failedEnvironmentIsTriedAgain expects 3 after two refusals and one success.
        ++calls;
        if (failing)
            return nullptr;
        return defaultWebViewEnvironmentFactory().create(profileName, port);
    }

    bool failing = false;
    int calls = 0;
};

} // namespace

class TestWebViewEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sessionCookiesReachTheFirstLoad_data();
    void sessionCookiesReachTheFirstLoad();
    void failedEnvironmentIsTriedAgain();
    void sessionCookiesNeedAToken();
    void persistentCookiesFileIsAmongTheCleanedOnes();

private:
    // The page text of one finished load in a fresh view of the environment.
    QString loadText(WebViewEnvironment &environment, const QUrl &url);
    Workspace workspaceOn(const QString &host, const QString &path) const;
    // The cookies of the workspace, the token read from a store holding storedToken.
    void writeSessionCookies(WebViewEnvironment *environment, const Workspace &workspace,
                             const std::optional<QString> &token, const std::optional<QString> &storedToken = {});

    // Both stay null until initTestCase has run; workspaceOn and loadText use m_site without a
    // check.
    std::unique_ptr<SampleServiceSite> m_site;
    std::unique_ptr<TestHttpProxy> m_proxy;
};

void TestWebViewEnvironment::initTestCase()
{
    m_site = std::make_unique<SampleServiceSite>();
    QVERIFY(m_site->listen());
    m_proxy = std::make_unique<TestHttpProxy>();
    QVERIFY(m_proxy->listen());
    // The site's names do not resolve; the proxy sends them to loopback.
    m_proxy->mapDomain(SampleServiceSite::kCookieDomain);
    // Qt WebEngine follows the application proxy, so this one setting routes the page loads; the
    // later check that m_proxy->targets() is not empty shows that they really came this way.
    QNetworkProxy::setApplicationProxy(m_proxy->networkProxy());
}

void TestWebViewEnvironment::cleanupTestCase()
{
    // The application proxy outlives this fixture while the proxy server goes with m_proxy, so the
    // setting must not keep pointing at it.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

Workspace TestWebViewEnvironment::workspaceOn(const QString &host, const QString &path) const
{
    Workspace workspace;
    workspace.url = m_site->url(host, path).toString();
    workspace.cookieDomain = SampleServiceSite::kCookieDomain;
    workspace.choiceCookie = QStringLiteral("mg_ws_chat_1");
    return workspace;
}

void TestWebViewEnvironment::writeSessionCookies(WebViewEnvironment *environment, const Workspace &workspace,
                                                 const std::optional<QString> &token,
                                                 const std::optional<QString> &storedToken)
{
    auto memory = std::make_unique<testsupport::MemorySecureStore>();
    // Filled before the move below: after it the settings own the store and memory is null.
    // Without a stored token the store stays empty.
    if (storedToken)
        memory->values.insert(SettingsKeys::accessToken, *storedToken);
    SettingsStore settings(std::move(memory));
    SessionCookieTarget target;
    target.environment = environment;
    target.workspace = workspace;
    target.subscriptionId = QStringLiteral("sub-1");
    target.settings = &settings;
    // Awaited here because the target only points at settings, a local that must outlive the task.
    // An exception from the task comes out of this call, which sessionCookiesNeedAToken relies on.
    testsupport::await(setSessionCookies(target, token));
}

QString TestWebViewEnvironment::loadText(WebViewEnvironment &environment, const QUrl &url)
{
    QWebEngineView view;
    QWebEnginePage page(environment.profile());
    applyWorkspacePageSettings(page);
    // Trust for this test only: the site's own throw-away root, nothing else.
    const QSslCertificate root = m_site->ca().cert;
    connect(&page, &QWebEnginePage::certificateError, &page, [root](const QWebEngineCertificateError &error) {
        // The signal hands out a const reference, and answering needs a non-const object; the copy
        // answers for the same error.
        QWebEngineCertificateError answer = error;
        const QList<QSslCertificate> chain = answer.certificateChain();
        // The root is the last certificate of the chain. An empty chain is rejected, and last()
        // must not be called on one.
        if (!chain.isEmpty() && chain.last() == root)
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
    view.setPage(&page);
    view.resize(420, 600);
    view.show();

    // The spy is connected before load(), so a load that ends quickly is not missed.
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    // wait() only notices signals that arrive while it runs. One that came earlier makes it time
    // out although the spy holds it, so only an empty spy means that no load finished.
    if (!finished.wait(kLoadTimeoutMs) && finished.isEmpty())
        return QStringLiteral("<no load>");
    if (!finished.first().first().toBool())
        return QStringLiteral("<load failed>");

    // An optional tells a page with empty text from a callback that has not run yet.
    std::optional<QString> text;
    page.toPlainText([&text](const QString &plain) { text = plain; });
    if (!QTest::qWaitFor([&text] { return text.has_value(); }, kLoadTimeoutMs))
        return QStringLiteral("<no text>");
    // Page and view are separate objects on the stack, so the page is detached while both still
    // exist.
    view.setPage(nullptr);
    return *text;
}

void TestWebViewEnvironment::sessionCookiesReachTheFirstLoad_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("choiceCookieSent");
    QTest::addColumn<bool>("tokenGiven");

    QTest::newRow("service host") << SampleServiceSite::hostFor(QStringLiteral("chatgpt")) << QStringLiteral("/")
                                  << true << true;
    // The heartbeat gives no token: the stored one is read.
    QTest::newRow("stored token") << SampleServiceSite::hostFor(QStringLiteral("chatgpt")) << QStringLiteral("/")
                                  << true << false;
    // The pinned URL names its subscription itself: the choice cookie stays out.
    QTest::newRow("pinned proxy url") << QString(SampleServiceSite::kPanelHost)
                                      << SampleServiceSite::pinnedPath(QStringLiteral("ws-1")) << false << true;
}

void TestWebViewEnvironment::sessionCookiesReachTheFirstLoad()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(bool, choiceCookieSent);
    QFETCH(bool, tokenGiven);

    CountingFactory factory;
    WebViewEnvironments environments(factory);
    WebViewEnvironment *environment = environments.environment(QString::fromLatin1(kDirectProfileName));
    QVERIFY(environment);
    QCOMPARE(environment->profileName(), QString::fromLatin1(kDirectProfileName));
    QVERIFY(!environment->profile()->isOffTheRecord());

    const Workspace workspace = workspaceOn(host, path);
    // Ties the row to the client's own rule: the choice cookie is expected exactly when the URL is
    // not a pinned one.
    QCOMPARE(isPinnedProxyUrl(workspace), !choiceCookieSent);
    const QString token = QStringLiteral("token-1");
    // With a token given, the store holds a different one, so mg_user=token-1 shows that the given
    // token wins. With none given, token-1 can only have come from the store.
    if (tokenGiven)
        writeSessionCookies(environment, workspace, token, QStringLiteral("not-this-one"));
    else
        writeSessionCookies(environment, workspace, std::nullopt, token);

    const QUrl cookiesPage = m_site->url(host, SampleServiceSite::kCookiesPath);
    const QString first = loadText(*environment, cookiesPage);
    QVERIFY2(first.contains(QStringLiteral("mg_user=token-1")), qPrintable(first));
    QCOMPARE(first.contains(QStringLiteral("mg_ws_chat_1=sub-1")), choiceCookieSent);
    QVERIFY(!m_proxy->targets().isEmpty());

    // The workspace page goes: its environment keeps no session behind.
    QSignalSpy removed(environment->cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    clearEnvironmentCookies(environment);
    // Two removals for mg_user and mg_ws_chat_1, one for a pinned URL, where only mg_user was
    // written.
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), choiceCookieSent ? 2 : 1, kLoadTimeoutMs);
    const QString after = loadText(*environment, cookiesPage);
    QVERIFY2(!after.contains(QStringLiteral("mg_user")), qPrintable(after));
    // The check above would also pass on the text "<load failed>"; the site's own sentence for no
    // cookies proves that the page did load.
    QVERIFY2(after.contains(QStringLiteral("هیچ کوکی\u200cای نرسید.")), qPrintable(after));
}

void TestWebViewEnvironment::failedEnvironmentIsTriedAgain()
{
    CountingFactory factory;
    factory.failing = true;
    WebViewEnvironments environments(factory);
    const QString profile = QString::fromLatin1(kProxiedProfileName);

    // A null result is not kept under the name, so the second call asks the factory again. A
    // remembered failure would leave calls at 1.
    QVERIFY(!environments.environment(profile, quint16(10808)));
    QVERIFY(!environments.environment(profile, quint16(10808)));
    QCOMPARE(factory.calls, 2);
    QVERIFY(environments.environments().isEmpty());

    factory.failing = false;
    WebViewEnvironment *made = environments.environment(profile, quint16(10808));
    QVERIFY(made);
    QCOMPARE(made->proxyPort(), std::optional<quint16>(10808));
    // Kept by name: a later port does not make a second one.
    QCOMPARE(environments.environment(profile, quint16(20000)), made);
    QCOMPARE(factory.calls, 3);
}

void TestWebViewEnvironment::sessionCookiesNeedAToken()
{
    CountingFactory factory;
    WebViewEnvironments environments(factory);
    WebViewEnvironment *environment = environments.environment(QString::fromLatin1(kDirectProfileName));
    QVERIFY(environment);
    const Workspace workspace = workspaceOn(SampleServiceSite::hostFor(QStringLiteral("chatgpt")), QStringLiteral("/"));

    // Neither given nor stored, or empty.
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
        // The second round passes an optional that does hold a string, an empty one, so testing
        // has_value() alone would let it through.
        try {
            writeSessionCookies(environment, workspace, token);
            QFAIL("no error without a token");
        } catch (const ApiError &error) {
            QCOMPARE(error.message(), QStringLiteral("دوباره وارد شوید."));
            QVERIFY(!error.statusCode());
        }
    }
    // The token is fine here and the environment is null, which has to surface as a plain
    // exception, not as the message asking the user to sign in again.
    try {
        writeSessionCookies(nullptr, workspace, QStringLiteral("token-1"));
        QFAIL("no error without an environment");
    } catch (const ApiError &) {
        QFAIL("a failed write is not an ApiError");
    } catch (const std::exception &error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("cookie"));
    }
}

void TestWebViewEnvironment::persistentCookiesFileIsAmongTheCleanedOnes()
{
    // Where this Qt keeps a profile's cookies when they are kept at all: the
    // start-up clean-up must know the file, for data an older run left.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QByteArray oldBase = qgetenv("LOCALAPPDATA");
    // qgetenv returns an empty array both for an unset variable and for an empty one, so whether
    // it was set is remembered separately.
    const bool hadBase = qEnvironmentVariableIsSet("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QFile::encodeName(base.path()));
    const QString storage = webViewStorageFolder(QString::fromLatin1(kDirectProfileName));
    const QStringList cleaned = webViewCookieFilePaths();
    // Restored before the next QVERIFY, which returns on failure and would leave the temporary
    // folder set for the rest of the process.
    if (hadBase)
        qputenv("LOCALAPPDATA", oldBase);
    else
        qunsetenv("LOCALAPPDATA");
    QVERIFY(storage.startsWith(base.path()));

    QString written;
    {
        // Another storage name: this program's direct profiles must not share its folder.
        auto *profile = new QWebEngineProfile(QStringLiteral("CookieFileProbe"));
        profile->setPersistentStoragePath(storage);
        // This policy writes session cookies to disk as well as persistent ones.
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        WebViewEnvironment environment(profile, std::nullopt);
        testsupport::await(environment.startNetwork());
        // Created after startNetwork, so the count covers only what is added from here on.
        QSignalSpy added(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded);
        QNetworkCookie cookie("probe", "1");
        cookie.setDomain(SampleServiceSite::kCookieDomain);
        cookie.setPath(QStringLiteral("/"));
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        cookie.setSecure(true);
        profile->cookieStore()->setCookie(cookie, m_site->url(SampleServiceSite::hostFor(QStringLiteral("chatgpt"))));
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, kLoadTimeoutMs);
        const auto findCookies = [&base] {
            // Searched by name below the whole base folder, so the test learns where the engine
            // put the file and does not assume it.
            QDirIterator files(base.path(), {QStringLiteral("Cookies")}, QDir::Files, QDirIterator::Subdirectories);
            return files.hasNext() ? files.next() : QString();
        };
        // cookieAdded can come before the file exists, so the disk is polled. The assignment runs
        // again on each try and leaves the found path in written.
        QTRY_VERIFY_WITH_TIMEOUT(!(written = findCookies()).isEmpty(), kLoadTimeoutMs);
    }
    qInfo("cookies file: %s", qPrintable(QDir(storage).relativeFilePath(written)));
    QVERIFY2(cleaned.contains(written), qPrintable(written));
    // The cookie file is an SQLite database, and its rollback journal can hold cookie data too, so
    // the clean-up has to list both.
    QVERIFY(cleaned.contains(written + QStringLiteral("-journal")));
}

TAROVEL_WEB_TEST_MAIN(TestWebViewEnvironment)

#include "tst_web_view_environment.moc"
