#pragma once

#include "client/core/timers.h"
#include "client/store/workspace_record.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebEngineCookieStore;
class QWebEnginePage;
class QWebEngineProfile;

namespace tarovel {

class OneShotEvent;
class ProxyController;
class SettingsStore;

// One web-view profile with its own storage folder and cookie store. Tabs of
// the direct profile and of the proxied one never share a session.
class WebViewEnvironment : public QObject
{
    Q_OBJECT

public:
    // The profile is a child of the environment, so it goes before the pages'
    // engine does when the environment is a child of the application.
    WebViewEnvironment(QWebEngineProfile *profile, std::optional<quint16> proxyPort, QObject *parent = nullptr);
    ~WebViewEnvironment() override;

    QString profileName() const;
    // The local core's port the proxied profile was made for; none when direct.
    std::optional<quint16> proxyPort() const { return m_proxyPort; }
    QWebEngineProfile *profile() const { return m_profile; }
    QWebEngineCookieStore *cookieStore() const;

    // The profile's network side starts with its first page; until then its
    // cookie store takes writes but reports none of them. The first call loads
    // a blank page without a view; later ones return once that load is done.
    QCoro::Task<> startNetwork();

private:
    QWebEngineProfile *m_profile;
    std::optional<quint16> m_proxyPort;
    OneShotEvent *m_starter = nullptr;
    bool m_networkStarted = false;
};

// Makes environments; a test swaps in one that fails.
class WebViewEnvironmentFactory
{
public:
    virtual ~WebViewEnvironmentFactory() = default;
    // Nullptr when the profile cannot be made.
    virtual std::unique_ptr<WebViewEnvironment> create(const QString &profileName, std::optional<quint16> proxyPort) = 0;
};

// Profiles under the shared profile folders, cookies in memory only.
WebViewEnvironmentFactory &defaultWebViewEnvironmentFactory();

// The environments by profile name. One made is kept for the life of the
// cache; one that failed is not, so the next use tries again.
class WebViewEnvironments : public QObject
{
    Q_OBJECT

public:
    explicit WebViewEnvironments(WebViewEnvironmentFactory &factory = defaultWebViewEnvironmentFactory(),
                                 QObject *parent = nullptr);
    ~WebViewEnvironments() override;

    // The process's cache, a child of the application.
    static WebViewEnvironments &instance();

    // Nullptr when the profile cannot be made. A proxied environment keeps the
    // port it was first made with: the main core's port is fixed for the run.
    WebViewEnvironment *environment(const QString &profileName, std::optional<quint16> proxyPort = std::nullopt);
    // The proxied profile while the proxy is connected, else the direct one.
    WebViewEnvironment *environmentForProxyState(const ProxyController &proxy);

    QList<WebViewEnvironment *> environments() const;
    // Sign-out: every environment's cookies go.
    void clearAllCookies();

private:
    WebViewEnvironmentFactory &m_factory;
    QHash<QString, WebViewEnvironment *> m_environments;
};

// Deletes every cookie of the environment; nothing without one.
void clearEnvironmentCookies(WebViewEnvironment *environment);

// How long the cookie store may take to report a written cookie back before
// the write counts as refused.
inline constexpr std::chrono::milliseconds kCookieConfirmWait{10000};

// Writes one session cookie: secure, HTTP-only, SameSite Lax, path "/", and
// waits until the store reports it added. False without a store, with a
// cookie the store cannot take, or when no report comes within confirmWait.
QCoro::Task<bool> setWorkspaceCookie(QWebEngineCookieStore *store, QString domain, QDateTime expiry, QString name,
                                     QUrl url, QString value, Timers &timers = systemTimers(),
                                     std::chrono::milliseconds confirmWait = kCookieConfirmWait);

// Where a tab's session cookies go and what the writes need.
struct SessionCookieTarget
{
    QPointer<WebViewEnvironment> environment;
    Workspace workspace;
    QString subscriptionId;
    // Read for the token when none is given.
    SettingsStore *settings = nullptr;
    Timers *timers = nullptr; // nullptr = systemTimers()
    std::chrono::milliseconds confirmWait = kCookieConfirmWait;
    // False once the tab is gone: the writes then stop without error.
    std::function<bool()> mounted;
};

// The two cookies that sign the browser into a workspace: "mg_user" with the
// token (the stored one when none is given), and the choice cookie with the
// subscription id unless the workspace url is bound to the subscription by
// itself. Both last an hour from now. Throws ApiError without a token and a
// plain error "cookie" when a write fails.
QCoro::Task<> setSessionCookies(SessionCookieTarget target, std::optional<QString> token = std::nullopt);

// The settings every workspace tab's page starts with.
void applyWorkspacePageSettings(QWebEnginePage &page);
// Called when a tab's page is made and whenever light and dark swap.
void applyThemeSettings(QWebEnginePage *page, bool dark);

} // namespace tarovel
