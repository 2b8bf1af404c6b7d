#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace testsupport {

// The request line and header fields of one HTTP/1.x request, read from the
// front of a connection's buffer. Shared by the test panel server and the proxy.
struct HttpRequestHead
{
    enum class ParseResult { Incomplete, Complete, Malformed, TooLarge };

    QByteArray method;
    QByteArray target;
    QByteArray version; // "HTTP/1.0" or "HTTP/1.1"
    QList<std::pair<QByteArray, QByteArray>> headers; // names as sent
    qsizetype headLength = 0; // bytes up to and including the empty line

    // Reads one head from the start of buffer. On Malformed, error says why.
    static ParseResult parse(const QByteArray &buffer, HttpRequestHead &out, QString *error = nullptr);

    // Values of every field with this name (case-insensitive), joined with ", ".
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    // Whether the connection stays open after this request (HTTP/1.1 default yes, 1.0 no).
    bool keepAlive() const;

    // The declared body length: 0 without Content-Length, -1 when the value is
    // not a single non-negative number.
    qint64 contentLength() const;
};

} // namespace testsupport
