/*
 * Turns the front of a connection's byte buffer into one request head and answers questions about
 * the headers it found. parse() starts again from the first byte on each call and keeps nothing
 * between calls, so on Incomplete the caller calls it again with a longer buffer. On Complete,
 * headLength tells where the body begins. The header queries compare names without case, and
 * keepAlive() and contentLength() build on them, so they mean something only after a Complete
 * parse.
 */
#include "tests/support/http_request_head.h"

namespace testsupport {

namespace {

// 65,536 bytes may hold the whole head, final empty line included.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr int kMaxHeaderFields = 200;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Bytes from 0x80 up pass, so UTF-8 text in a value is accepted. The cast matters where char is
// signed: such a byte would be negative and count as below 0x20.
bool hasControlChars(QByteArrayView text, bool allowTab)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(allowTab && c == '\t')) || u == 0x7f)
            return true;
    }
    return false;
}

QByteArray trimmedOws(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

HttpRequestHead::ParseResult fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return HttpRequestHead::ParseResult::Malformed;
}

} // namespace

HttpRequestHead::ParseResult HttpRequestHead::parse(const QByteArray &buffer, HttpRequestHead &out, QString *error)
{
    out = HttpRequestHead();
    qsizetype pos = 0;
    bool haveRequestLine = false;
    while (true) {
        // Without a newline the line may still be arriving; the size test there stops one that
        // never ends.
        const qsizetype lineEnd = buffer.indexOf('\n', pos);
        if (lineEnd < 0)
            return buffer.size() > kMaxHeadBytes ? ParseResult::TooLarge : ParseResult::Incomplete;
        // Counts only up to the end of this line, so a long body already in the buffer doesn't
        // make a short head too large.
        if (lineEnd + 1 > kMaxHeadBytes)
            return ParseResult::TooLarge;
        QByteArrayView line(buffer.constData() + pos, lineEnd - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = lineEnd + 1;

        if (!haveRequestLine) {
            // Empty lines before the request line are tolerated, as clients may
            // send a stray CRLF after a previous body.
            if (line.isEmpty())
                continue;
            // Splitting at each space keeps empty parts, so two spaces in a row give four parts
            // and are refused.
            const QList<QByteArray> parts = line.toByteArray().split(' ');
            if (parts.size() != 3)
                return fail(error, QStringLiteral("request line must have three parts"));
            if (!isToken(parts[0]))
                return fail(error, QStringLiteral("bad method"));
            if (parts[1].isEmpty() || hasControlChars(parts[1], false))
                return fail(error, QStringLiteral("bad request target"));
            if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
                return fail(error, QStringLiteral("unsupported HTTP version"));
            out.method = parts[0];
            out.target = parts[1];
            out.version = parts[2];
            haveRequestLine = true;
            continue;
        }

        if (line.isEmpty()) {
            out.headLength = pos;
            return ParseResult::Complete;
        }
        if (line.front() == ' ' || line.front() == '\t')
            return fail(error, QStringLiteral("folded header lines are not accepted"));
        const qsizetype colon = line.indexOf(':');
        // Catches a missing colon (-1) and an empty name (0); "Host : x" fails too, as a space is
        // no token character.
        if (colon <= 0 || !isToken(line.first(colon)))
            return fail(error, QStringLiteral("bad header field name"));
        const QByteArrayView value = line.sliced(colon + 1);
        if (hasControlChars(value, true))
            return fail(error, QStringLiteral("control character in header value"));
        // The 201st field is refused; 200 are accepted.
        if (out.headers.size() >= kMaxHeaderFields)
            return ParseResult::TooLarge;
        out.headers.append({line.first(colon).toByteArray(), trimmedOws(value)});
    }
}

QByteArray HttpRequestHead::header(const QByteArray &name) const
{
    QByteArray joined;
    bool first = true;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!first)
            joined += ", ";
        joined += value;
        first = false;
    }
    return joined;
}

bool HttpRequestHead::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// close wins over keep-alive whatever the order: "keep-alive, close" gives false even for
// HTTP/1.1, while HTTP/1.0 needs an explicit keep-alive to stay open.
bool HttpRequestHead::keepAlive() const
{
    const QList<QByteArray> options = header("connection").toLower().split(',');
    bool close = false;
    bool keep = false;
    for (const QByteArray &option : options) {
        const QByteArray o = option.trimmed();
        close = close || o == "close";
        keep = keep || o == "keep-alive";
    }
    if (close)
        return false;
    return version == "HTTP/1.1" || keep;
}

qint64 HttpRequestHead::contentLength() const
{
    if (!hasHeader("content-length"))
        return 0;
    // Repeated fields with one agreed value are allowed; anything else is ambiguous framing.
    qint64 length = -1;
    for (const auto &[key, value] : headers) {
        if (key.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            // Eighteen digits always fit a qint64, so the conversion below cannot overflow. "5, 5"
            // gives 5, while "5, 6", "+5" and an empty value give -1.
            if (digits.isEmpty() || digits.size() > 18)
                return -1;
            for (char c : digits) {
                if (c < '0' || c > '9')
                    return -1;
            }
            const qint64 parsed = digits.toLongLong();
            if (length >= 0 && parsed != length)
                return -1;
            length = parsed;
        }
    }
    return length;
}

} // namespace testsupport
