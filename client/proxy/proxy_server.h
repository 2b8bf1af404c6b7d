#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One entry of the panel's proxy server list.
struct ProxyServer
{
    QString id;
    QString label;
    QString host;
    int port = 0;
    std::optional<QString> country;   // trimmed, never blank

    bool operator==(const ProxyServer &) const = default;
};

// Lenient for texts, strict for types: a "port" that is not a number or a
// "country" that is not a text throws FormatError, and one bad item fails
// the whole list, as does an answer that is not a list of objects.
ProxyServer readProxyServer(const QJsonObject &obj);
QList<ProxyServer> readProxyServerList(const QJsonValue &value);

} // namespace tarovel
