/*
 * Turns the decoded JSON server list into ProxyServer values. The list reader checks for an array,
 * then checks each element for an object and hands it to the single-entry reader. Nothing is
 * caught here, so an error thrown at any step leaves with no partial list returned.
 */
#include "proxy_server.h"

#include "client/core/json_reader.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace tarovel {

ProxyServer readProxyServer(const QJsonObject &obj)
{
    ProxyServer server;
    server.id = readTextForm(obj, QStringLiteral("id"));
    server.label = readTextForm(obj, QStringLiteral("label"));
    server.host = readTextForm(obj, QStringLiteral("host"));
    // Out-of-range numbers are no port anyone can reach; clamped rather than wrapped.
    server.port = int(std::clamp<qint64>(readInt(obj, QStringLiteral("port"), 0), std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max()));
    if (const std::optional<QString> country = readOptionalText(obj, QStringLiteral("country"))) {
        // Trimming comes before the emptiness test, so "  " leaves country unset and " DE " is
        // stored as "DE"; this keeps the field's never-blank rule.
        const QString trimmed = country->trimmed();
        if (!trimmed.isEmpty())
            server.country = trimmed;
    }
    return server;
}

QList<ProxyServer> readProxyServerList(const QJsonValue &value)
{
    const QJsonArray items = requireArray(value, QStringLiteral("proxy servers"));
    QList<ProxyServer> servers;
    servers.reserve(items.size());
    for (const QJsonValue &item : items)
        servers.append(readProxyServer(requireObject(item, QStringLiteral("proxy server"))));
    return servers;
}

} // namespace tarovel
