/*
 * Sends the panel API's requests and turns each answer into a JSON value or a thrown ApiError. The
 * public verbs funnel into runGuarded(), which prepares the headers from the settings store, sends
 * over the current transport, decodes the body and maps failures through toApiError(). The
 * transport is made lazily and dropped when the proxy port changes. A session generation counter
 * decides whether a 401 may still end the current session. Because requests are coroutines, the
 * client may be destroyed while one waits, so members are not to be touched after a wait until
 * that is checked.
 */
#include "api_client.h"

#include "json_reader.h"
#include "sample_service_trust.h"
#include "settings_store.h"

#include "client/build_config.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApi, "tarovel.api")

namespace tarovel {

namespace {

const QString kNoConnectionText = QStringLiteral("ارتباط با سرور برقرار نشد. اتصال خود را بررسی کنید.");
const QString kSessionInvalidText = QStringLiteral("نشستِ شما معتبر نیست. دوباره وارد شوید.");
const QString kUnknownErrorText = QStringLiteral("خطای ناشناخته رخ داد.");

constexpr int kBuiltInRootCount = 4;

// The shared client, whose built-in roots are read when it first pins a connection.
const ApiClient *g_rootsOnFirstUse = nullptr;

// Parameters and case are ignored: "Application/JSON; charset=utf-8" is reduced to
// "application/json", and types such as "application/problem+json" match by suffix.
bool isMarkedAsJson(const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime.endsWith("+json");
}

// QJsonDocument holds only objects and arrays; wrapping the body in brackets
// lets a bare text, number, boolean or null through too. An object or an
// array is read as it stands: a copy of a large answer would double its peak.
std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    // An empty body marked as JSON counts as a valid null, so such an answer does not end as
    // undecodable.
    if (trimmed.isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    if (trimmed.front() == '{' || trimmed.front() == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // The size check rejects what the brackets would wrongly make valid: "1,2" becomes "[1,2]",
    // which parses but holds two values, while "true" becomes "[true]" and yields true.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

const char *failureName(HttpFailure kind)
{
    switch (kind) {
    case HttpFailure::none: return "none";
    case HttpFailure::connectTimeout: return "connect time-out";
    case HttpFailure::receiveTimeout: return "receive time-out";
    case HttpFailure::connection: return "connection";
    case HttpFailure::badAnswer: return "bad answer";
    case HttpFailure::other: return "other";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets the
    // compiler warn when a new kind is added without a name.
    return "other";
}

// Pairs keep their order and repeated keys stay. The pair q, "a b+c" becomes "q=a%20b%2Bc".
QString encodeQuery(const QueryParams &query)
{
    // Encoded by hand: QUrlQuery leaves "+" alone, which servers read as a space.
    QStringList parts;
    for (const auto &[key, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

} // namespace

QList<QSslCertificate> ApiClient::builtInRoots()
{
    // Read and parsed once, on the first call; later calls share the same list.
    static const QList<QSslCertificate> roots = [] {
        QFile file(QStringLiteral(":/trust/trusted-roots.pem"));
        file.open(QIODevice::ReadOnly);
        const auto certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // A wrong count is only logged. The list is returned as parsed, so a changed bundle needs
        // this constant changed with it.
        if (certs.size() != kBuiltInRootCount)
            qCCritical(lcApi) << "expected" << kBuiltInRootCount << "built-in roots, found" << certs.size();
        return certs;
    }();
    return roots;
}

ApiClient::Options ApiClient::defaultOptions()
{
    // Loads the roots at once, unlike instance(), which puts that off.
    return {QStringLiteral(TAROVEL_API_BASE_URL), builtInRoots(), HttpTimeouts{}};
}

ApiClient::ApiClient(SettingsStore &settings, Options options, QObject *parent)
    : QObject(parent), m_settings(settings), m_options(std::move(options))
{
}

ApiClient::~ApiClient() = default;

ApiClient &ApiClient::instance()
{
    // Never deleted, so references handed out stay valid through static destruction at exit.
    static auto *client = [] {
        // Made without the roots: parsing them loads the TLS back end, which
        // waits for the first https connection (see createHttpClient).
        auto *shared = new ApiClient(SettingsStore::instance(),
                                     {QStringLiteral(TAROVEL_API_BASE_URL), {}, HttpTimeouts{}});
        // Marks this client as the one whose empty root list means "use the built-in roots";
        // without the mark it would pin only the sample service's roots.
        g_rootsOnFirstUse = shared;
        return shared;
    }();
    return *client;
}

QString ApiClient::userAgent(const QString &installId) const
{
    // "Windows" stays literal on every build: the server reads this header.
    return QStringLiteral("Tarovel-App/") + appVersion + QStringLiteral(" (Windows ") + m_osVersionLabel
        + QStringLiteral("; inst=") + installId + QLatin1Char(')');
}

std::unique_ptr<HttpTransport> ApiClient::createHttpClient(std::optional<quint16> port,
                                                           std::optional<bool> pinRoots) const
{
    // An explicit choice wins. Otherwise the base address decides, so a plain http address gets no
    // root list at all, which differs from passing an empty one.
    const bool pin = pinRoots.value_or(m_options.baseUrl.startsWith(QLatin1String("https://")));
    std::unique_ptr<HttpTransport> client = std::make_unique<HttpTransport>(
        port, pin ? std::optional(pinnedRoots()) : std::nullopt, m_options.timeouts);
    client->setMaxBodyBytes(m_options.maxAnswerBytes);
    return client;
}

std::unique_ptr<HttpTransport> ApiClient::createPinnedHttpClient(std::optional<quint16> port,
                                                                 HttpTimeouts timeouts) const
{
    // The answer size limit from the options is not applied here, unlike in createHttpClient().
    return std::make_unique<HttpTransport>(port, pinnedRoots(), timeouts);
}

QList<QSslCertificate> ApiClient::pinnedRoots() const
{
    // Both conditions matter: another client made with an empty list gets no built-in roots, and
    // explicit roots are never replaced.
    const bool builtIn = this == g_rootsOnFirstUse && m_options.trustedRoots.isEmpty();
    // A build for a loopback test panel fetches its sample site's files too.
    return (builtIn ? builtInRoots() : m_options.trustedRoots) + sampleServiceRoots();
}

void ApiClient::setProxyPort(std::optional<quint16> port)
{
    // Setting the same port again keeps the current transport; only a real change makes the next
    // request build a new one.
    if (port == m_proxyPort)
        return;
    m_proxyPort = port;
    m_transport.reset();
}

std::shared_ptr<HttpTransport> ApiClient::transport()
{
    if (!m_transport)
        m_transport = createHttpClient(m_proxyPort);
    return m_transport;
}

QCoro::Task<QJsonValue> ApiClient::get(QString path, QueryParams query)
{
    co_return co_await runGuarded("GET", std::move(path), std::move(query), std::nullopt, {});
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, std::optional<OrderedJsonObject> body, QString token)
{
    // A missing body stays distinct from an empty object until runGuarded() sends it as zero
    // bytes. A non-empty token takes the place of the stored one for this request.
    std::optional<QByteArray> encoded;
    if (body)
        encoded = body->toJson();
    co_return co_await runGuarded("POST", std::move(path), {}, std::move(encoded), std::move(token));
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, OrderedJsonObject body)
{
    co_return co_await runGuarded("PATCH", std::move(path), {}, body.toJson(), {});
}

QCoro::Task<QJsonValue> ApiClient::runGuarded(QByteArray verb, QString path, QueryParams query,
                                              std::optional<QByteArray> body, QString token)
{
    // A client torn down mid-request (tests do) must not be touched when the answer comes.
    QPointer<ApiClient> self(this);
    // Taken before the first wait, so a session that starts while the headers are being read
    // already counts as a later one.
    const quint64 generation = m_sessionGeneration;
    QUrl url(m_options.baseUrl + path);
    // Skipped when there are no parameters, since setting a query would replace one already
    // written in the path.
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    bool carriedToken = false;
    try {
        const QString installId = co_await m_settings.installId();
        request.setRawHeader("X-Install-Id", installId.toLatin1());
        request.setRawHeader("User-Agent", userAgent(installId).toLatin1());
        if (!self)
            throw ApiError(kUnknownErrorText);
        if (token.isEmpty()) {
            const auto stored = co_await m_settings.readAccessToken();
            if (!self)
                throw ApiError(kUnknownErrorText);
            if (stored)
                token = *stored;
        }
    } catch (const ApiError &) {
        // Keeps the torn-down errors thrown above from being reported as an unreadable store.
        throw;
    } catch (const std::exception &) {
        // A store that cannot be read ends the request instead of sending it half-dressed.
        qCWarning(lcApi) << verb << path << "headers could not be prepared";
        throw HeadersUnreadableError(toApiError({path, HttpFailure::other, std::nullopt, {}}));
    }
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        carriedToken = true;
    }

    // The local pointer keeps this transport alive through the wait, even if setProxyPort() drops
    // the member meanwhile.
    const std::shared_ptr<HttpTransport> route = transport();
    const HttpResponse response = co_await route->send(verb, request, body.value_or(QByteArray()));
    if (!self)
        throw ApiError(kUnknownErrorText);

    QJsonValue decoded;
    bool undecodable = false;
    if (isMarkedAsJson(response.contentType)) {
        if (const auto json = parseJson(response.body))
            decoded = *json;
        else
            undecodable = true;
    } else {
        decoded = QJsonValue(QString::fromUtf8(response.body));
    }

    // Both must hold: an answer that arrived well but is marked as JSON and does not parse is
    // still a failure.
    if (response.failure == HttpFailure::none && !undecodable)
        co_return decoded;

    // An undecodable body is passed as null, so toApiError() finds no object in it and falls back
    // to a fixed text.
    RequestFailure failure{path, response.failure, response.status, undecodable ? QJsonValue() : decoded};
    if (response.failure == HttpFailure::none)
        failure.kind = HttpFailure::other;
    qCInfo(lcApi).noquote() << verb << path << "failed:" << failureName(failure.kind)
                            << (response.status ? QString::number(*response.status) : QStringLiteral("no answer"));

    // A late 401 for a token of an earlier session must not end the current one.
    const bool currentSession = !carriedToken || generation == m_sessionGeneration;
    // With a token sent in generation 3 and the counter now at 4, the handler is skipped, yet the
    // caller still gets the error. A request that carried no token passes the session check
    // regardless. A 401 under "/auth/" is left to the caller alone.
    if (failure.status == 401 && !path.startsWith(QLatin1String("/auth/")) && m_onUnauthorized && currentSession)
        m_onUnauthorized();
    throw toApiError(failure);
}

// The server's own words come first, then the kind of failure, then the status.
ApiError ApiClient::toApiError(const RequestFailure &failure)
{
    if (failure.body.isObject()) {
        const QJsonObject object = failure.body.toObject();
        // "message" is read only when "error" is absent or null: {"error":null,"message":"x"}
        // gives "x". An array becomes one line per item, so ["a","b"] shows as two lines.
        QJsonValue value = object.value(QLatin1String("error"));
        if (value.isUndefined() || value.isNull())
            value = object.value(QLatin1String("message"));
        QString text;
        if (value.isArray()) {
            QStringList items;
            for (const QJsonValue &item : value.toArray())
                items << jsonTextForm(item);
            text = items.join(QLatin1Char('\n'));
        } else if (!value.isUndefined() && !value.isNull()) {
            text = jsonTextForm(value);
        }
        // Blank text falls through to the fixed texts, so the user does not see an empty error.
        if (!text.trimmed().isEmpty())
            return ApiError(text, failure.status);
    }
    switch (failure.kind) {
    case HttpFailure::connectTimeout:
    case HttpFailure::receiveTimeout:
    case HttpFailure::connection:
        // No status is attached, so callers see this as a failure without an answer.
        return ApiError(kNoConnectionText);
    default:
        break;
    }
    if (failure.status == 401)
        return ApiError(kSessionInvalidText, 401);
    // Also covers an answer whose body could not be decoded; the status, if there was one, is kept
    // for the caller.
    return ApiError(kUnknownErrorText, failure.status);
}

} // namespace tarovel
