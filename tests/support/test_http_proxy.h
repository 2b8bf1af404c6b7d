#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QStringList>

class QTcpServer;

namespace testsupport {

// A loopback HTTP proxy on 127.0.0.1: CONNECT tunnels and absolute-URI
// requests, to loopback targets only (anything else gets 403). It counts the
// client connections and records every target asked for, so a test can prove
// that traffic took the proxy.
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

    int connectionCount() const;
    // "host:port" per CONNECT and per forwarded request, refused ones included.
    QStringList targets() const;
    void clearTargets();

Q_SIGNALS:
    void targetRequested(const QString &target);

private:
    class Connection;

    void acceptPending();
    void recordTarget(const QString &target);

    QTcpServer *m_server = nullptr;
    QList<Connection *> m_connections;
    QStringList m_targets;
    int m_connectionCount = 0;
};

} // namespace testsupport
