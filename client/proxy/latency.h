#pragma once

#include "client/proxy/proxy_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace tarovel {

class ApiClient;

// Milliseconds per route: a server's id, or kDirectRouteKey for the route
// without a proxy. No entry: not measured in this run; an entry without a
// value: measured, no answer.
using PingResults = QHash<QString, std::optional<int>>;

inline const QString kDirectRouteKey = QStringLiteral("__direct");

// A whole measurement, every sample and wait included.
constexpr std::chrono::milliseconds kMeasureBudget{10000};
constexpr int kMeasureSamples = 4;
constexpr std::chrono::milliseconds kTcpProbeTimeout{3000};
// Figures younger than this are shown again instead of measured again.
constexpr std::chrono::seconds kPingFreshFor{60};

// None without samples; the only sample when there is one; otherwise the
// first is dropped (it pays for the connection) and the middle of the rest,
// sorted, counts (the upper one of two).
std::optional<int> latencyOfSamples(QList<int> samples);

// The first server, in list order, with the lowest measured value.
std::optional<ProxyServer> fastestServer(const QList<ProxyServer> &servers, const PingResults &results);

// The fastest server, unless the direct route answered and the server is not
// clearly faster: below 85 % of it and at least 40 ms quicker. None advises
// staying direct.
std::optional<ProxyServer> recommendedServer(const QList<ProxyServer> &servers, const PingResults &results);

bool hasFreshPing(const std::optional<QDateTime> &lastPingAt, const PingResults &results, const QDateTime &now);

// GET apiBaseUrl + "/ping" up to four times in a row through a connection
// client of api's kind: directly, or through the local proxy on proxyPort.
// Only the time counts, not the answer's status. None when no sample was
// taken within the budget; never throws.
QCoro::Task<std::optional<int>> measureLatency(const ApiClient &api, std::optional<quint16> proxyPort,
                                               std::chrono::milliseconds budget = kMeasureBudget);

// How long a TCP connection to host:port takes to open; none when it does not
// open within timeout. Never throws.
QCoro::Task<std::optional<int>> tcpConnectLatency(QString host, int port,
                                                  std::chrono::milliseconds timeout = kTcpProbeTimeout);

} // namespace tarovel
