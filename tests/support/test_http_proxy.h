#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QStringList>

#include <optional>

class QTcpServer;

namespace testsupport {

// One request as a client sent it to the proxy.
struct ProxiedRequest
{
    enum class Kind { Connect, Plain };

    Kind kind = Kind::Connect;
    QString host; // as sent, without IPv6 brackets
    quint16 port = 0;
    QByteArray path; // Plain only: origin form, query included
    bool refused = false;
};

// A loopback HTTP proxy on 127.0.0.1: CONNECT tunnels and absolute-URI
// requests, to loopback targets and to mapped names only (anything else gets
// 403). Names that do not resolve, such as the sample service site's, are
// mapped to 127.0.0.1 so a web view can reach them by name. It counts the
// client connections and records every request, so a test can prove that
// traffic took the proxy.
class TestHttpProxy : public QObject
{
    Q_OBJECT

public:
    explicit TestHttpProxy(QObject *parent = nullptr);
    ~TestHttpProxy() override;

    bool listen(quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    // The proxy as a client sets it: HttpProxy on 127.0.0.1:port().
    QNetworkProxy networkProxy() const;

    // Sends one exact host name (any case) to address.
    void mapHost(const QString &host, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    // Sends a domain and every name under it to address; "tarovel.example"
    // and ".tarovel.example" mean the same. An exact name wins over a domain.
    void mapDomain(const QString &domain, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));

    int connectionCount() const;
    // "host:port" per CONNECT and per forwarded request, refused ones included.
    QStringList targets() const;
    // The same requests in full, in arrival order.
    QList<ProxiedRequest> requests() const;
    // Clears targets() and requests().
    void clearTargets();

Q_SIGNALS:
    void targetRequested(const QString &target);

private:
    class Connection;

    void acceptPending();
    // Where a request for host goes, or nothing when it is refused.
    std::optional<QHostAddress> route(const QString &host) const;
    void record(const ProxiedRequest &request, const QString &target);

    QTcpServer *m_server = nullptr;
    QHash<QString, QHostAddress> m_hosts;
    QHash<QString, QHostAddress> m_domains;
    QList<ProxiedRequest> m_requests;
    QList<Connection *> m_connections;
    QStringList m_targets;
    int m_connectionCount = 0;
};

} // namespace testsupport
