#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tarovel {

struct HttpTimeouts
{
    // From the start of a request until it has been sent.
    std::chrono::milliseconds connect{15000};
    // From then until the answer's header, and between two pieces of its body.
    std::chrono::milliseconds receive{20000};
};

enum class HttpFailure {
    none,
    connectTimeout,
    receiveTimeout,
    connection,   // could not connect, or closed before the whole header arrived
    badAnswer,    // a status outside 200..299
    other,        // TLS refused, cancelled, anything else
};

struct HttpResponse
{
    HttpFailure failure = HttpFailure::none; // other, with no body, for a body past the bound
    std::optional<int> status;
    QByteArray contentType;
    // Every header line of the answer, repeats kept, in the order received.
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
    // The body was longer than the bound (announced or as it came); failure is other.
    bool tooLarge = false;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
};

// One configured connection client: a proxy rule set explicitly (never the
// application's or the system's), its own TLS trust, the two time-outs, no
// redirects followed and no cookies kept.
class HttpTransport : public QObject
{
    Q_OBJECT
public:
    // pinnedRoots: the only trust anchors; nullopt keeps the platform's trust.
    HttpTransport(std::optional<quint16> proxyPort,
                  std::optional<QList<QSslCertificate>> pinnedRoots,
                  HttpTimeouts timeouts,
                  QObject *parent = nullptr);
    ~HttpTransport() override;

    QCoro::Task<HttpResponse> send(QByteArray verb, QNetworkRequest request, QByteArray body = {});

    // An answer body longer than this is not read on; negative: no bound.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    std::optional<quint16> proxyPort() const { return m_proxyPort; }
    QNetworkAccessManager *manager() const { return m_manager; }

private:
    std::optional<quint16> m_proxyPort;
    std::optional<QList<QSslCertificate>> m_pinnedRoots;
    HttpTimeouts m_timeouts;
    qint64 m_maxBodyBytes = -1;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace tarovel
