/*
 * Makes and keeps one web engine profile per profile name, and writes the session cookies a
 * workspace page needs before it loads. WebViewEnvironments picks the direct or the proxied
 * profile from the proxy state and creates it through a factory on first use. setSessionCookies
 * then gets the token, starts the profile's network and writes the cookies one after another, each
 * confirmed by the cookie store. These steps are coroutines, so the tab, environment or store may
 * vanish at any wait and is checked again afterwards.
 */
#include "web_view_environment.h"

#include "client/core/api_error.h"
#include "client/core/one_shot_event.h"
#include "client/core/settings_store.h"
#include "client/core/start_detached.h"
#include "client/core/web_profile_paths.h"
#include "client/proxy/proxy_controller.h"

#include <QColor>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <stdexcept>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcWebViewEnvironment, "tarovel.workspace.environment")

constexpr qint64 kSessionCookieLifetimeMs = 60 * 60 * 1000;
// A blank page loads in well under this; past it the cookie waits decide.
constexpr std::chrono::seconds kNetworkStartWait{10};

class ProfileFactory : public WebViewEnvironmentFactory
{
public:
    // Returns null when the profile turns out to be off the record, since this code relies on a
    // named storage folder. The port is only recorded in the environment; nothing here applies it
    // to the profile.
    std::unique_ptr<WebViewEnvironment> create(const QString &profileName, std::optional<quint16> proxyPort) override
    {
        auto *profile = new QWebEngineProfile(profileName);
        if (profile->isOffTheRecord()) {
            delete profile;
            return nullptr;
        }
        profile->setPersistentStoragePath(webViewStorageFolder(profileName));
        // The access token is one of the cookies: it never reaches the disk.
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Cookies from third parties are refused in every profile made here, both when set and
        // when read.
        profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest &request) { return !request.thirdParty; });
        return std::make_unique<WebViewEnvironment>(profile, proxyPort);
    }
};

} // namespace

// Takes ownership of the profile, so it lives exactly as long as the environment unless deleted
// elsewhere.
WebViewEnvironment::WebViewEnvironment(QWebEngineProfile *profile, std::optional<quint16> proxyPort, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_proxyPort(proxyPort)
{
    m_profile->setParent(this);
}

// m_starter has no parent, so this delete is what frees it, along with the blank page below it.
// The profile is a child of this object and goes later, when QObject removes its children.
WebViewEnvironment::~WebViewEnvironment()
{
    // Its page goes before the profile does.
    delete m_starter;
}

// Loads a blank page once to get the profile's network running. Callers that come while it loads
// share the same event. After ten seconds a caller goes on anyway, and a later call waits again as
// long as the page has not finished.
QCoro::Task<> WebViewEnvironment::startNetwork()
{
    if (m_networkStarted)
        co_return;
    if (!m_starter) {
        m_starter = new OneShotEvent;
        auto *page = new QWebEnginePage(m_profile, m_starter);
        // The load's result is not looked at: a finished load counts even if it failed. The page
        // is deleted later because it is still emitting this signal.
        connect(page, &QWebEnginePage::loadFinished, this, [this, page] {
            m_networkStarted = true;
            page->deleteLater();
            m_starter->fire();
        });
        page->load(QUrl(QStringLiteral("about:blank")));
    }
    // The environment may be destroyed during the wait, so the event is held by a guarded pointer
    // and no member is touched after it.
    const QPointer<OneShotEvent> starter(m_starter);
    if (!starter->hasFired())
        co_await qCoro(starter.data(), &OneShotEvent::fired, kNetworkStartWait);
}

QString WebViewEnvironment::profileName() const
{
    return m_profile->storageName();
}

QWebEngineCookieStore *WebViewEnvironment::cookieStore() const
{
    return m_profile->cookieStore();
}

WebViewEnvironmentFactory &defaultWebViewEnvironmentFactory()
{
    static ProfileFactory factory;
    return factory;
}

WebViewEnvironments::WebViewEnvironments(WebViewEnvironmentFactory &factory, QObject *parent)
    : QObject(parent)
    , m_factory(factory)
{
}

WebViewEnvironments::~WebViewEnvironments() = default;

WebViewEnvironments &WebViewEnvironments::instance()
{
    // Owned by the application: profiles must go before the web engine does.
    static QPointer<WebViewEnvironments> cache;
    if (!cache)
        cache = new WebViewEnvironments(defaultWebViewEnvironmentFactory(), QCoreApplication::instance());
    return *cache;
}

// The name alone is the key, so the port counts only when the environment is made here; a known
// name returns the existing one. A failed creation is not stored, and the next call tries again.
WebViewEnvironment *WebViewEnvironments::environment(const QString &profileName, std::optional<quint16> proxyPort)
{
    if (WebViewEnvironment *known = m_environments.value(profileName))
        return known;
    std::unique_ptr<WebViewEnvironment> made = m_factory.create(profileName, proxyPort);
    if (!made)
        return nullptr;
    // From here the cache's QObject parent owns the environment, and the map holds a plain
    // pointer.
    made->setParent(this);
    WebViewEnvironment *environment = made.release();
    m_environments.insert(profileName, environment);
    return environment;
}

// The name and the port are chosen together. A connected proxy with local port 1080 gives the
// proxied profile with 1080; a disconnected one gives the direct profile with no port, even if the
// controller still reports one.
WebViewEnvironment *WebViewEnvironments::environmentForProxyState(const ProxyController &proxy)
{
    const std::optional<quint16> port = proxy.connected() ? proxy.localProxyPort() : std::nullopt;
    return environment(QString::fromLatin1(port ? kProxiedProfileName : kDirectProfileName), port);
}

QList<WebViewEnvironment *> WebViewEnvironments::environments() const
{
    return m_environments.values();
}

// Reaches the environments made so far in this run, direct and proxied alike.
void WebViewEnvironments::clearAllCookies()
{
    for (WebViewEnvironment *environment : std::as_const(m_environments))
        clearEnvironmentCookies(environment);
}

void clearEnvironmentCookies(WebViewEnvironment *environment)
{
    if (environment)
        environment->cookieStore()->deleteAllCookies();
}

namespace {

// Turns ".example.com" into "example.com", because the store may report a domain with or without
// the dot that was written.
QString withoutLeadingDots(QString domain)
{
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    return domain;
}

// The store keys a cookie by name, domain and path; the value may have been
// replaced by a newer write meanwhile, which still counts.
bool sameCookie(const QNetworkCookie &reported, const QNetworkCookie &written)
{
    return reported.name() == written.name() && reported.path() == written.path()
           && withoutLeadingDots(reported.domain()).compare(withoutLeadingDots(written.domain()), Qt::CaseInsensitive)
                  == 0;
}

} // namespace

// True only if the store reported this cookie before confirmWait ran out. The strings and the URL
// are taken by value because the coroutine outlives the caller's temporaries; timers is a
// reference and must stay valid until the end.
QCoro::Task<bool> setWorkspaceCookie(QWebEngineCookieStore *store, QString domain, QDateTime expiry, QString name,
                                     QUrl url, QString value, Timers &timers, std::chrono::milliseconds confirmWait)
{
    if (!store || name.isEmpty() || !url.isValid())
        co_return false;
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(expiry);
    // Secure keeps the cookie to encrypted connections, HttpOnly hides it from page scripts, and
    // Lax withholds it from most cross-site requests.
    cookie.setSecure(true);
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);

    // setCookie answers nothing; the store reports what it took, and a cookie
    // it refuses is never reported. The first load must not race the write.
    OneShotEvent settled;
    bool added = false;
    // Connected before setCookie so that the report cannot be missed. The local event is the
    // context, so the handler is gone once the locals it refers to are.
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &settled,
                     [&settled, &added, &cookie](const QNetworkCookie &reported) {
                         if (settled.hasFired() || !sameCookie(reported, cookie))
                             return;
                         added = true;
                         settled.fire();
                     });
    // A store that is deleted will report nothing more. The wait ends at once and the result stays
    // false.
    QObject::connect(store, &QObject::destroyed, &settled, [&settled] {
        if (!settled.hasFired())
            settled.fire();
    });
    store->setCookie(cookie, url);
    // Held here, so the bound ends with the wait instead of outliving it.
    const std::unique_ptr<RepeatingTimer> bound = timers.every(confirmWait, [&settled] {
        if (!settled.hasFired())
            settled.fire();
    });
    // An event that already fired will not signal again, and the timer does nothing after it, so
    // waiting without this check could last forever.
    if (!settled.hasFired())
        co_await qCoro(&settled, &OneShotEvent::fired);
    co_return added;
}

// A token passed in wins over the stored one. A tab that is no longer mounted ends this quietly,
// while a missing token or a cookie that is not confirmed throws.
QCoro::Task<> setSessionCookies(SessionCookieTarget target, std::optional<QString> token)
{
    Timers &timers = target.timers ? *target.timers : systemTimers();
    const auto mounted = [&target] { return !target.mounted || target.mounted(); };
    if (!token && target.settings)
        token = co_await target.settings->readAccessToken();
    if (!mounted())
        co_return;
    if (!token || token->isEmpty())
        throw ApiError(QStringLiteral("دوباره وارد شوید."));
    if (!target.environment)
        throw std::runtime_error("cookie");
    co_await target.environment->startNetwork();
    if (!mounted())
        co_return;
    // The environment is tested again because it may have gone during the wait. A null store makes
    // setWorkspaceCookie return false, which ends in the exception below.
    const QPointer<QWebEngineCookieStore> store(target.environment ? target.environment->cookieStore() : nullptr);
    const QUrl workspaceUrl(target.workspace.url);
    // Keeps only the scheme and host of the workspace URL, so a port, path or query does not
    // affect the cookies.
    const QUrl origin(workspaceUrl.scheme() + QStringLiteral("://") + workspaceUrl.host() + QStringLiteral("/"));
    // 60 * 60 * 1000 ms is 3600000 ms, so both cookies expire one hour from the given clock's
    // time.
    const QDateTime expiry = timers.now().addMSecs(kSessionCookieLifetimeMs);
    const QString domain = target.workspace.cookieDomain;
    const bool userSet = co_await setWorkspaceCookie(store, domain, expiry, QStringLiteral("mg_user"), origin,
                                                     *token, timers, target.confirmWait);
    if (!userSet)
        throw std::runtime_error("cookie");
    // A workspace with a pinned proxy URL gets only the user cookie. For the others the choice
    // cookie follows, after the first is confirmed.
    if (!mounted() || isPinnedProxyUrl(target.workspace))
        co_return;
    const bool choiceSet = co_await setWorkspaceCookie(store, domain, expiry, target.workspace.choiceCookie,
                                                       origin, target.subscriptionId, timers, target.confirmWait);
    if (!choiceSet)
        throw std::runtime_error("cookie");
}

// Secure pages may not run insecure content, and local pages reach neither remote addresses nor
// other files.
void applyWorkspacePageSettings(QWebEnginePage &page)
{
    QWebEngineSettings *settings = page.settings();
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page.setBackgroundColor(Qt::transparent);
}

void applyThemeSettings(QWebEnginePage *page, bool dark)
{
    // This Qt has no force-dark setting; the injected theme script follows
    // the system instead. Kept so a newer engine only fills it in.
    Q_UNUSED(page);
    Q_UNUSED(dark);
}

} // namespace tarovel
