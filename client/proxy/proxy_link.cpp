#include "proxy_link.h"

#include "client/core/api_error.h"
#include "client/core/json_reader.h"
#include "client/proxy/proxy_text_error.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

namespace tarovel {

namespace {

const QString kVlessScheme = QStringLiteral("vless://");
const QString kVmessScheme = QStringLiteral("vmess://");

// Callers pass fixed words only, so no piece of the link, which carries credentials, ends up in
// the error message.
[[noreturn]] void unreadable(const char *what)
{
    throw FormatError(QStringLiteral("proxy link: %1").arg(QLatin1String(what)));
}

// Stateless, so a sequence cut off at the end counts as an error instead of
// waiting for bytes that never come; a BOM is kept rather than dropped.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // The error flag is known only after the conversion above has run, because decoder(bytes) is
    // what evaluates the input.
    if (decoder.hasError())
        unreadable("text is not UTF-8");
    return text;
}

// Gives -1 for anything but an ASCII hex digit; percentDecode relies on that negative value to
// spot a broken escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// QByteArray::fromPercentEncoding passes a broken escape through unchanged;
// here it makes the whole link unreadable. Characters outside escapes stand
// for their own UTF-8 bytes.
QString percentDecode(QStringView text, bool plusIsSpace)
{
    const QByteArray raw = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '%') {
            // The bounds test comes first, so a cut-off escape never reads past the end. For "%41"
            // the size is 3 and 0 + 2 < 3 holds, giving 4 * 16 + 1 = 65, the letter A; "%4" fails
            // the test and the link is unreadable.
            const int high = i + 2 < raw.size() ? hexDigit(raw.at(i + 1)) : -1;
            const int low = high >= 0 ? hexDigit(raw.at(i + 2)) : -1;
            if (low < 0)
                unreadable("malformed percent escape");
            bytes += char(high * 16 + low);
            // Skips the two hex digits; the loop's own ++i steps over the percent sign.
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            bytes += ' ';
        } else {
            bytes += c;
        }
    }
    // UTF-8 is checked over the whole result, not per escape, since one character may span
    // several: "%D8%A7" is two bytes but a single letter.
    return strictUtf8(bytes);
}

using QueryMap = QHash<QString, QString>;

// Splits on "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its name or
// value. Only the first "=" separates: "a=b=c" gives "a" the value "b=c". A part without "=" is
// stored with an empty value.
QueryMap readQuery(QStringView rawQuery)
{
    QueryMap query;
    for (QStringView part : rawQuery.split(u'&')) {
        const qsizetype eq = part.indexOf(u'=');
        const QString name = percentDecode(eq < 0 ? part : part.left(eq), true);
        const QString value = eq < 0 ? QString() : percentDecode(part.mid(eq + 1), true);
        query.insert(name, value); // a repeated name keeps its last value
    }
    return query;
}

// Keeps a missing name (none) apart from one given with an empty value. Callers' value_or defaults
// apply to the missing case alone: "type=" yields an empty network, not "tcp".
std::optional<QString> queryValue(const QueryMap &query, const QString &name)
{
    const auto it = query.constFind(name);
    if (it == query.constEnd())
        return std::nullopt;
    return *it;
}

// Brings a JSON value to text whatever its kind, so the VMess reader can treat all its fields as
// strings; a value that isAbsent reports gives none.
std::optional<QString> textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    return jsonTextForm(value);
}

// Digits with an optional sign only; QString::toLongLong would also take
// surrounding spaces.
std::optional<qint64> decimalInteger(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // A sign alone, such as "-", leaves start equal to the size and is refused just below.
    qsizetype start = (text->front() == u'+' || text->front() == u'-') ? 1 : 0;
    if (start == text->size())
        return std::nullopt;
    for (qsizetype i = start; i < text->size(); ++i) {
        if (text->at(i) < u'0' || text->at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    // A number too large for 64 bits clears ok and gives none, so the caller's default is used as
    // for any other unreadable number.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Both protocols share this shape: one server, holding one user, under "vnext". The tag is the
// name by which routing rules in an xray configuration refer to this outbound.
OrderedJsonObject outbound(const QString &protocol, const OrderedJsonObject &server, const StreamInputs &inputs)
{
    return OrderedJsonObject()
        .add(QStringLiteral("protocol"), protocol)
        .add(QStringLiteral("settings"), OrderedJsonObject().add(QStringLiteral("vnext"), OrderedJsonArray{server}))
        .add(QStringLiteral("streamSettings"), buildStreamSettings(inputs))
        .add(QStringLiteral("tag"), QStringLiteral("proxy"));
}

} // namespace

// Spaces and line breaks around a pasted link are dropped first; the scheme comparison is
// case-sensitive. ProxyCore::start calls this before it picks a port or launches anything, so a
// bad link fails with nothing to undo.
OrderedJsonObject buildOutbound(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.startsWith(kVmessScheme))
        return buildVmessOutbound(trimmed);
    if (trimmed.startsWith(kVlessScheme))
        return buildVlessOutbound(trimmed);
    throw ProxyTextError(QStringLiteral("فقط لینک vless:// یا vmess:// پشتیبانی می\u200cشود"));
}

OrderedJsonObject buildVlessOutbound(const QString &link)
{
    // The remark after "#" is never read, so it may hold anything. The user
    // part and the query are split from the text itself: QUrl would quietly
    // repair a broken escape that must make the link unreadable.
    const qsizetype fragmentAt = link.indexOf(u'#');
    const QStringView body = QStringView(link).left(fragmentAt < 0 ? link.size() : fragmentAt);
    const qsizetype queryAt = body.indexOf(u'?');
    const QStringView rawQuery = queryAt < 0 ? QStringView() : body.mid(queryAt + 1);
    const QStringView hierarchy = body.left(queryAt < 0 ? body.size() : queryAt).mid(kVlessScheme.size());
    const qsizetype pathAt = hierarchy.indexOf(u'/');
    const QStringView authority = pathAt < 0 ? hierarchy : hierarchy.left(pathAt);
    const qsizetype userEnd = authority.indexOf(u'@');
    const QStringView rawUser = userEnd < 0 ? QStringView() : authority.left(userEnd);

    // Only the host and port are taken from QUrl; user and query come from the raw text above.
    const QUrl url(body.toString(), QUrl::TolerantMode);
    if (!url.isValid())
        unreadable("not a URI");

    const QueryMap query = readQuery(rawQuery);
    const auto param = [&query](const char *name) { return queryValue(query, QString::fromLatin1(name)); };

    OrderedJsonObject user;
    // A "+" stays a plus in the user part; it means a space only in the query.
    user.add(QStringLiteral("id"), percentDecode(rawUser, false));
    user.add(QStringLiteral("encryption"), param("encryption").value_or(QStringLiteral("none")));
    if (const auto flow = param("flow"); hasText(flow))
        user.add(QStringLiteral("flow"), *flow);

    const OrderedJsonObject server = OrderedJsonObject()
                                         .add(QStringLiteral("address"), url.host(QUrl::FullyEncoded))
                                         .add(QStringLiteral("port"), qMax(url.port(), 0))
                                         .add(QStringLiteral("users"), OrderedJsonArray{user});

    StreamInputs inputs;
    inputs.network = param("type").value_or(QStringLiteral("tcp"));
    inputs.security = param("security").value_or(QStringLiteral("none"));
    inputs.serverName = param("sni");
    inputs.host = param("host");
    if (!inputs.host)
        inputs.host = inputs.serverName;
    // Panels encode the path once more on top of the query encoding; a "+"
    // that survived the first pass is a real plus.
    const auto path = param("path");
    // The second pass turns "%252Fws", already "%2Fws" after readQuery, into "/ws". A path with a
    // stray "%" left after the first pass makes the link unreadable.
    inputs.path = path ? percentDecode(*path, false) : QStringLiteral("/");
    inputs.fingerprint = param("fp");
    inputs.alpn = param("alpn");
    inputs.grpcServiceName = param("serviceName");
    inputs.realityPublicKey = param("pbk");
    inputs.realityShortId = param("sid");
    inputs.realitySpiderPath = param("spx");

    return outbound(QStringLiteral("vless"), server, inputs);
}

OrderedJsonObject buildVmessOutbound(const QString &link)
{
    QString payload = link.mid(kVmessScheme.size());
    // Links often drop the base64 padding: a payload of 10 characters gets two "=" to reach 12.
    while (payload.size() % 4 != 0)
        payload += u'=';
    for (const QChar c : payload) {
        if (c.unicode() > 0x7f)
            unreadable("payload is not base64");
    }
    // Mapping the URL-safe letters onto the standard ones accepts either alphabet.
    QByteArray encoded = payload.toLatin1();
    encoded.replace('-', '+').replace('_', '/');
    // Without the abort option, characters outside the alphabet would be skipped and a damaged
    // payload could decode to something else.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        unreadable("payload is not base64");
    // Called for its check alone; it throws on bytes that are not UTF-8 and the text is not
    // needed.
    strictUtf8(decoded.decoded);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(decoded.decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        unreadable("payload is not JSON");
    if (!document.isObject())
        unreadable("payload is not a JSON object");
    const QJsonObject j = document.object();
    const auto text = [&j](const char *key) { return textOf(j, QString::fromLatin1(key)); };

    const OrderedJsonObject user = OrderedJsonObject()
                                       .add(QStringLiteral("id"), text("id").value_or(QString()))
                                       .add(QStringLiteral("alterId"), decimalInteger(text("aid")).value_or(0))
                                       .add(QStringLiteral("security"), text("scy").value_or(QStringLiteral("auto")));
    const OrderedJsonObject server = OrderedJsonObject()
                                         .add(QStringLiteral("address"), text("add").value_or(QString()))
                                         .add(QStringLiteral("port"), decimalInteger(text("port")).value_or(443))
                                         .add(QStringLiteral("users"), OrderedJsonArray{user});

    StreamInputs inputs;
    inputs.network = text("net").value_or(QStringLiteral("tcp"));
    // Anything but exactly "tls" counts as none, so a VMess link never reaches the reality branch
    // of buildStreamSettings.
    inputs.security = text("tls") == QStringLiteral("tls") ? QStringLiteral("tls") : QStringLiteral("none");
    inputs.host = text("host");
    const auto sni = text("sni");
    // The host stands in only when "sni" is missing; an empty "sni" is kept as given.
    inputs.serverName = sni ? sni : inputs.host;
    inputs.path = text("path").value_or(QStringLiteral("/"));
    inputs.fingerprint = text("fp");
    inputs.alpn = text("alpn");
    // For gRPC the "path" field carries the service name. It is read again rather than copied from
    // inputs.path, so a missing one stays none and ends up empty, not "/".
    inputs.grpcServiceName = text("path");

    return outbound(QStringLiteral("vmess"), server, inputs);
}

// Writes three parts in turn: the network name, the security settings and the transport object
// matching the network. Security other than "tls" or "reality", the empty text included, is
// written as "none", and a network without a branch below gets no transport object.
OrderedJsonObject buildStreamSettings(const StreamInputs &inputs)
{
    OrderedJsonObject stream;
    stream.add(QStringLiteral("network"), inputs.network.isEmpty() ? QStringLiteral("tcp") : inputs.network);

    if (inputs.security == u"tls") {
        OrderedJsonObject tls;
        tls.add(QStringLiteral("serverName"), inputs.serverName ? inputs.serverName : inputs.host);
        // Fixed, not read from the link: a link cannot switch certificate checking off.
        tls.add(QStringLiteral("allowInsecure"), false);
        if (hasText(inputs.fingerprint))
            tls.add(QStringLiteral("fingerprint"), *inputs.fingerprint);
        if (hasText(inputs.alpn)) {
            OrderedJsonArray protocols;
            // "h2,http/1.1" becomes two entries; names are not trimmed.
            for (const QString &name : inputs.alpn->split(u','))
                protocols.append(name);
            tls.add(QStringLiteral("alpn"), protocols);
        }
        stream.add(QStringLiteral("security"), QStringLiteral("tls"));
        stream.add(QStringLiteral("tlsSettings"), tls);
    } else if (inputs.security == u"reality") {
        const OrderedJsonObject reality =
            OrderedJsonObject()
                .add(QStringLiteral("serverName"), inputs.serverName)
                .add(QStringLiteral("fingerprint"),
                     hasText(inputs.fingerprint) ? *inputs.fingerprint : QStringLiteral("chrome"))
                .add(QStringLiteral("publicKey"), inputs.realityPublicKey)
                .add(QStringLiteral("shortId"), inputs.realityShortId.value_or(QString()))
                .add(QStringLiteral("spiderX"),
                     hasText(inputs.realitySpiderPath) ? *inputs.realitySpiderPath : QStringLiteral("/"));
        stream.add(QStringLiteral("security"), QStringLiteral("reality"));
        stream.add(QStringLiteral("realitySettings"), reality);
    } else {
        stream.add(QStringLiteral("security"), QStringLiteral("none"));
    }

    // Share links often carry the host as an absolute name with its final dot,
    // which a Host header must not have.
    std::optional<QString> host = inputs.host;
    if (host && host->endsWith(u'.'))
        host->chop(1);
    // Tested after the dot is removed: a host of just "." becomes empty and counts as no host.
    const bool withHost = hasText(host);
    const QString path = inputs.path.isEmpty() ? QStringLiteral("/") : inputs.path;

    // By the network as given: an empty one is written as "tcp" above but
    // gets no transport object.
    const QString &network = inputs.network;
    if (network == u"ws") {
        OrderedJsonObject headers;
        if (withHost)
            headers.add(QStringLiteral("Host"), *host);
        // The headers object is written even when it is empty.
        stream.add(QStringLiteral("wsSettings"),
                   OrderedJsonObject().add(QStringLiteral("path"), path).add(QStringLiteral("headers"), headers));
    } else if (network == u"httpupgrade" || network == u"xhttp" || network == u"splithttp") {
        OrderedJsonObject settings;
        settings.add(QStringLiteral("path"), path);
        if (withHost)
            settings.add(QStringLiteral("host"), *host);
        // "xhttp" and "splithttp" share one settings key, while "network" above keeps the name the
        // link gave.
        stream.add(network == u"httpupgrade" ? QStringLiteral("httpupgradeSettings") : QStringLiteral("xhttpSettings"),
                   settings);
    } else if (network == u"grpc") {
        stream.add(QStringLiteral("grpcSettings"),
                   OrderedJsonObject().add(QStringLiteral("serviceName"), inputs.grpcServiceName.value_or(QString())));
    } else if (network == u"tcp" && withHost) {
        // Plain TCP gets this object only when a host is left; without one the network name alone
        // describes it.
        stream.add(QStringLiteral("tcpSettings"),
                   OrderedJsonObject().add(QStringLiteral("header"),
                                           OrderedJsonObject().add(QStringLiteral("type"), QStringLiteral("none"))));
    }
    return stream;
}

} // namespace tarovel
