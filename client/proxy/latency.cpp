#include "client/proxy/latency.h"

#include "client/core/api_client.h"
#include "client/core/http_transport.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace tarovel {

namespace {

std::optional<int> valueOf(const PingResults &results, const QString &key)
{
    const auto it = results.constFind(key);
    return it == results.constEnd() ? std::nullopt : *it;
}

// Ends every request the client has open; they then finish as cancelled.
void abortOpenRequests(HttpTransport &client)
{
    const auto replies = client.manager()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

bool isAnswer(const HttpResponse &response)
{
    // Any status counts: the time to an answer is what is measured.
    return response.status
           && (response.failure == HttpFailure::none || response.failure == HttpFailure::badAnswer);
}

} // namespace

std::optional<int> latencyOfSamples(QList<int> samples)
{
    if (samples.isEmpty())
        return std::nullopt;
    if (samples.size() == 1)
        return samples.first();
    samples.removeFirst();
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

std::optional<ProxyServer> fastestServer(const QList<ProxyServer> &servers, const PingResults &results)
{
    std::optional<ProxyServer> best;
    int bestMs = 0;
    for (const ProxyServer &server : servers) {
        const std::optional<int> ms = valueOf(results, server.id);
        if (!ms)
            continue;
        // Strictly lower only: of equal figures the earlier server stays.
        if (!best || *ms < bestMs) {
            best = server;
            bestMs = *ms;
        }
    }
    return best;
}

std::optional<ProxyServer> recommendedServer(const QList<ProxyServer> &servers, const PingResults &results)
{
    const std::optional<ProxyServer> best = fastestServer(servers, results);
    if (!best)
        return std::nullopt;
    const std::optional<int> direct = valueOf(results, kDirectRouteKey);
    if (!direct)
        return best;
    const qint64 bestMs = *valueOf(results, best->id);
    // In whole numbers, so 85 % of the direct figure is compared exactly.
    const bool clearlyFaster = bestMs * 100 < qint64(*direct) * 85 && qint64(*direct) - bestMs >= 40;
    return clearlyFaster ? best : std::nullopt;
}

bool hasFreshPing(const std::optional<QDateTime> &lastPingAt, const PingResults &results, const QDateTime &now)
{
    if (!lastPingAt || results.isEmpty())
        return false;
    return lastPingAt->msecsTo(now) < std::chrono::milliseconds(kPingFreshFor).count();
}

QCoro::Task<std::optional<int>> measureLatency(const ApiClient &api, std::optional<quint16> proxyPort,
                                               std::chrono::milliseconds budget)
{
    QList<int> samples;
    try {
        std::unique_ptr<HttpTransport> client = api.createHttpClient(proxyPort);
        const QUrl address(api.baseUrl() + QStringLiteral("/ping"));
        const QDeadlineTimer deadline(budget);

        // The budget covers the whole measurement: whatever wait is running
        // when it runs out ends there.
        bool outOfTime = false;
        QTimer cutOff;
        cutOff.setSingleShot(true);
        QObject::connect(&cutOff, &QTimer::timeout, client.get(), [&outOfTime, &client] {
            outOfTime = true;
            abortOpenRequests(*client);
        });

        for (int i = 0; i < kMeasureSamples; ++i) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            QElapsedTimer sample;
            sample.start();
            QNetworkRequest request(address);
            request.setRawHeader(QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache"));
            cutOff.start(int(left));
            const HttpResponse response = co_await client->send(QByteArrayLiteral("GET"), request);
            cutOff.stop();
            if (outOfTime || !isAnswer(response))
                break;
            samples << int(sample.elapsed());
        }
        // Dropping the client closes its connections at once, so no probe
        // core is kept busy by an idle keep-alive.
        client.reset();
    } catch (...) {
        // What was sampled before the failure still counts.
    }
    co_return latencyOfSamples(samples);
}

QCoro::Task<std::optional<int>> tcpConnectLatency(QString host, int port, std::chrono::milliseconds timeout)
{
    if (host.isEmpty() || port <= 0 || port > 65535)
        co_return std::nullopt;
    try {
        QTcpSocket socket;
        // The application proxy may be set for the web views; this measures the route itself.
        socket.setProxy(QNetworkProxy::NoProxy);
        const QDeadlineTimer deadline(timeout);
        QElapsedTimer clock;
        clock.start();
        socket.connectToHost(host, quint16(port));
        // Unconnected again means the attempt failed (refused, unresolved).
        while (socket.state() != QAbstractSocket::ConnectedState
               && socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
            co_await qCoro(&socket, &QAbstractSocket::stateChanged,
                           std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        }
        const qint64 elapsed = clock.elapsed();
        const bool connected = socket.state() == QAbstractSocket::ConnectedState;
        socket.abort();
        if (connected)
            co_return int(elapsed);
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace tarovel
