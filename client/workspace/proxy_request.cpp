/*
 * Parses what a proxy's client sends: a request line with its headers, and a host with an optional
 * port. Both parsers return nothing for input they refuse, and they copy what they keep, so a
 * result may outlive the bytes it was read from.
 */
#include "proxy_request.h"

namespace tarovel {

std::optional<RequestHead> parseProxyRequestHead(QByteArrayView text)
{
    // Holds at least one line even for empty text, so first() below is valid. A trailing line
    // break adds an empty last line, which the colon test refuses.
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        while (start <= text.size()) {
            const qsizetype end = text.indexOf("\r\n", start);
            out.append(text.sliced(start, (end < 0 ? text.size() : end) - start));
            if (end < 0)
                break;
            start = end + 2;
        }
        return out;
    }();
    // Splits at every single space, so a doubled one gives four parts and is refused.
    const QList<QByteArray> requestLine = lines.first().toByteArray().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()
        || (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0"))
        return std::nullopt;
    RequestHead head{requestLine[0], requestLine[1], requestLine[2], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A folded or nameless line cannot be forwarded safely.
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
            return std::nullopt;
        // Only the first colon divides the line: "Host: a:80" gives "Host" and "a:80".
        head.headers.append(
            {line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return head;
}

std::optional<Authority> parseAuthority(QByteArrayView text, quint16 defaultPort)
{
    if (text.contains('@'))
        return std::nullopt;
    Authority authority;
    QByteArrayView portText;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return std::nullopt;
        // "[::1]:8080" gives the host "::1" and the port 8080.
        authority.host = QString::fromLatin1(text.sliced(1, close - 1));
        const QByteArrayView rest = text.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return std::nullopt;
            portText = rest.sliced(1);
        }
    } else {
        // An IPv6 address without brackets is refused further on: "::1" leaves an empty host, and
        // "fe80::1" leaves ":1", which is no number.
        const qsizetype colon = text.indexOf(':');
        authority.host = QString::fromLatin1(colon < 0 ? text : text.first(colon));
        if (colon >= 0)
            portText = text.sliced(colon + 1);
    }
    if (authority.host.isEmpty())
        return std::nullopt;
    // "host" and "host:" both take the default; a default of 0 makes the port compulsory.
    if (portText.isEmpty()) {
        if (defaultPort == 0)
            return std::nullopt;
        authority.port = defaultPort;
        return authority;
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // The range is tested before narrowing, which would turn 65616 into 80.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    authority.port = quint16(port);
    return authority;
}

} // namespace tarovel
