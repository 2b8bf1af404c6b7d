/*
 * Serves scripted HTTP or HTTPS answers on loopback and keeps a log of the requests. The listener
 * hands sockets to Connection objects, which parse requests into a queue, log them through
 * record() and take the answers from answerFor(), which picks a handler from the routes or the
 * fallback. Reading and answering are separate steps, so pipelined requests are logged before the
 * first of them is answered, while the answers still leave in order. Handlers and slots on
 * requestReceived are test code that runs inside this processing and may drop connections.
 * Everything relies on a running event loop, which waitForRequests() provides while it blocks.
 */
#include "tests/support/test_panel_server.h"

#include "tests/support/http_request_head.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QPointer>
#include <QQueue>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>

namespace testsupport {

namespace {

// The threshold is Info, so the debug lines about rejected requests stay silent until a logging
// rule turns them on.
Q_LOGGING_CATEGORY(lcTestPanel, "tarovel.test.panel", QtInfoMsg)

constexpr QStringView kApiPrefix = u"/api/app";
constexpr qint64 kMaxBodyBytes = 1024 * 1024;
constexpr char kFailedHandshakeProperty[] = "testsupportHandshakeFailed";

// An unlisted status still gets a valid status line: 418 goes out as "418 Status". Clients act on
// the number, so the phrase is there for readers of a trace.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// 1xx, 204 and 304 answers never carry a body, so they get no framing either.
bool statusHasBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

QString strippedPath(const QString &path)
{
    if (path == kApiPrefix)
        return QStringLiteral("/");
    // The character after the prefix must be a slash, so "/api/app/users" becomes "/users" while
    // "/api/application" stays whole. Reading index 8 is in range, because a path equal to the
    // prefix has returned above.
    if (path.startsWith(kApiPrefix) && path.at(kApiPrefix.size()) == u'/')
        return path.mid(kApiPrefix.size());
    return path;
}

} // namespace

// One accepted socket: reads requests in order and answers them one at a time,
// so a request behind a delayed answer waits its turn.
class TestPanelServer::Connection : public QObject
{
public:
    // Takes the socket over from the listener, so it outlives a closed server. Bytes that are
    // already waiting are read from a zero timer, because acceptPending() adds this object to
    // m_connections after the constructor returns, and reading may run test code that expects it
    // there.
    Connection(TestPanelServer *server, QTcpSocket *socket, int number)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
        , m_number(number)
    {
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readRequests(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                finish();
        });
        // Bytes may have arrived with the TLS handshake already.
        if (m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { readRequests(); });
    }

    void abort()
    {
        m_socket->abort();
        finish();
    }

private:
    // A parsed request waiting for its turn, or, when failure is set, an error answer that
    // bypasses the routes.
    struct Pending
    {
        RecordedRequest request;
        bool keepAlive = true;
        bool head = false;
        std::optional<ScriptedAnswer> failure;
    };

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_server->m_connections.removeOne(this);
        deleteLater();
    }

    // The error goes to the back of the queue, so earlier valid requests are answered first.
    // Reading stops for good, as the start of the next request can no longer be found. A rejected
    // request does not reach record(), so requests() does not show it.
    void fail(int status, const QString &why)
    {
        qCDebug(lcTestPanel) << "rejecting request:" << status << why;
        Pending pending;
        pending.failure = ScriptedAnswer::error(status, why);
        pending.keepAlive = false;
        m_queue.enqueue(pending);
        m_stopReading = true;
        m_buffer.clear();
    }

    void readRequests()
    {
        // The socket is emptied even after reading has stopped, so ignored bytes do not pile up in
        // it.
        const QByteArray incoming = m_socket->readAll();
        if (m_stopReading || m_finished)
            return;
        m_buffer += incoming;
        // Leaving this loop with break still runs answerQueued() below, which matters when
        // complete requests came before a partial or bad one.
        while (!m_stopReading) {
            HttpRequestHead head;
            QString error;
            const auto result = HttpRequestHead::parse(m_buffer, head, &error);
            if (result == HttpRequestHead::ParseResult::Incomplete)
                break;
            if (result == HttpRequestHead::ParseResult::Malformed) {
                fail(400, QStringLiteral("bad request: %1").arg(error));
                break;
            }
            if (result == HttpRequestHead::ParseResult::TooLarge) {
                fail(431, QStringLiteral("request header too large"));
                break;
            }
            if (!head.target.startsWith('/')) {
                fail(400, QStringLiteral("bad request: origin-form target expected"));
                break;
            }
            if (head.hasHeader("transfer-encoding")) {
                fail(501, QStringLiteral("chunked request bodies are not supported"));
                break;
            }
            const qint64 length = head.contentLength();
            if (length < 0) {
                fail(400, QStringLiteral("bad request: invalid Content-Length"));
                break;
            }
            if (length > kMaxBodyBytes) {
                fail(413, QStringLiteral("request body too large"));
                break;
            }
            // The buffer stays untouched until the body is complete, and the head is parsed again
            // on the next read.
            if (m_buffer.size() < head.headLength + length) {
                maybeSendContinue(head);
                break;
            }
            m_continueSent = false;

            RecordedRequest request;
            request.method = head.method;
            request.target = head.target;
            // The query is cut off before percent-decoding, so an encoded "%3F" stays part of the
            // path. "/api/app/items?page=2" gives the path "/items" and the query item page=2,
            // while target keeps the raw text.
            const qsizetype question = head.target.indexOf('?');
            const QByteArray rawPath = question < 0 ? head.target : head.target.first(question);
            request.path = strippedPath(QUrl::fromPercentEncoding(rawPath));
            if (question >= 0)
                request.query = QUrlQuery(QString::fromUtf8(head.target.sliced(question + 1)));
            // Header names are stored in lower case, so tests must look them up that way. A
            // repeated header makes one entry.
            for (const auto &header : head.headers) {
                const QByteArray name = header.first.toLower();
                if (!request.headers.contains(name))
                    request.headers.insert(name, head.header(name));
            }
            request.body = m_buffer.mid(head.headLength, length);
            request.connection = m_number;
            m_buffer.remove(0, head.headLength + length);

            Pending pending;
            pending.request = request;
            pending.keepAlive = head.keepAlive();
            pending.head = head.method == "HEAD";
            m_queue.enqueue(pending);
            // The client has announced its last request, so whatever follows on this connection is
            // ignored.
            if (!pending.keepAlive)
                m_stopReading = true;

            // A slot may delete the server, which clears the guarded pointer, or drop the
            // connections, which sets m_finished while the object waits for its deferred deletion.
            // Both cases have to stop here.
            QPointer<Connection> self(this);
            m_server->record(request);
            if (!self || m_finished)
                return;
        }
        answerQueued();
    }

    // curl and other tools wait for this before sending a larger body.
    void maybeSendContinue(const HttpRequestHead &head)
    {
        // The interim answer must not go out ahead of answers still owed to earlier requests, or
        // the client would match it to the wrong one. The flag keeps further partial reads of the
        // same body from sending it again.
        if (m_continueSent || m_busy || !m_queue.isEmpty())
            return;
        if (head.header("expect").toLower() != "100-continue")
            return;
        m_continueSent = true;
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }

    void answerQueued()
    {
        // Sends answers until the queue is empty, a delay is running or the connection has stalled
        // or ended. It is called again after a read and after a delayed answer.
        while (!m_busy && !m_stalled && !m_finished && !m_queue.isEmpty()) {
            const Pending pending = m_queue.dequeue();
            ScriptedAnswer answer;
            if (pending.failure) {
                answer = *pending.failure;
            } else {
                // The handler is test code too, so the same two checks are needed as after
                // record().
                QPointer<Connection> self(this);
                answer = m_server->answerFor(pending.request);
                if (!self || m_finished)
                    return;
            }
            const bool close = !pending.keepAlive || answer.closeAfterAnswer;
            if (answer.delayMs > 0) {
                m_busy = true;
                // The timer is bound to this object and dies with it. The flag is cleared before
                // answerQueued() runs, since that loop does nothing while m_busy is set.
                QTimer::singleShot(answer.delayMs, this, [this, answer, pending, close] {
                    m_busy = false;
                    send(answer, pending.head, close);
                    answerQueued();
                });
                return;
            }
            send(answer, pending.head, close);
        }
    }

    void send(const ScriptedAnswer &answer, bool headRequest, bool close)
    {
        if (m_finished)
            return;
        // Without a Content-Length the client can tell the end of the body only from the close.
        close = close || answer.withoutLength;
        // Ends the connection without writing a byte of an answer. A scripted delay has already
        // passed by then, so a test can drop the client after a wait.
        if (answer.dropConnection) {
            m_stopReading = true;
            m_stalled = true;
            m_queue.clear();
            m_socket->disconnectFromHost();
            return;
        }
        // A negative stallAfterBodyBytes means no stall, while 0 stalls right after the headers.
        const bool stall = answer.stallAfterHeaders || answer.stallAfterBodyBytes >= 0;
        const bool withBody = statusHasBody(answer.status);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        if (!answer.contentType.isEmpty())
            out += "Content-Type: " + answer.contentType + "\r\n";
        // The length is that of the full body even for HEAD or a stalled answer. With a body of
        // 100 bytes and a stall after 10, the client is told 100, receives 10 and keeps waiting.
        if (withBody && !answer.withoutLength)
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto &[name, value] : answer.headers)
            out += name + ": " + value + "\r\n";
        // A stalled answer leaves the socket open, so it must not announce a close.
        if (close && !stall)
            out += "Connection: close\r\n";
        out += "\r\n";
        if (withBody && !headRequest) {
            if (answer.stallAfterHeaders)
                ;
            else if (answer.stallAfterBodyBytes >= 0)
                out += answer.body.left(answer.stallAfterBodyBytes);
            else
                out += answer.body;
        }
        m_socket->write(out);
        if (stall) {
            // The socket stays open with nothing more to say until the server goes away.
            m_stalled = true;
            m_stopReading = true;
            m_queue.clear();
            return;
        }
        // Requests already queued behind a closing answer are dropped unanswered, though they
        // remain in the log. disconnectFromHost() still sends the bytes written above before it
        // closes.
        if (close) {
            m_stopReading = true;
            m_queue.clear();
            m_socket->disconnectFromHost();
        }
    }

    TestPanelServer *m_server;
    QTcpSocket *m_socket;
    // Counts from 1 in the order of acceptance and is copied into the recorded requests, so a test
    // can see whether two of them shared a connection.
    int m_number;
    QByteArray m_buffer;
    QQueue<Pending> m_queue;
    bool m_busy = false;
    bool m_stalled = false;
    bool m_stopReading = false;
    bool m_continueSent = false;
    bool m_finished = false;
};

TestPanelServer::TestPanelServer(QObject *parent)
    : QObject(parent)
{
}

TestPanelServer::~TestPanelServer()
{
    // finish() edits m_connections, so connections must end before the members are destroyed.
    close();
}

bool TestPanelServer::listen(quint16 port)
{
    if (isListening())
        return false;
    m_tls = false;
    return startListening(new QTcpServer(this), port);
}

bool TestPanelServer::listenTls(const QSslCertificate &leaf, const QList<QSslCertificate> &chain,
                                const QSslKey &key, quint16 port)
{
    if (isListening() || leaf.isNull() || key.isNull())
        return false;
    auto *server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // TLS expects the server's own certificate first and its issuers after it.
    configuration.setLocalCertificateChain(QList<QSslCertificate>{leaf} + chain);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    server->setSslConfiguration(configuration);
    connect(server, &QSslServer::errorOccurred, this, [this](QSslSocket *socket, QAbstractSocket::SocketError) {
        // A socket reports several errors on its way down; count the handshake once.
        if (socket->isEncrypted() || socket->property(kFailedHandshakeProperty).toBool())
            return;
        socket->setProperty(kFailedHandshakeProperty, true);
        ++m_handshakeFailures;
    });
    // Set before listening starts; startListening() resets it when the port cannot be bound.
    m_tls = true;
    return startListening(server, port);
}

bool TestPanelServer::startListening(QTcpServer *server, quint16 port)
{
    // A listener would otherwise follow the application proxy, which a test may have set, instead
    // of binding locally.
    server->setProxy(QNetworkProxy::NoProxy);
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestPanelServer::acceptPending);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        qCDebug(lcTestPanel) << "cannot listen on port" << port << server->errorString();
        // m_server is assigned after success, so a failed attempt leaves the object as not
        // listening and listen() can be tried again.
        delete server;
        m_tls = false;
        return false;
    }
    m_server = server;
    return true;
}

void TestPanelServer::acceptPending()
{
    if (!m_server)
        return;
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        m_connections.append(new Connection(this, socket, m_connectionCount));
    }
}

void TestPanelServer::close()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    // Routes, counters and recorded requests survive, so a test can inspect them after closing or
    // listen again with the same script.
    dropAllConnections();
}

bool TestPanelServer::isListening() const
{
    return m_server && m_server->isListening();
}

bool TestPanelServer::isTls() const
{
    return m_tls;
}

quint16 TestPanelServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString TestPanelServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(kApiPrefix);
}

QUrl TestPanelServer::url(const QString &path) const
{
    return QUrl(baseUrl() + path);
}

QString TestPanelServer::normalisedRoutePath(const QString &path)
{
    // "items", "/items" and "/api/app/items" all end up as "/items", the form in which request
    // paths are stored. Routes and counts can therefore be given in any of the three.
    QString normalised = strippedPath(path);
    if (!normalised.startsWith(u'/'))
        normalised.prepend(u'/');
    return normalised;
}

void TestPanelServer::on(const QByteArray &method, const QString &path, ScriptedAnswer answer)
{
    onHandler(method, path, [answer](const RecordedRequest &) { return answer; });
}

void TestPanelServer::onHandler(const QByteArray &method, const QString &path, Handler handler)
{
    const QString normalised = normalisedRoutePath(path);
    // Registering the same method and path again replaces the handler, so a test can change an
    // answer midway. Methods are compared with case, so use "GET" as clients send it.
    for (Route &route : m_routes) {
        if (route.method == method && route.path == normalised) {
            route.handler = std::move(handler);
            return;
        }
    }
    m_routes.append(Route{method, normalised, std::move(handler)});
}

void TestPanelServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void TestPanelServer::clearRoutes()
{
    m_routes.clear();
}

ScriptedAnswer TestPanelServer::answerFor(const RecordedRequest &request) const
{
    const Route *match = nullptr;
    for (const Route &route : m_routes) {
        if (route.method != request.method)
            continue;
        // An exact path ends the search whatever the order of registration.
        if (route.path == request.path) {
            match = &route;
            break;
        }
        if (route.path.endsWith(QStringLiteral("/*"))) {
            const QStringView prefix = QStringView(route.path).chopped(1);
            if (request.path.startsWith(prefix) && (!match || match->path.size() < route.path.size()))
                match = &route;
        }
    }
    // Takes a copy, because a handler may add or clear routes while it runs, which would pull a
    // referenced one away from under it.
    const Handler handler = match ? match->handler : m_fallback;
    if (!handler)
        return ScriptedAnswer::json(404, R"({"error":"not found"})");
    // A throwing handler is a broken test, not a reason to take the test process down.
    try {
        return handler(request);
    } catch (const std::exception &e) {
        return ScriptedAnswer::error(500, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return ScriptedAnswer::error(500, QStringLiteral("handler failed"));
    }
}

void TestPanelServer::record(const RecordedRequest &request)
{
    // Stored before the signal, since waitForRequests() checks the size of the list from its slot.
    m_requests.append(request);
    Q_EMIT requestReceived(request);
}

QList<RecordedRequest> TestPanelServer::requests() const
{
    return m_requests;
}

RecordedRequest TestPanelServer::lastRequest() const
{
    // With nothing recorded this gives a default request, so check the count first where that
    // matters.
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

int TestPanelServer::requestCount(const QString &path) const
{
    const QString normalised = normalisedRoutePath(path);
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const RecordedRequest &r) { return r.path == normalised; }));
}

int TestPanelServer::requestCount(const QByteArray &method, const QString &path) const
{
    const QString normalised = normalisedRoutePath(path);
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const RecordedRequest &r) {
        return r.method == method && r.path == normalised;
    }));
}

void TestPanelServer::clearRequests()
{
    m_requests.clear();
}

bool TestPanelServer::waitForRequests(int count, int timeoutMs)
{
    // The count is the total since the last clearRequests(), not the number of new requests: with
    // 2 recorded, a call for 3 waits for one more.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The slot is tied to the local loop, so it is disconnected on return and its references to
    // locals cannot outlive them.
    connect(this, &TestPanelServer::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    // The loop also ends on the timeout, so the count decides the result, not the way the loop
    // ended.
    return m_requests.size() >= count;
}

int TestPanelServer::connectionCount() const
{
    return m_connectionCount;
}

int TestPanelServer::handshakeFailures() const
{
    return m_handshakeFailures;
}

int TestPanelServer::openConnectionCount() const
{
    // Connections leave this list as soon as they finish, even though the objects are deleted a
    // little later.
    return int(m_connections.size());
}

void TestPanelServer::dropAllConnections()
{
    // abort() removes entries from m_connections, hence the copy. The listener stays open, so
    // clients can connect again.
    const QList<Connection *> connections = m_connections;
    for (Connection *connection : connections)
        connection->abort();
}

} // namespace testsupport
