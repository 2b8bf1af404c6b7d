/*
 * Runs an HTTP proxy on loopback and sends each web page connection out by the profile whose
 * credentials it shows. routeWorkspacePage starts the gate, stores the profile's route and gives
 * the page the matching credentials. The server hands each accepted socket to a Connection, which
 * reads one head, asks the gate for its route, opens an upstream and copies bytes both ways. A
 * Connection normally goes from ReadingHead through Connecting and Piping to Closing, while a
 * refusal jumps straight to Closing. Nothing is locked, so the gate and its Connections belong on
 * one thread.
 */
#include "web_route_gate.h"

#include "client/core/sample_service_trust.h"
#include "client/core/web_profile_paths.h"
#include "proxy_request.h"
#include "web_view_environment.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <array>
#include <utility>

namespace tarovel {

namespace {

constexpr auto kGateHost = "127.0.0.1";
// Bounds m_buffer for a client that has not shown credentials yet: a head still without its blank
// line past 65536 bytes is answered 431.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// Bytes one side may hold unsent before the gate stops reading the other side,
// so a slow reader holds back a fast writer instead of filling memory.
constexpr qint64 kReadBufferBytes = 256 * 1024;
// The pumps test this before a write, so a queue can pass it by almost one chunk: with 262143
// bytes pending another 65536 still go in, 327679 in all.
constexpr qint64 kHighWaterBytes = 256 * 1024;
constexpr qint64 kChunkBytes = 64 * 1024;

// Builds a complete answer without a body. extraHeaders is pasted in as it is, so each field in it
// must bring its own CRLF, or it would run into Content-Length.
QByteArray plainAnswer(int status, const QByteArray &reason, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders
           + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// Equal lengths are needed before the loop, which indexes b by the size of a. The early return
// tells only the length, and that is the same for every secret made here.
bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    // Time independent of where the two differ.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differing bits are collected instead of returning at the first mismatch, so a wrong first
    // byte costs as much time as a wrong last one.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Eight 32-bit words from the system's generator make 32 bytes, written as 64 hex digits. Hex
// keeps the secret free of colons and non-Latin-1 characters, so it passes through the Basic
// credentials and toLatin1 unchanged.
QString makeSecret()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words))).toHex());
}

// Returns at once with the connection still under way; success or failure arrives later as signals
// on the socket. The socket has no parent until openUpstream adopts it.
QTcpSocket *connectDirectly(const QString &host, quint16 port)
{
    auto *socket = new QTcpSocket;
    // The application proxy is the gate itself.
    socket->setProxy(QNetworkProxy::NoProxy);
    // The sample services' names do not resolve; they are all served on loopback.
    if (isSampleServiceHost(host)) {
        // Only the address is replaced. The requested port is kept, since it tells the services on
        // loopback apart.
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return socket;
    }
    socket->connectToHost(host, port);
    return socket;
}

} // namespace

// One client connection of a web engine profile. It reads one request head,
// checks the credentials and then only pipes bytes: a CONNECT tunnel for as
// long as both ends stay, a plain request for its body and its answer, with
// "Connection: close" so that no second request rides on it unchecked.
class WebRouteGate::Connection : public QObject
{
public:
    // Adopts the client socket, so it dies with this object, and counts itself in the gate until
    // finishIfDone takes it off again.
    Connection(WebRouteGate &gate, QTcpSocket *client)
        : QObject(&gate)
        , m_gate(gate)
        , m_client(client)
    {
        m_client->setParent(this);
        // Once this buffer is full the socket stops taking in data and TCP slows the sender. That
        // bounds memory while the upstream is still connecting and nothing is read.
        m_client->setReadBufferSize(kReadBufferBytes);
        connect(m_client, &QTcpSocket::readyRead, this, [this] { clientReadable(); });
        // Bytes leaving a send queue make room in it, so bytesWritten on one socket restarts the
        // pump that fills that same socket. Without this a pump stopped at the high-water mark
        // might not resume.
        connect(m_client, &QTcpSocket::bytesWritten, this, [this] { pumpToClient(); });
        connect(m_client, &QTcpSocket::disconnected, this, [this] { clientGone(); });
        // An error that leaves the socket connected is ignored; one that ended it counts as the
        // client leaving. The disconnected signal may report the same end, which clientGone
        // tolerates.
        connect(m_client, &QTcpSocket::errorOccurred, this, [this] {
            if (m_client->state() == QAbstractSocket::UnconnectedState)
                clientGone();
        });
        ++m_gate.m_openConnections;
        // Data that arrived before readyRead was connected may bring no further signal, so it is
        // picked up here.
        if (m_client->bytesAvailable() > 0)
            clientReadable();
    }

private:
    enum class State { ReadingHead, Connecting, Piping, Closing };

    void clientReadable()
    {
        switch (m_state) {
        case State::ReadingHead:
            readHead();
            return;
        case State::Connecting:
            // Held in the socket until the upstream answers.
            return;
        case State::Piping:
            pumpToUpstream();
            return;
        case State::Closing:
            // Read and dropped: unread bytes at close would reset the answer.
            m_client->readAll();
            return;
        }
    }

    // May run several times for one head, adding to m_buffer until the blank line shows up. It
    // then decides the request once: 400 for an unreadable head, 407 without a valid route, else a
    // tunnel or a plain request.
    void readHead()
    {
        // The four extra bytes leave room for the blank line after a head of the full 65536 bytes.
        // Whatever exceeds the limit stays in the socket for the later stages.
        m_buffer += m_client->read(kMaxHeadBytes + 4 - m_buffer.size());
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeadBytes)
                answerAndClose(plainAnswer(431, "Request Header Fields Too Large"));
            return;
        }
        const std::optional<RequestHead> head = parseProxyRequestHead(QByteArrayView(m_buffer).first(end));
        // Bytes read past the head already belong to the body or the tunnel. They must be passed
        // on ahead of what is still in the socket.
        const QByteArray rest = m_buffer.mid(end + 4);
        m_buffer.clear();
        if (!head) {
            answerAndClose(plainAnswer(400, "Bad Request"));
            return;
        }
        // The route is copied for this connection, so a later setRoute affects new connections and
        // leaves this one as it is.
        const std::optional<Route> route = m_gate.routeFor(head->header("proxy-authorization"));
        if (!route) {
            Q_EMIT m_gate.challenged();
            answerAndClose(plainAnswer(407, "Proxy Authentication Required",
                                       "Proxy-Authenticate: Basic realm=\"Tarovel\"\r\n"));
            return;
        }
        if (head->method == "CONNECT")
            startTunnel(*head, *route, rest);
        else
            startPlain(*head, *route, rest);
    }

    // m_bodyLeft stays at -1 here, so takeBody lets every later client byte through.
    void startTunnel(const RequestHead &head, const Route &route, const QByteArray &rest)
    {
        const std::optional<Authority> authority = parseAuthority(head.target, 0);
        if (!authority) {
            answerAndClose(plainAnswer(400, "Bad Request"));
            return;
        }
        if (route.direct) {
            // On the direct route no proxy stands behind the gate, so it must say 200 itself once
            // the target is connected. On the core route the core's own answer to CONNECT is
            // passed back instead.
            m_sayEstablished = true;
            m_toUpstream = rest;
            openUpstream(m_gate.openDirect(authority->host, authority->port));
            return;
        }
        // The core is an HTTP proxy itself: it gets the request, our credentials taken out.
        m_toUpstream = forwardedHead(head, head.target, false) + rest;
        openCore(route);
    }

    // Accepts only an absolute target with the http scheme, as clients send to a proxy. A target
    // of just the scheme, without a host, is refused with 400.
    void startPlain(const RequestHead &head, const Route &route, const QByteArray &rest)
    {
        constexpr QByteArrayView kScheme("http://");
        if (head.target.size() <= kScheme.size()
            || QByteArrayView(head.target).first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0) {
            answerAndClose(plainAnswer(400, "Bad Request"));
            return;
        }
        const QByteArrayView afterScheme = QByteArrayView(head.target).sliced(kScheme.size());
        // The authority ends at the first slash, question mark or hash, or at the end of the
        // target. From "host:8080/a?b" the authority is "host:8080" and the path starts at index
        // 9.
        qsizetype pathStart = afterScheme.size();
        for (qsizetype i = 0; i < afterScheme.size(); ++i) {
            if (afterScheme[i] == '/' || afterScheme[i] == '?' || afterScheme[i] == '#') {
                pathStart = i;
                break;
            }
        }
        const std::optional<Authority> authority = parseAuthority(afterScheme.first(pathStart), 80);
        if (!authority) {
            answerAndClose(plainAnswer(400, "Bad Request"));
            return;
        }
        // A chunked body has no end the gate could see without decoding it.
        if (head.hasHeader("transfer-encoding")) {
            answerAndClose(plainAnswer(501, "Not Implemented"));
            return;
        }
        // A request without Content-Length has no body, so nothing after its head is sent on.
        qint64 length = 0;
        if (head.hasHeader("content-length")) {
            bool ok = false;
            length = head.header("content-length").toLongLong(&ok);
            if (!ok || length < 0) {
                answerAndClose(plainAnswer(400, "Bad Request"));
                return;
            }
        }
        m_bodyLeft = length;
        // Must follow the assignment of m_bodyLeft, which it reads and lowers. With a length of 10
        // and 4 bytes already here, 6 remain for the pump.
        const QByteArray body = takeBody(rest);
        if (route.direct) {
            // A target server expects the path alone, while the core, being a proxy, gets the
            // absolute target unchanged. An empty path becomes "/", and "?q" becomes "/?q".
            QByteArray originForm = afterScheme.sliced(pathStart).toByteArray();
            if (originForm.isEmpty() || !originForm.startsWith('/'))
                originForm.prepend('/');
            m_toUpstream = forwardedHead(head, originForm, true) + body;
            openUpstream(m_gate.openDirect(authority->host, authority->port));
            return;
        }
        m_toUpstream = forwardedHead(head, head.target, true) + body;
        openCore(route);
    }

    // The head as sent on: the gate's own fields out, and for a plain request
    // the connection closed after its answer.
    static QByteArray forwardedHead(const RequestHead &head, const QByteArray &target, bool closeAfter)
    {
        QByteArray out = head.method + ' ' + target + ' ' + head.version + "\r\n";
        for (const auto &[name, value] : head.headers) {
            // Field names compare without regard to case. Dropping everything that starts with
            // "proxy-" keeps the profile's secret from reaching the target or the core.
            const QByteArray lower = name.toLower();
            if (lower.startsWith("proxy-"))
                continue;
            // The client's own wishes about the connection would contradict the "Connection:
            // close" added below. A tunnel request keeps these fields.
            if (closeAfter && (lower == "connection" || lower == "keep-alive"))
                continue;
            out += name + ": " + value + "\r\n";
        }
        if (closeAfter)
            out += "Connection: close\r\n";
        return out + "\r\n";
    }

    // The part of data that still belongs to the request's body.
    QByteArray takeBody(const QByteArray &data)
    {
        if (m_bodyLeft < 0)
            return data;
        // Cuts off what lies past the declared length: with 6 bytes left, a chunk of 9 yields 6
        // and the other 3 are dropped. A second request sent behind the body thus never gets out
        // unchecked.
        const QByteArray body = data.left(m_bodyLeft);
        m_bodyLeft -= body.size();
        return body;
    }

    // A route without a port ends here with 502 instead of falling back to a direct connection.
    void openCore(const Route &route)
    {
        if (!route.corePort) {
            answerAndClose(plainAnswer(502, "Bad Gateway"));
            return;
        }
        auto *socket = new QTcpSocket;
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), *route.corePort);
        openUpstream(socket);
    }

    // Takes ownership of the socket and waits for its outcome. A null socket, which a connector
    // may return, is answered with 502.
    void openUpstream(QTcpSocket *socket)
    {
        if (!socket) {
            answerAndClose(plainAnswer(502, "Bad Gateway"));
            return;
        }
        m_state = State::Connecting;
        m_upstream = socket;
        m_upstream->setParent(this);
        m_upstream->setReadBufferSize(kReadBufferBytes);
        connect(m_upstream, &QTcpSocket::connected, this, [this] { upstreamConnected(); });
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] { pumpToClient(); });
        connect(m_upstream, &QTcpSocket::bytesWritten, this, [this] { pumpToUpstream(); });
        connect(m_upstream, &QTcpSocket::disconnected, this, [this] { upstreamGone(); });
        connect(m_upstream, &QTcpSocket::errorOccurred, this, [this] {
            if (m_upstream->state() == QAbstractSocket::UnconnectedState)
                upstreamGone();
        });
        // A connector may hand over a socket that is already decided.
        const QAbstractSocket::SocketState state = m_upstream->state();
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState) {
            // Such a socket will not signal its outcome again, so it is replayed here. It is
            // queued to let the caller finish first, and is dropped if this object is deleted
            // before it runs.
            QMetaObject::invokeMethod(
                this,
                [this, state] {
                    if (state == QAbstractSocket::ConnectedState)
                        upstreamConnected();
                    else
                        upstreamGone();
                },
                Qt::QueuedConnection);
        }
    }

    // The order of writes matters: the 200 line must reach the client before any tunnel bytes, and
    // the saved head and early bytes must reach the upstream before anything still in the client
    // socket.
    void upstreamConnected()
    {
        if (m_state != State::Connecting)
            return;
        m_state = State::Piping;
        if (m_sayEstablished) {
            m_answered = true;
            m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        }
        m_upstream->write(m_toUpstream);
        m_toUpstream.clear();
        pumpToUpstream();
        pumpToClient();
        if (m_clientGone)
            m_upstream->disconnectFromHost();
    }

    void pumpToUpstream()
    {
        if (m_state != State::Piping || m_upstreamGone)
            return;
        // Stops either when the client has nothing more or when the upstream queue is full;
        // readyRead and bytesWritten bring it back in those two cases.
        while (m_client->bytesAvailable() > 0 && m_upstream->bytesToWrite() < kHighWaterBytes) {
            // Reading goes on after the body is complete. takeBody then returns nothing, so
            // surplus bytes are discarded instead of filling the read buffer.
            const QByteArray chunk = takeBody(m_client->read(kChunkBytes));
            if (!chunk.isEmpty())
                m_upstream->write(chunk);
        }
    }

    // Also runs in Closing, because an upstream that has closed may leave part of its answer in
    // the read buffer.
    void pumpToClient()
    {
        if (m_state != State::Piping && m_state != State::Closing)
            return;
        if (!m_upstream || m_clientGone)
            return;
        while (m_upstream->bytesAvailable() > 0 && m_client->bytesToWrite() < kHighWaterBytes) {
            m_answered = true;
            m_client->write(m_upstream->read(kChunkBytes));
        }
        // The client is let go only when the upstream is both closed and emptied; earlier would
        // cut the answer short. disconnectFromHost still sends what is queued before it closes.
        if (m_upstreamGone && m_upstream->bytesAvailable() == 0)
            m_client->disconnectFromHost();
    }

    void clientGone()
    {
        if (m_clientGone)
            return;
        m_clientGone = true;
        if (m_upstream && m_state == State::Piping && !m_upstreamGone) {
            // What the client sent before it went still goes on.
            m_upstream->write(takeBody(m_client->readAll()));
            m_upstream->disconnectFromHost();
        } else if (m_upstream && m_state == State::Connecting) {
            // Nothing has been forwarded yet and nobody waits for an answer, so the attempt is
            // dropped at once.
            m_upstream->abort();
        }
        finishIfDone();
    }

    void upstreamGone()
    {
        if (m_upstreamGone)
            return;
        m_upstreamGone = true;
        // Once a byte of the answer or the tunnel's 200 has been sent, a 502 would land in the
        // middle of that stream. It is therefore used only while the client has received nothing.
        if (!m_answered && m_state != State::Closing) {
            answerAndClose(plainAnswer(502, "Bad Gateway"));
        } else if (!m_clientGone) {
            // The rest of the answer drains as the client reads, then the client goes.
            m_state = State::Closing;
            pumpToClient();
        }
        finishIfDone();
    }

    // Answers the client itself and ends the connection.
    void answerAndClose(const QByteArray &answer)
    {
        m_state = State::Closing;
        m_toUpstream.clear();
        if (m_upstream && !m_upstreamGone) {
            // Set before abort, which can emit disconnected at once; upstreamGone then returns
            // early instead of answering a second time.
            m_upstreamGone = true;
            m_upstream->abort();
        }
        m_answered = true;
        if (!m_clientGone) {
            m_client->write(answer);
            m_client->readAll();
            m_client->disconnectFromHost();
        }
        finishIfDone();
    }

    // Called after every event that may end a side. It acts only when both sockets are
    // unconnected, or the client alone if no upstream was opened, so queued bytes are not lost by
    // deleting too soon.
    void finishIfDone()
    {
        if (m_finished || m_client->state() != QAbstractSocket::UnconnectedState)
            return;
        if (m_upstream && m_upstream->state() != QAbstractSocket::UnconnectedState)
            return;
        // Closing a socket can lead back here from inside another handler. The flag makes the
        // count drop once and the deletion be scheduled once.
        m_finished = true;
        --m_gate.m_openConnections;
        deleteLater();
    }

    WebRouteGate &m_gate;
    QTcpSocket *m_client;
    QTcpSocket *m_upstream = nullptr;
    State m_state = State::ReadingHead;
    QByteArray m_buffer;
    QByteArray m_toUpstream;
    // Client bytes still allowed upstream; -1 for a tunnel, which has no end.
    qint64 m_bodyLeft = -1;
    bool m_sayEstablished = false;
    bool m_answered = false;
    bool m_clientGone = false;
    bool m_upstreamGone = false;
    bool m_finished = false;
};

WebRouteGate::WebRouteGate(QObject *parent)
    : QObject(parent)
{
}

WebRouteGate::~WebRouteGate() = default;

WebRouteGate &WebRouteGate::instance()
{
    // The pointer clears itself when the application deletes the gate, so a later application
    // object in the same process gets a new one.
    static QPointer<WebRouteGate> gate;
    if (!gate)
        gate = new WebRouteGate(QCoreApplication::instance());
    return *gate;
}

bool WebRouteGate::install()
{
    if (m_server)
        return true;
    auto *server = new QTcpServer(this);
    // A server socket would otherwise follow the application proxy too, and could not listen
    // locally through it.
    server->setProxy(QNetworkProxy::NoProxy);
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &WebRouteGate::acceptPending);
    if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        qWarning("web route gate: cannot listen on loopback");
        delete server;
        return false;
    }
    // Set only after listen succeeded, so a failed install leaves the gate uninstalled and the
    // next call tries again. Port 0 above lets the system pick a free port, which the proxy
    // setting below then needs.
    m_server = server;
    // No system or environment proxy setting is consulted; the web engine
    // reads only the application proxy, which stays the gate for the run.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(kGateHost), m_server->serverPort()));
    return true;
}

bool WebRouteGate::isInstalled() const
{
    return m_server != nullptr;
}

quint16 WebRouteGate::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// Replaces an earlier route of the same profile. The direct profile given a port goes through the
// core, and given none goes direct; the proxied profile without a port is stored as not direct,
// which openCore turns into 502.
void WebRouteGate::setRoute(const QString &profile, std::optional<quint16> corePort)
{
    const bool proxied = profile == QLatin1String(kProxiedProfileName) || corePort;
    m_routes.insert(profile, Route{!proxied, corePort});
}

// Later calls return the same secret, so pages of one profile share it. Until this has run for a
// profile, routeFor refuses that profile's name.
WebRouteGate::Credentials WebRouteGate::credentials(const QString &profile)
{
    auto secret = m_secrets.constFind(profile);
    if (secret == m_secrets.cend())
        secret = m_secrets.insert(profile, makeSecret());
    return {profile, *secret};
}

void WebRouteGate::setDirectConnector(DirectConnector connector)
{
    m_connector = std::move(connector);
}

int WebRouteGate::openConnections() const
{
    return m_openConnections;
}

// Empties the queue, since more than one client may be waiting. The new object needs no pointer
// kept: it is a child of the gate and deletes itself when both ends are closed.
void WebRouteGate::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new Connection(*this, socket);
}

// Returns none for a missing field, another scheme, bad Base64, a pair without a colon, an unknown
// user or a wrong secret. The caller answers all of these alike with 407, so the client does not
// learn which part failed.
std::optional<WebRouteGate::Route> WebRouteGate::routeFor(const QByteArray &proxyAuthorization) const
{
    const QByteArray value = proxyAuthorization.trimmed();
    const qsizetype space = value.indexOf(' ');
    if (space < 0 || value.first(space).compare("Basic", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(value.sliced(space + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &pair = *decoded;
    // The first colon separates the two: "name:ab" gives the user "name" and the secret "ab". A
    // profile name must therefore contain no colon.
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QString user = QString::fromUtf8(pair.first(colon));
    const auto secret = m_secrets.constFind(user);
    if (secret == m_secrets.cend() || !sameSecret(pair.sliced(colon + 1), secret->toLatin1()))
        return std::nullopt;
    // Known credentials without a route go nowhere rather than direct.
    return m_routes.value(user, Route{false, std::nullopt});
}

QTcpSocket *WebRouteGate::openDirect(const QString &host, quint16 port)
{
    return m_connector ? m_connector(host, port) : connectDirectly(host, port);
}

// Call this before the page loads anything, so that the route and the secret exist when the first
// connection reaches the gate.
void routeWorkspacePage(QWebEnginePage &page, const WebViewEnvironment &environment)
{
    WebRouteGate &gate = WebRouteGate::instance();
    gate.install();
    const QString profile = environment.profileName();
    gate.setRoute(profile, environment.proxyPort());
    const WebRouteGate::Credentials credentials = gate.credentials(profile);
    // The credentials are captured by value and stay valid for as long as the page does. With the
    // page as context, the connection ends together with it.
    QObject::connect(&page, &QWebEnginePage::proxyAuthenticationRequired, &page,
                     [credentials](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                         // Only the gate gets the profile's credentials.
                         if (proxyHost != QLatin1String(kGateHost)) {
                             *authenticator = QAuthenticator();
                             // A null authenticator cancels the request, so another proxy is told
                             // nothing.
                             return;
                         }
                         authenticator->setUser(credentials.user);
                         authenticator->setPassword(credentials.password);
                     });
    // WebRTC's UDP does not go through an HTTP proxy; keep it off the local interfaces.
    if (profile == QLatin1String(kProxiedProfileName) || environment.proxyPort())
        page.settings()->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // The copy is needed because accepting and rejecting are not const. Each error is decided
    // right here, and anything but a sample service's certificate is rejected.
    QObject::connect(&page, &QWebEnginePage::certificateError, &page, [](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer = error;
        if (acceptsSampleServiceCertificate(answer))
            answer.acceptCertificate();
        else
            answer.rejectCertificate();
    });
}

// The host is checked first, so for any other site neither the roots nor the chain matter.
bool acceptsSampleServiceCertificate(const QWebEngineCertificateError &error)
{
    if (!isSampleServiceHost(error.url().host()))
        return false;
    const QList<QSslCertificate> roots = sampleServiceRoots();
    const QList<QSslCertificate> chain = error.certificateChain();
    // The chain runs from the site's certificate to its root, so the last entry is compared. An
    // empty chain, or a number of roots other than one, gives false.
    return roots.size() == 1 && !chain.isEmpty() && chain.last() == roots.first();
}

} // namespace tarovel
