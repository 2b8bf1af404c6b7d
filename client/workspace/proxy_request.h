#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarovel {

// The head of one request a client sends to a proxy.
struct RequestHead
{
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<std::pair<QByteArray, QByteArray>> headers;

    QByteArray header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }

    bool hasHeader(QByteArrayView name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};

// The head without its closing empty line; nothing when it is not HTTP/1.x
// or holds a line that could not be forwarded as it stands.
std::optional<RequestHead> parseProxyRequestHead(QByteArrayView text);

struct Authority
{
    QString host; // without IPv6 brackets
    quint16 port = 0;
};

// "host[:port]" of a CONNECT target or an absolute address; user information
// is refused, so nothing can hide a second host in front of the real one.
std::optional<Authority> parseAuthority(QByteArrayView text, quint16 defaultPort);

} // namespace tarovel
