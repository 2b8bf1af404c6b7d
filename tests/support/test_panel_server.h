#pragma once

#include "tests/support/recorded_request.h"
#include "tests/support/scripted_answer.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

// An HTTP/1.1 server on 127.0.0.1 that stands in for the panel's JSON API:
// scripted answers per path, recorded requests, delays, stalls, dropped
// connections, and a TLS mode for the pinning tests. Paths are matched and
// recorded without the "/api/app" prefix.
class TestPanelServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ScriptedAnswer(const RecordedRequest &)>;

    explicit TestPanelServer(QObject *parent = nullptr);
    ~TestPanelServer() override;

    // Both return false when the port is taken or the server already listens.
    bool listen(quint16 port = 0);
    bool listenTls(const QSslCertificate &leaf, const QList<QSslCertificate> &chain, const QSslKey &key,
                   quint16 port = 0);
    // Stops listening and closes every connection; routes and records stay.
    void close();

    bool isListening() const;
    bool isTls() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT/api/app", or https in TLS mode.
    QString baseUrl() const;
    // baseUrl() + path, e.g. url("/products").
    QUrl url(const QString &path) const;

    // The answer repeats for every request. A path ending in "/*" matches every
    // path below it; exact paths win, then the longest prefix. A second call for
    // the same method and path replaces the first.
    void on(const QByteArray &method, const QString &path, ScriptedAnswer answer);
    void onHandler(const QByteArray &method, const QString &path, Handler handler);
    // Answers requests no route matches; the default is 404 {"error":"not found"}.
    void setFallback(Handler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const;
    // An empty request when none arrived yet.
    RecordedRequest lastRequest() const;
    int requestCount(const QString &path) const;
    int requestCount(const QByteArray &method, const QString &path) const;
    void clearRequests();
    // Spins the event loop until at least count requests are recorded.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Connections accepted; in TLS mode only those whose handshake succeeded.
    int connectionCount() const;
    int handshakeFailures() const;
    int openConnectionCount() const;
    // Aborts every open connection (a server restart as the client sees it).
    void dropAllConnections();

Q_SIGNALS:
    void requestReceived(const testsupport::RecordedRequest &request);

private:
    class Connection;
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };

    bool startListening(QTcpServer *server, quint16 port);
    void acceptPending();
    void record(const RecordedRequest &request);
    ScriptedAnswer answerFor(const RecordedRequest &request) const;
    static QString normalisedRoutePath(const QString &path);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QList<Route> m_routes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QList<Connection *> m_connections;
    int m_connectionCount = 0;
    int m_handshakeFailures = 0;
};

} // namespace testsupport
