#pragma once

#include "client/proxy/latency.h"
#include "client/proxy/proxy_server.h"
#include "client/ui/tone.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// What the proxy page advises after a latency run: the notice and the one
// step it offers, if any.
struct RouteAdvice
{
    enum class Step { none, switchOff, connect };

    Tone tone = Tone::info;
    QString title;   // empty: none
    QString text;
    Step step = Step::none;
    QString stepLabel;
    std::optional<ProxyServer> server;   // the one to connect through

    bool operator==(const RouteAdvice &) const = default;
};

// The recommended server against the direct route; a step is offered only
// when it would change something and no connect or disconnect is running.
RouteAdvice routeAdvice(const QList<ProxyServer> &servers, const PingResults &results, bool connected, bool busy,
                        const std::optional<QString> &proxyId);

} // namespace tarovel
