/*
 * Sends a single HTTP request per call and reports how it ended as a value, with failures sorted
 * into HttpFailure kinds. The constructor fixes the proxy, redirect and cookie behaviour; send
 * adds the per-request settings and watches the reply with one timer and a size check. Their
 * handlers abort the reply and leave flags in the coroutine frame, which are read once the reply
 * has finished to tell an own abort from a network error.
 */
#include "http_transport.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTimer>

namespace tarovel {

namespace {

// The panel holds no cookie session: nothing it sets is kept or sent back.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Asked only when no status arrived, so a connection closed after the header does not count as a
// connection failure.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

} // namespace

HttpTransport::HttpTransport(std::optional<quint16> proxyPort,
                             std::optional<QList<QSslCertificate>> pinnedRoots,
                             HttpTimeouts timeouts,
                             QObject *parent)
    : QObject(parent),
      m_proxyPort(proxyPort),
      m_pinnedRoots(std::move(pinnedRoots)),
      m_timeouts(timeouts),
      m_manager(new QNetworkAccessManager(this))
{
    // Set explicitly either way: the web views may install an application proxy,
    // and the environment's proxy variables must never apply here.
    if (m_proxyPort)
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), *m_proxyPort));
    else
        m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // A 3xx answer is returned as it is and, being outside 200 to 299, is classed as badAnswer.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setCookieJar(new NoCookieJar(m_manager));
    // The reply must survive its finished signal: send reads the status, headers and body
    // afterwards and then deletes it itself.
    m_manager->setAutoDeleteReplies(false);
}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpResponse> HttpTransport::send(QByteArray verb, QNetworkRequest request, QByteArray body)
{
    // Set on the request too, replacing whatever the caller put in these attributes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (m_pinnedRoots) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replacing the CA list also stops Qt from loading the system's roots on demand.
        tls.setCaCertificates(*m_pinnedRoots);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }

    QPointer<QNetworkAccessManager> manager(m_manager);
    QNetworkReply *reply = body.isEmpty() && (verb == "GET" || verb == "DELETE")
        ? m_manager->sendCustomRequest(request, verb)
        : m_manager->sendCustomRequest(request, verb, body);

    enum class Phase { sending, receiving };
    Phase phase = Phase::sending;
    // Kept separately because an aborted reply reports only a cancelled operation, not which limit
    // ran out.
    HttpFailure timedOut = HttpFailure::none;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(m_timeouts.connect);

    // Each signal restarts the full wait, so the receive limit bounds the silence between pieces,
    // not the whole download: with 10 s, a piece every 9 s never times out.
    auto receiving = [&] {
        phase = Phase::receiving;
        deadline.start(m_timeouts.receive);
    };
    // The timer is the context object, so these connections end with the frame whose locals the
    // handlers capture by reference.
    QObject::connect(reply, &QNetworkReply::requestSent, &deadline, receiving);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &deadline, receiving);
    QObject::connect(reply, &QNetworkReply::readyRead, &deadline, receiving);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = phase == Phase::sending ? HttpFailure::connectTimeout : HttpFailure::receiveTimeout;
        reply->abort();
    });

    // Checked as the header and each piece arrive, so a server cannot make the
    // client hold more than the bound (plus one piece) in memory.
    bool tooLarge = false;
    const qint64 maxBodyBytes = m_maxBodyBytes;
    auto checkSize = [&] {
        // A negative bound turns the check off, and once tooLarge is set, later signals do not
        // abort again.
        if (maxBodyBytes < 0 || tooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // With a bound of 1000, an announced length of 5000 stops at the header. Without that
        // header the unread bytes are counted, which works because nothing is read before the end.
        // Exactly 1000 passes.
        const bool announcedTooLong = announced.isValid() && announced.toLongLong() > maxBodyBytes;
        if (announcedTooLong || reply->bytesAvailable() > maxBodyBytes) {
            tooLarge = true;
            // May end the request at once: nothing here runs after it.
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &deadline, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, &deadline, checkSize);

    // A reply that has already finished will not emit the signal again, so waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();

    HttpResponse response;
    response.networkError = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.status = status.toInt();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.headers = reply->rawHeaderPairs();
    response.tooLarge = tooLarge;
    if (reply->isOpen() && !tooLarge)
        response.body = reply->readAll();

    const bool success2xx = response.status && *response.status >= 200 && *response.status <= 299;
    // Own aborts come first, as the reply may already hold a status: a 200 whose body stalls is
    // receiveTimeout. A 404 is badAnswer although Qt reports an error too, a refused connection
    // without a status is connection, and a 200 cut off midway is other.
    if (tooLarge)
        response.failure = HttpFailure::other;
    else if (timedOut != HttpFailure::none)
        response.failure = timedOut;
    else if (response.status && !success2xx)
        response.failure = HttpFailure::badAnswer;
    else if (response.networkError == QNetworkReply::NoError && success2xx)
        response.failure = HttpFailure::none;
    else if (!response.status && isConnectionFailure(response.networkError))
        response.failure = HttpFailure::connection;
    else
        response.failure = HttpFailure::other;

    // The reply lives on until the event loop deletes it, so its handlers are detached from this
    // frame first.
    QObject::disconnect(reply, nullptr, &deadline, nullptr);
    reply->deleteLater();
    co_return response;
}

} // namespace tarovel
