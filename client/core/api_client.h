#pragma once

#include "api_error.h"
#include "http_transport.h"
#include "ordered_json.h"

#include "client/build_config.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarovel {

class SettingsStore;

using QueryParams = QList<std::pair<QString, QString>>;

// What a failed request left behind, as the error mapping sees it.
struct RequestFailure
{
    QString path;
    HttpFailure kind = HttpFailure::other;
    std::optional<int> status;
    QJsonValue body;   // decoded answer body; undefined without an answer
};

// A request that never left: its headers could not be read from the secure
// store. Screens see the plain ApiError of any failure without an answer; the
// start-up check tells the user the store, not the network, is the cause.
class HeadersUnreadableError : public ApiError
{
public:
    explicit HeadersUnreadableError(const ApiError &mapped) : ApiError(mapped) {}
};

// The one client of the panel API.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static inline const QString appVersion = QStringLiteral(TAROVEL_APP_VERSION);
    // Far above the largest answer the panel sends; a longer body ends the
    // request as a failure instead of filling memory.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

    struct Options
    {
        QString baseUrl;
        QList<QSslCertificate> trustedRoots;
        HttpTimeouts timeouts;
        qint64 maxAnswerBytes = kMaxAnswerBytes;
    };
    // The shipped client's address, the four built-in roots and the production time-outs.
    static Options defaultOptions();
    static QList<QSslCertificate> builtInRoots();

    ApiClient(SettingsStore &settings, Options options, QObject *parent = nullptr);
    ~ApiClient() override;

    static ApiClient &instance();

    // Each returns the decoded answer: JSON when the answer is marked as JSON,
    // else its text. Every failure is thrown as ApiError.
    QCoro::Task<QJsonValue> get(QString path, QueryParams query = {});
    QCoro::Task<QJsonValue> post(QString path, std::optional<OrderedJsonObject> body = std::nullopt,
                                 QString token = {});
    QCoro::Task<QJsonValue> patch(QString path, OrderedJsonObject body);

    void setProxyPort(std::optional<quint16> port);
    std::optional<quint16> proxyPort() const { return m_proxyPort; }

    // A connection client configured like the API client's own; pinRoots
    // defaults to whether the base address is https.
    std::unique_ptr<HttpTransport> createHttpClient(std::optional<quint16> port,
                                                    std::optional<bool> pinRoots = std::nullopt) const;
    // A client that trusts only this client's roots, whatever the base
    // address, with time-outs of its own.
    std::unique_ptr<HttpTransport> createPinnedHttpClient(std::optional<quint16> port, HttpTimeouts timeouts) const;

    void setOnUnauthorized(std::function<void()> handler) { m_onUnauthorized = std::move(handler); }
    // A new signed-in session begins: a late 401 to a request that carried an
    // earlier session's token no longer ends anything.
    void startSessionGeneration() { ++m_sessionGeneration; }

    const QString &baseUrl() const { return m_options.baseUrl; }
    const QString &osVersionLabel() const { return m_osVersionLabel; }
    QString userAgent(const QString &installId) const;

    static ApiError toApiError(const RequestFailure &failure);

private:
    QList<QSslCertificate> pinnedRoots() const;
    QCoro::Task<QJsonValue> runGuarded(QByteArray verb, QString path, QueryParams query,
                                       std::optional<QByteArray> body, QString token);
    std::shared_ptr<HttpTransport> transport();

    SettingsStore &m_settings;
    Options m_options;
    QString m_osVersionLabel = QStringLiteral("unknown");
    std::optional<quint16> m_proxyPort;
    // Made on the first request after a route change; requests under way keep
    // the transport they started on alive until they finish.
    std::shared_ptr<HttpTransport> m_transport;
    std::function<void()> m_onUnauthorized;
    quint64 m_sessionGeneration = 0;
};

} // namespace tarovel
