#include "web_view_environment.h"

#include "client/core/api_error.h"
#include "client/core/web_profile_paths.h"
#include "client/proxy/proxy_controller.h"

#include <QColor>
#include <QCoreApplication>
#include <QPointer>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <stdexcept>

namespace tarovel {

namespace {

constexpr qint64 kSessionCookieLifetimeMs = 60 * 60 * 1000;

class ProfileFactory : public WebViewEnvironmentFactory
{
public:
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
        profile->cookieStore()->setCookieFilter(
            [](const QWebEngineCookieStore::FilterRequest &request) { return !request.thirdParty; });
        return std::make_unique<WebViewEnvironment>(profile, proxyPort);
    }
};

} // namespace

WebViewEnvironment::WebViewEnvironment(QWebEngineProfile *profile, std::optional<quint16> proxyPort, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_proxyPort(proxyPort)
{
    m_profile->setParent(this);
}

WebViewEnvironment::~WebViewEnvironment() = default;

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

WebViewEnvironment *WebViewEnvironments::environment(const QString &profileName, std::optional<quint16> proxyPort)
{
    if (WebViewEnvironment *known = m_environments.value(profileName))
        return known;
    std::unique_ptr<WebViewEnvironment> made = m_factory.create(profileName, proxyPort);
    if (!made)
        return nullptr;
    made->setParent(this);
    WebViewEnvironment *environment = made.release();
    m_environments.insert(profileName, environment);
    return environment;
}

WebViewEnvironment *WebViewEnvironments::environmentForProxyState(const ProxyController &proxy)
{
    const std::optional<quint16> port = proxy.connected() ? proxy.localProxyPort() : std::nullopt;
    return environment(QString::fromLatin1(port ? kProxiedProfileName : kDirectProfileName), port);
}

QList<WebViewEnvironment *> WebViewEnvironments::environments() const
{
    return m_environments.values();
}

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

bool setWorkspaceCookie(QWebEngineCookieStore *store, const QString &domain, const QDateTime &expiry,
                        const QString &name, const QUrl &url, const QString &value)
{
    if (!store || name.isEmpty() || !url.isValid())
        return false;
    QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(expiry);
    cookie.setSecure(true);
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
    // The engine answers nothing: a write is accepted once it is queued.
    store->setCookie(cookie, url);
    return true;
}

void setSessionCookies(QWebEngineCookieStore *store, const Workspace &workspace, const QString &subscriptionId,
                       const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        throw ApiError(QStringLiteral("دوباره وارد شوید."));
    const QUrl workspaceUrl(workspace.url);
    const QUrl origin(workspaceUrl.scheme() + QStringLiteral("://") + workspaceUrl.host() + QStringLiteral("/"));
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addMSecs(kSessionCookieLifetimeMs);
    if (!setWorkspaceCookie(store, workspace.cookieDomain, expiry, QStringLiteral("mg_user"), origin, *token))
        throw std::runtime_error("cookie");
    if (isPinnedProxyUrl(workspace))
        return;
    if (!setWorkspaceCookie(store, workspace.cookieDomain, expiry, workspace.choiceCookie, origin, subscriptionId))
        throw std::runtime_error("cookie");
}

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
