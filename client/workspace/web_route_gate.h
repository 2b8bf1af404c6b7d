#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebEngineCertificateError;
class QWebEnginePage;

namespace tarovel {

class WebViewEnvironment;

// The web engine has one proxy for the whole process, read lazily, so the two
// profiles cannot be routed by switching it. Instead the application proxy is
// set once, to this loopback HTTP proxy, and the gate routes each connection
// by the profile whose credentials it carries: the direct profile straight to
// the target, the proxied one to the local proxy core, and anything without
// valid credentials nowhere. A proxied profile without a core fails closed.
class WebRouteGate : public QObject
{
    Q_OBJECT

public:
    struct Credentials
    {
        QString user;
        QString password;
    };

    // Opens a socket to host:port for the direct route, already connecting,
    // with no proxy of its own; the gate takes ownership.
    using DirectConnector = std::function<QTcpSocket *(const QString &host, quint16 port)>;

    explicit WebRouteGate(QObject *parent = nullptr);
    ~WebRouteGate() override;

    // The process's gate, a child of the application.
    static WebRouteGate &instance();

    // Starts listening and makes the gate the application proxy; later calls
    // change nothing. Must run before the first web page is made, or that
    // page's profile may already have read another proxy setting. False when
    // the gate cannot listen.
    bool install();
    bool isInstalled() const;
    quint16 port() const;

    // The route of a profile's connections: direct without a core port, else
    // through 127.0.0.1:corePort. The proxied profile never goes direct, even
    // when it has no port.
    void setRoute(const QString &profile, std::optional<quint16> corePort);
    // The profile's user and per-run secret; made on first use.
    Credentials credentials(const QString &profile);

    void setDirectConnector(DirectConnector connector);
    // Client connections the gate holds now.
    int openConnections() const;

Q_SIGNALS:
    // A request without valid credentials was answered 407.
    void challenged();

private:
    class Connection;

    struct Route
    {
        bool direct = true;
        std::optional<quint16> corePort;
    };

    void acceptPending();
    // The route of the profile these credentials belong to, or none.
    std::optional<Route> routeFor(const QByteArray &proxyAuthorization) const;
    QTcpSocket *openDirect(const QString &host, quint16 port);

    QTcpServer *m_server = nullptr;
    QHash<QString, Route> m_routes;
    QHash<QString, QString> m_secrets;
    DirectConnector m_connector;
    int m_openConnections = 0;
};

// Sets a tab's page up to reach the network on its environment's route.
void routeWorkspacePage(QWebEnginePage &page, const WebViewEnvironment &environment);

// True only in a build for the sample services, for a certificate whose root
// is the sample service CA this run was given; false in every other build.
bool acceptsSampleServiceCertificate(const QWebEngineCertificateError &error);

} // namespace tarovel
