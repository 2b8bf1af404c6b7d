/*
 * Runs an HTTP proxy on the Qt event loop for tests. TestHttpProxy owns the listener, the name
 * tables and the request log, and wraps an accepted socket in a Connection. A Connection buffers
 * client bytes, parses a request head, asks route() for an address, logs the request through
 * record() and then opens an upstream socket or answers with an error itself. All steps are driven
 * by socket signals, so bytes wait in buffers until the other side is ready. Slots on
 * targetRequested run in the middle of request handling.
 */
#include "tests/support/test_http_proxy.h"

#include "client/workspace/proxy_request.h"
#include "tests/support/http_request_head.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace testsupport {

namespace {

// A forwarded body is held in memory until it is complete, so this caps how far m_clientBuffer may
// grow for one request.
constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

using tarovel::Authority;
using tarovel::parseAuthority;

// An IPv6 host needs its brackets back, or its colons would run into the port: "::1" with port 80
// gives "[::1]:80". The text serves both as the logged target and as the key that ties a
// forwarding connection to one upstream.
QString authorityText(const Authority &authority)
{
    const QString host = authority.host.contains(u':') ? u'[' + authority.host + u']' : authority.host;
    return host + u':' + QString::number(authority.port);
}

// Makes the table key, so ".Tarovel.Example" and "tarovel.example" land on the same entry. route()
// looks names up in lower case and would miss a key stored in any other form.
QString normalHost(QString host)
{
    host = host.toLower();
    if (host.startsWith(u'.'))
        host.remove(0, 1);
    return host;
}

// Where to connect for a loopback host, or nothing for any other host.
std::optional<QHostAddress> loopbackAddress(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    const QHostAddress address(host);
    if (address.isNull() || !address.isLoopback())
        return std::nullopt;
    return address;
}

QByteArray plainAnswer(int status, const QByteArray &reason)
{
    const QByteArray body = reason + '\n';
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/plain\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

// One client connection. The first request decides: CONNECT makes a raw tunnel;
// an absolute-URI request opens a connection to its target, and every request
// on this client connection is rewritten to origin form and sent there, while
// the answers stream back unchanged and in order.
class TestHttpProxy::Connection : public QObject
{
public:
    // The accepted socket starts as a child of the QTcpServer. Taking it over ties its life to
    // this object, so the deletion of the server in close() does not take the socket along.
    Connection(TestHttpProxy *proxy, QTcpSocket *client)
        : QObject(proxy)
        , m_proxy(proxy)
        , m_client(client)
    {
        m_client->setParent(this);
        connect(m_client, &QTcpSocket::readyRead, this, [this] { readClient(); });
        connect(m_client, &QTcpSocket::disconnected, this, [this] { clientGone(); });
        connect(m_client, &QTcpSocket::errorOccurred, this, [this] {
            if (m_client->state() == QAbstractSocket::UnconnectedState)
                clientGone();
        });
    }

    // Aborting a socket can run its disconnected handler before the call returns, and that path
    // may have reached finish() already. The m_finished flag makes the last call here harmless.
    void abort()
    {
        if (m_upstream)
            m_upstream->abort();
        m_client->abort();
        finish();
    }

private:
    // Undecided lasts until the first accepted request picks Forwarding or Tunnel. Closing is
    // final: later client bytes are thrown away and upstream events are ignored.
    enum class Mode { Undecided, Forwarding, Tunnel, Closing };

    // Leaves the proxy's list at once but deletes later, because the caller is often a signal
    // handler of a socket this object owns.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_proxy->m_connections.removeOne(this);
        deleteLater();
    }

    void clientGone()
    {
        if (m_upstream && m_upstream->state() != QAbstractSocket::UnconnectedState)
            m_upstream->disconnectFromHost();
        finish();
    }

    // Answers the client itself and ends the connection.
    void refuse(int status, const QByteArray &reason)
    {
        if (m_mode == Mode::Closing)
            return;
        // The mode must change before the upstream is aborted. The abort can call upstreamGone(),
        // which would otherwise start a second refusal with 502.
        m_mode = Mode::Closing;
        m_clientBuffer.clear();
        if (m_upstream)
            m_upstream->abort();
        // Once answer bytes have gone out, a new status line would be read as part of that answer,
        // so the connection just ends.
        if (!m_answerStarted)
            m_client->write(plainAnswer(status, reason));
        m_client->disconnectFromHost();
    }

    void readClient()
    {
        m_clientBuffer += m_client->readAll();
        if (m_mode == Mode::Closing) {
            m_clientBuffer.clear();
            return;
        }
        if (m_mode == Mode::Tunnel) {
            flushToUpstream();
            return;
        }
        // A client may send several requests in one go. A forwarded request is cut from the front
        // of m_clientBuffer, and the loop goes on until the rest is incomplete or a call asks it
        // to stop.
        while (m_mode == Mode::Undecided || m_mode == Mode::Forwarding) {
            HttpRequestHead head;
            const auto result = HttpRequestHead::parse(m_clientBuffer, head);
            if (result == HttpRequestHead::ParseResult::Incomplete)
                return;
            if (result != HttpRequestHead::ParseResult::Complete) {
                refuse(400, "Bad Request");
                return;
            }
            if (head.method == "CONNECT") {
                startTunnel(head);
                return;
            }
            if (!forwardRequest(head))
                return;
        }
    }

    void startTunnel(const HttpRequestHead &head)
    {
        // A tunnel has to be the first thing on a client connection. After a forwarded request,
        // answers may still be due on the same stream, so a late CONNECT gets 400.
        if (m_mode != Mode::Undecided) {
            refuse(400, "Bad Request");
            return;
        }
        const std::optional<Authority> authority = parseAuthority(head.target, 0);
        if (!authority) {
            refuse(400, "Bad Request");
            return;
        }
        const std::optional<QHostAddress> address = m_proxy->route(authority->host);
        // record() emits a signal, and a slot may delete the proxy together with this child. The
        // guarded pointer notices that before a member is touched again.
        QPointer<Connection> self(this);
        m_proxy->record({ProxiedRequest::Kind::Connect, authority->host, authority->port, {}, !address},
                        authorityText(*authority));
        if (!self)
            return;
        if (!address) {
            refuse(403, "Forbidden");
            return;
        }
        // Bytes after the CONNECT head already belong to the tunnel (a TLS hello).
        m_upstreamBuffer = m_clientBuffer.mid(head.headLength);
        // In tunnel mode flushToUpstream() appends whatever is in m_clientBuffer. Left in place,
        // the CONNECT head would travel to the target and the bytes behind it would be sent twice.
        m_clientBuffer.clear();
        m_mode = Mode::Tunnel;
        openUpstream(*address, authority->port, true);
    }

    // Returns false when the loop over buffered requests must stop.
    bool forwardRequest(const HttpRequestHead &head)
    {
        constexpr QByteArrayView kScheme("http://");
        if (head.target.size() <= kScheme.size()
            || head.target.first(kScheme.size()).toLower() != kScheme) {
            refuse(400, "Bad Request");
            return false;
        }
        const QByteArray rest = head.target.sliced(kScheme.size());
        qsizetype pathStart = rest.size();
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i] == '/' || rest[i] == '?') {
                pathStart = i;
                break;
            }
        }
        const std::optional<Authority> authority = parseAuthority(QByteArrayView(rest).first(pathStart), 80);
        if (!authority) {
            refuse(400, "Bad Request");
            return false;
        }
        // The end of a body is found by Content-Length alone, so a body framed in another way
        // could not be told from the next request.
        if (head.hasHeader("transfer-encoding")) {
            refuse(501, "Not Implemented");
            return false;
        }
        const qint64 length = head.contentLength();
        if (length < 0 || length > kMaxBodyBytes) {
            refuse(length < 0 ? 400 : 413, length < 0 ? "Bad Request" : "Content Too Large");
            return false;
        }
        // Nothing has been consumed or logged yet. The same head is parsed again when more bytes
        // arrive, and the request is logged once, when its body is complete.
        if (m_clientBuffer.size() < head.headLength + length)
            return false;

        // An origin-form target must start with a slash: an empty rest becomes "/", and "?q=1"
        // becomes "/?q=1".
        QByteArray originForm = rest.sliced(pathStart);
        if (originForm.isEmpty() || originForm.startsWith('?'))
            originForm.prepend('/');
        const std::optional<QHostAddress> address = m_proxy->route(authority->host);
        QPointer<Connection> self(this);
        m_proxy->record({ProxiedRequest::Kind::Plain, authority->host, authority->port, originForm, !address},
                        authorityText(*authority));
        if (!self)
            return false;
        if (!address) {
            refuse(403, "Forbidden");
            return false;
        }
        if (m_mode == Mode::Forwarding && authorityText(*authority) != m_forwardTarget) {
            // Answers of the earlier target may still be on their way; a second
            // target on the same client connection cannot be ordered with them.
            refuse(400, "Bad Request");
            return false;
        }

        QByteArray out = head.method + ' ' + originForm + ' ' + head.version + "\r\n";
        for (const auto &[name, value] : head.headers) {
            const QByteArray lower = name.toLower();
            // These two headers are meant for the proxy itself and must not reach the target.
            if (lower == "proxy-connection" || lower == "proxy-authorization")
                continue;
            out += name + ": " + value + "\r\n";
        }
        if (!head.hasHeader("host"))
            out += "Host: " + authorityText(*authority).toLatin1() + "\r\n";
        out += "\r\n";
        out += m_clientBuffer.mid(head.headLength, length);
        m_clientBuffer.remove(0, head.headLength + length);
        m_upstreamBuffer += out;

        // The first request opens the upstream, and its bytes wait in m_upstreamBuffer until the
        // connected handler flushes them. Later requests are appended behind them, which keeps the
        // order.
        if (m_mode == Mode::Undecided) {
            m_mode = Mode::Forwarding;
            m_forwardTarget = authorityText(*authority);
            openUpstream(*address, authority->port, false);
        } else {
            flushToUpstream();
        }
        return true;
    }

    void openUpstream(const QHostAddress &address, quint16 port, bool tunnel)
    {
        m_upstream = new QTcpSocket(this);
        // Without this the socket would follow the application proxy, which in a test may be this
        // very proxy, and the connection would loop back here.
        m_upstream->setProxy(QNetworkProxy::NoProxy);
        // The 200 for a tunnel is held back until the target has accepted, so a failed connect can
        // still be answered with 502.
        connect(m_upstream, &QTcpSocket::connected, this, [this, tunnel] {
            m_upstreamConnected = true;
            if (tunnel) {
                m_answerStarted = true;
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            }
            flushToUpstream();
        });
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] {
            m_answerStarted = true;
            m_client->write(m_upstream->readAll());
        });
        connect(m_upstream, &QTcpSocket::disconnected, this, [this] { upstreamGone(); });
        // A refused connect reports an error but no disconnect, as it was never connected. Errors
        // raised while the socket is still connected are left to the disconnected handler.
        connect(m_upstream, &QTcpSocket::errorOccurred, this, [this] {
            if (m_upstream->state() == QAbstractSocket::UnconnectedState)
                upstreamGone();
        });
        m_upstream->connectToHost(address, port);
    }

    void upstreamGone()
    {
        if (m_mode == Mode::Closing)
            return;
        if (!m_answerStarted) {
            refuse(502, "Bad Gateway");
            return;
        }
        // The target may mark the end of its answer by closing. The last bytes are therefore
        // passed on first, and then the client connection is closed as well.
        m_mode = Mode::Closing;
        if (m_upstream->isOpen())
            m_client->write(m_upstream->readAll());
        m_client->disconnectFromHost();
    }

    void flushToUpstream()
    {
        if (!m_upstreamConnected)
            return;
        if (m_mode == Mode::Tunnel) {
            m_upstreamBuffer += m_clientBuffer;
            m_clientBuffer.clear();
        }
        if (!m_upstreamBuffer.isEmpty()) {
            m_upstream->write(m_upstreamBuffer);
            m_upstreamBuffer.clear();
        }
    }

    TestHttpProxy *m_proxy;
    QTcpSocket *m_client;
    QTcpSocket *m_upstream = nullptr;
    Mode m_mode = Mode::Undecided;
    QString m_forwardTarget;
    QByteArray m_clientBuffer;
    QByteArray m_upstreamBuffer;
    bool m_upstreamConnected = false;
    bool m_answerStarted = false;
    bool m_finished = false;
};

TestHttpProxy::TestHttpProxy(QObject *parent)
    : QObject(parent)
{
}

TestHttpProxy::~TestHttpProxy()
{
    // Connections remove themselves from m_connections, so they have to end while the members
    // still exist, before QObject deletes its children.
    close();
}

bool TestHttpProxy::listen(quint16 port)
{
    if (isListening())
        return false;
    auto *server = new QTcpServer(this);
    server->setProxy(QNetworkProxy::NoProxy);
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpProxy::acceptPending);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return false;
    }
    m_server = server;
    return true;
}

void TestHttpProxy::close()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    // Works on a copy, since abort() leads to finish(), which takes the entry out of m_connections
    // during the loop.
    const QList<Connection *> connections = m_connections;
    for (Connection *connection : connections)
        connection->abort();
}

bool TestHttpProxy::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 TestHttpProxy::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QNetworkProxy TestHttpProxy::networkProxy() const
{
    // Reads the current port, so call it after listen(); before that the port is 0.
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port());
}

int TestHttpProxy::connectionCount() const
{
    return m_connectionCount;
}

QStringList TestHttpProxy::targets() const
{
    return m_targets;
}

QList<ProxiedRequest> TestHttpProxy::requests() const
{
    return m_requests;
}

void TestHttpProxy::clearTargets()
{
    // The connection count is left as it is, so a test that clears the log has to compare counts
    // itself.
    m_targets.clear();
    m_requests.clear();
}

void TestHttpProxy::acceptPending()
{
    if (!m_server)
        return;
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        m_connections.append(new Connection(this, socket));
    }
}

void TestHttpProxy::mapHost(const QString &host, const QHostAddress &address)
{
    m_hosts.insert(normalHost(host), address);
}

void TestHttpProxy::mapDomain(const QString &domain, const QHostAddress &address)
{
    m_domains.insert(normalHost(domain), address);
}

std::optional<QHostAddress> TestHttpProxy::route(const QString &host) const
{
    // Exact names come first, then domains, then loopback. For "a.tarovel.example" the domain
    // table is tried with "a.tarovel.example", "tarovel.example" and "example", so the longest
    // mapped suffix wins.
    const QString name = host.toLower();
    if (const auto exact = m_hosts.constFind(name); exact != m_hosts.cend())
        return *exact;
    // The nearest mapped domain: the name itself, then each parent in turn.
    for (QStringView suffix = name; !suffix.isEmpty();) {
        if (const auto domain = m_domains.constFind(suffix.toString()); domain != m_domains.cend())
            return *domain;
        const qsizetype dot = suffix.indexOf(u'.');
        if (dot < 0)
            break;
        suffix = suffix.sliced(dot + 1);
    }
    return loopbackAddress(host);
}

void TestHttpProxy::record(const ProxiedRequest &request, const QString &target)
{
    // Both lists are filled before the signal, so a slot already finds the request in them.
    m_requests.append(request);
    m_targets.append(target);
    Q_EMIT targetRequested(target);
}

} // namespace testsupport
