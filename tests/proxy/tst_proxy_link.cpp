/*
 * Checks the text that buildOutbound makes from vless and vmess links, and which kind of failure
 * it throws for links it can't turn into one. The accepting tests take a link plus the expected
 * server and stream objects from a table, run the link through builtText, and compare the result
 * byte for byte with what outboundText assembles. Key order, null against empty text, and left-out
 * keys are therefore all part of the expectation. The rejecting tests separate two cases: a link
 * of another kind must throw ProxyTextError with a fixed message, while a vless or vmess link with
 * broken content must throw FormatError. The rows share only constants and helpers that hold no
 * state, so they don't depend on one another.
 */
#include "client/core/api_error.h"
#include "client/proxy/proxy_link.h"
#include "client/proxy/proxy_text_error.h"

#include <QTest>

using namespace tarovel;

namespace {

const QString kUnsupportedKind = QStringLiteral("فقط لینک vless:// یا vmess:// پشتیبانی می\u200cشود");

// Most vless rows vary only the query; they share this server.
const QByteArray kVlessServer = R"({"address":"h.example","port":443,"users":[{"id":"uuid","encryption":"none"}]})";
// Expected wherever neither a security block nor a transport block is written.
const QByteArray kPlainTcp = R"({"network":"tcp","security":"none"})";

// The query goes in as written, so escapes such as %2B reach the parser still encoded.
QString vless(const char *query)
{
    return QStringLiteral("vless://uuid@h.example:443?") + QString::fromUtf8(query);
}

// The user argument is a complete JSON object, inserted without escaping, so a row controls which
// keys it has and their order.
QByteArray vlessServer(const char *address, int port, const char *user)
{
    // In these raw strings the quote before the closing parenthesis belongs to the JSON: the first
    // piece yields {"address":" and the next one closes that value.
    return QByteArray(R"({"address":")") + address + R"(","port":)" + QByteArray::number(port)
        + R"(,"users":[)" + user + "]}";
}

enum class Base64Form { Padded, Unpadded, UrlSafe };

QString vmess(const QByteArray &json, Base64Form form = Base64Form::Padded)
{
    // Standard alphabet with trailing "=" is what these options mean until a flag is added.
    QByteArray::Base64Options options = QByteArray::Base64Encoding;
    if (form == Base64Form::Unpadded)
        options |= QByteArray::OmitTrailingEquals;
    // Changes only the alphabet, "-" and "_" for "+" and "/"; trailing "=" stay, so padding and
    // alphabet are tested separately.
    if (form == Base64Form::UrlSafe)
        options |= QByteArray::Base64UrlEncoding;
    return QStringLiteral("vmess://") + QString::fromLatin1(json.toBase64(options));
}

// The id and security texts aren't escaped, so they must not contain a quote or a backslash. The
// port and alterId are written as JSON numbers, even where the link holds them as text.
QByteArray vmessServer(const char *address, int port, const char *id, int alterId, const char *security)
{
    return QByteArray(R"({"address":")") + address + R"(","port":)" + QByteArray::number(port)
        + R"(,"users":[{"id":")" + id + R"(","alterId":)" + QByteArray::number(alterId) + R"(,"security":")"
        + security + R"("}]})";
}

// A failure shows up in the comparison instead of ending the test program.
QByteArray builtText(const QString &link)
{
    // Both failure texts start with a word, while an expected text starts with "{", so a failure
    // can't match by accident and the reason appears in the test output.
    try {
        return buildOutbound(link).toJson();
    } catch (const ProxyTextError &e) {
        return "text failure: " + e.message().toUtf8();
    } catch (const std::exception &e) {
        return QByteArray("failure: ") + e.what();
    }
}

// Expects a link of one of the two accepted kinds: whatever doesn't start with "vmess" is taken as
// vless. Trimming is needed because some rows put white space before the scheme.
QByteArray outboundText(const QString &link, const QByteArray &server, const QByteArray &stream)
{
    const QByteArray protocol = link.trimmed().startsWith(QStringLiteral("vmess")) ? "vmess" : "vless";
    return R"({"protocol":")" + protocol + R"(","settings":{"vnext":[)" + server + R"(]},"streamSettings":)" + stream
        + R"(,"tag":"proxy"})";
}

} // namespace

// QTest pairs the slots by name: it runs the one ending in _data to fill the table, then the slot
// without that ending once per row. Renaming one without the other breaks the pair.
class TestProxyLink : public QObject
{
    Q_OBJECT

private slots:
    void vlessLinks_data();
    void vlessLinks();
    void vmessLinks_data();
    void vmessLinks();
    void unsupportedKindIsTextFailure_data();
    void unsupportedKindIsTextFailure();
    void unreadableLinkIsNotTextFailure_data();
    void unreadableLinkIsNotTextFailure();
};

void TestProxyLink::vlessLinks_data()
{
    // The names and types here must match the QFETCH calls in vlessLinks.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("stream");

    QTest::newRow("bare link: tcp, no security, no transport")
        << QStringLiteral("vless://uuid@h.example:443") << kVlessServer << kPlainTcp;
    QTest::newRow("white space and line breaks around")
        << QStringLiteral(" \n\tvless://uuid@h.example:443\r\n ") << kVlessServer << kPlainTcp;
    // The remark holds a space, non-ASCII letters and the malformed escape %zz. The same escape in
    // a query value is an error, so the remark must be cut off before anything is decoded.
    QTest::newRow("remark after # is not read")
        << QStringLiteral("vless://uuid@h.example:443?type=tcp#My Server سرور %zz") << kVlessServer << kPlainTcp;
    // Differs from vmess, where a missing port gives 443.
    QTest::newRow("no port gives 0")
        << QStringLiteral("vless://uuid@h.example") << vlessServer("h.example", 0, R"({"id":"uuid","encryption":"none"})")
        << kPlainTcp;
    QTest::newRow("host in lower case")
        << QStringLiteral("vless://uuid@H.Example:8443") << vlessServer("h.example", 8443, R"({"id":"uuid","encryption":"none"})")
        << kPlainTcp;
    QTest::newRow("IPv6 host without brackets")
        << QStringLiteral("vless://uuid@[2001:DB8::1]:443")
        << vlessServer("2001:db8::1", 443, R"({"id":"uuid","encryption":"none"})") << kPlainTcp;
    // A literal "+" in the user id stays a plus, unlike in the query, where it means a space. So
    // "a%2Bb+c" gives "a+b+c".
    QTest::newRow("user id percent-decoded as UTF-8")
        << QStringLiteral("vless://a%2Bb+c%D8%A7@h.example:443")
        << vlessServer("h.example", 443, R"({"id":"a+b+cا","encryption":"none"})") << kPlainTcp;
    QTest::newRow("encryption and flow")
        << vless("encryption=aes&flow=xtls-rprx-vision")
        << vlessServer("h.example", 443, R"({"id":"uuid","encryption":"aes","flow":"xtls-rprx-vision"})") << kPlainTcp;
    QTest::newRow("empty flow is left out")
        << vless("flow=") << kVlessServer << kPlainTcp;
    // The order of steps shows here: the query is split at "&" and "=" before decoding, or %26
    // would end the value, and "+" becomes a space before %2B is decoded, or both would end up as
    // spaces.
    QTest::newRow("plus is a space, escapes decoded")
        << vless("encryption=a+b%2Bc%26d%3De")
        << vlessServer("h.example", 443, R"({"id":"uuid","encryption":"a b+c&d=e"})") << kPlainTcp;
    QTest::newRow("value split at the first =")
        << vless("encryption=a=b") << vlessServer("h.example", 443, R"({"id":"uuid","encryption":"a=b"})") << kPlainTcp;
    // %65 is "e", so names have to be decoded before they are looked up.
    QTest::newRow("escaped name")
        << vless("%65ncryption=x") << vlessServer("h.example", 443, R"({"id":"uuid","encryption":"x"})") << kPlainTcp;
    QTest::newRow("repeated name keeps the last value")
        << vless("type=ws&type=grpc&serviceName=a&serviceName=b") << kVlessServer
        << QByteArray(R"({"network":"grpc","security":"none","grpcSettings":{"serviceName":"b"}})");
    // "sni" without "=" is present and empty: no fallback to the host, and
    // the host taken from it is empty too.
    QTest::newRow("part without = gives the empty value")
        << vless("security=tls&sni") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":"","allowInsecure":false}})");
    // The first decoding gives "%2Fa%2Bb+c d": %25 becomes "%", %2B becomes "+", and the plain "+"
    // a space. The second gives "/a+b+c d" and must leave the plus alone, or "b+c" would turn into
    // "b c".
    QTest::newRow("path decoded twice, plus kept the second time")
        << vless("type=ws&path=%252Fa%252Bb%2Bc+d") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/a+b+c d","headers":{}}})");
    QTest::newRow("ws: host with its trailing dot removed")
        << vless("type=ws&host=cdn.example.&path=/ws") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/ws","headers":{"Host":"cdn.example"}}})");
    QTest::newRow("ws: host falls back to sni")
        << vless("type=ws&sni=s.example") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/","headers":{"Host":"s.example"}}})");
    // An empty path counts as missing and becomes "/". The headers object is still written when
    // there is no host to put in it.
    QTest::newRow("ws: no host nor sni gives empty headers")
        << vless("type=ws&path=") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/","headers":{}}})");
    // Only an absent host lets sni step in; a host that is present but empty blocks the fallback.
    QTest::newRow("ws: empty host is not replaced by sni")
        << vless("type=ws&host=&sni=s.example") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/","headers":{}}})");
    QTest::newRow("httpupgrade with host")
        << vless("type=httpupgrade&host=h.example&path=/up") << kVlessServer
        << QByteArray(R"({"network":"httpupgrade","security":"none","httpupgradeSettings":{"path":"/up","host":"h.example"}})");
    // Removing the trailing dot leaves nothing, and an empty host drops the key altogether,
    // whereas ws keeps an empty headers object.
    QTest::newRow("httpupgrade: a host of only a dot is empty")
        << vless("type=httpupgrade&host=.") << kVlessServer
        << QByteArray(R"({"network":"httpupgrade","security":"none","httpupgradeSettings":{"path":"/"}})");
    QTest::newRow("xhttp")
        << vless("type=xhttp&host=h.example&path=/x") << kVlessServer
        << QByteArray(R"({"network":"xhttp","security":"none","xhttpSettings":{"path":"/x","host":"h.example"}})");
    // The network keeps the name from the link; only the settings key is shared with xhttp.
    QTest::newRow("splithttp writes xhttpSettings")
        << vless("type=splithttp") << kVlessServer
        << QByteArray(R"({"network":"splithttp","security":"none","xhttpSettings":{"path":"/"}})");
    QTest::newRow("grpc without service name")
        << vless("type=grpc") << kVlessServer
        << QByteArray(R"({"network":"grpc","security":"none","grpcSettings":{"serviceName":""}})");
    // For tcp the host's value isn't written, but a non-empty one is what makes tcpSettings
    // appear; the bare link has none.
    QTest::newRow("tcp with a host gives header none")
        << vless("type=tcp&host=h.example") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"none","tcpSettings":{"header":{"type":"none"}}})");
    // An empty type differs from an absent one. Both write "tcp" as the network, but the empty one
    // gets no tcpSettings even with a host, while the tls row below has no type and does get them.
    QTest::newRow("empty type: tcp without transport")
        << vless("type=&host=h.example") << kVlessServer << kPlainTcp;
    QTest::newRow("unknown network: no transport")
        << vless("type=kcp&host=h.example") << kVlessServer
        << QByteArray(R"({"network":"kcp","security":"none"})");
    // The link has no host, yet tcpSettings is expected, because sni stands in for the host here
    // too. The alpn value decodes to "h2,http/1.1" and is split at the comma.
    QTest::newRow("tls: sni, fingerprint and two alpn names")
        << vless("security=tls&sni=s.example&fp=chrome&alpn=h2%2Chttp%2F1.1") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":"s.example","allowInsecure":false,)"
                      R"("fingerprint":"chrome","alpn":["h2","http/1.1"]},"tcpSettings":{"header":{"type":"none"}}})");
    // The two names differ on purpose: the server name takes the host as given, with its dot, and
    // only the Host header has the dot removed.
    QTest::newRow("tls: server name from the host")
        << vless("security=tls&type=ws&host=h.example.") << kVlessServer
        << QByteArray(R"({"network":"ws","security":"tls","tlsSettings":{"serverName":"h.example.","allowInsecure":false},)"
                      R"("wsSettings":{"path":"/","headers":{"Host":"h.example"}}})");
    // With neither sni nor host the name is null, not the empty text that a bare "sni" gives.
    QTest::newRow("tls: no server name at all is null, empty fp and alpn left out")
        << vless("security=tls&fp=&alpn=") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":null,"allowInsecure":false}})");
    QTest::newRow("reality: every value given, host not used for the name")
        << vless("security=reality&sni=r.example&host=h.example&fp=firefox&pbk=KEY&sid=ab12&spx=%2Fs") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"reality","realitySettings":{"serverName":"r.example",)"
                      R"("fingerprint":"firefox","publicKey":"KEY","shortId":"ab12","spiderX":"/s"},)"
                      R"("tcpSettings":{"header":{"type":"none"}}})");
    QTest::newRow("reality: defaults")
        << vless("security=reality") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"reality","realitySettings":{"serverName":null,)"
                      R"("fingerprint":"chrome","publicKey":null,"shortId":"","spiderX":"/"}})");
    // The same empty fp that tls leaves out turns into "chrome" here. The result equals the row
    // above, so empty and absent values come out alike for these three.
    QTest::newRow("reality: empty fp and spx take their defaults, empty sid stays")
        << vless("security=reality&fp=&spx=&sid=") << kVlessServer
        << QByteArray(R"({"network":"tcp","security":"reality","realitySettings":{"serverName":null,)"
                      R"("fingerprint":"chrome","publicKey":null,"shortId":"","spiderX":"/"}})");
    // The value is matched by exact case, and one that isn't recognised falls back to "none"
    // without an error.
    QTest::newRow("security in capitals is none")
        << vless("security=TLS") << kVlessServer << kPlainTcp;
}

void TestProxyLink::vlessLinks()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, stream);

    QCOMPARE(builtText(link), outboundText(link, server, stream));
}

void TestProxyLink::vmessLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("stream");

    // Port and aid are texts here, as opposed to the numbers in a later row. The v and ps values
    // leave no trace in the result, and the missing scy gives "auto".
    const QByteArray typical =
        R"({"v":"2","ps":"سرور","add":"v.example","port":"8443","id":"uid","aid":"0","net":"ws",)"
        R"("host":"h.example","path":"/p","tls":"tls"})";
    const QByteArray typicalServer = vmessServer("v.example", 8443, "uid", 0, "auto");
    // There is no sni, so the host supplies the server name as well as the Host header.
    const QByteArray typicalStream = R"({"network":"ws","security":"tls","tlsSettings":{"serverName":"h.example",)"
                                     R"("allowInsecure":false},"wsSettings":{"path":"/p","headers":{"Host":"h.example"}}})";
    QTest::newRow("typical ws over tls") << vmess(typical) << typicalServer << typicalStream;
    QTest::newRow("white space around") << QStringLiteral("\r\n ") + vmess(typical) + QStringLiteral(" \n")
                                        << typicalServer << typicalStream;
    // The JSON's length decides whether its base64 ends in "="; a space after it makes sure it would.
    QByteArray needsPadding = typical;
    // Runs at most once: a length of 3k becomes 3k+1, whose padded base64 ends in two "=". The
    // added space is harmless, since JSON allows white space after the object.
    while (needsPadding.size() % 3 == 0)
        needsPadding += ' ';
    QTest::newRow("payload without its trailing =") << vmess(needsPadding, Base64Form::Unpadded) << typicalServer
                                                    << typicalStream;

    // "?" and "~" at every offset make the standard alphabet write "/" and "+".
    const QByteArray symbols = R"({"add":"a","id":"?a?a?a~a~a~"})";
    const QByteArray symbolsServer = vmessServer("a", 443, "?a?a?a~a~a~", 0, "auto");
    // Guards the two rows below, which would prove nothing without both symbols. As the third byte
    // of a group, "?" (0x3F) ends in six bits worth 63, written "/", and "~" (0x7E) in 62, written
    // "+".
    QVERIFY(symbols.toBase64().contains('/') && symbols.toBase64().contains('+'));
    QTest::newRow("URL-safe alphabet") << vmess(symbols, Base64Form::UrlSafe) << symbolsServer << kPlainTcp;
    QString mixed = QString::fromLatin1(symbols.toBase64());
    // Only "/" is replaced, so the payload has "_" from the URL-safe alphabet next to "+" from the
    // standard one.
    mixed.replace(u'/', u'_');
    QTest::newRow("alphabets mixed") << QStringLiteral("vmess://") + mixed << symbolsServer << kPlainTcp;

    QTest::newRow("empty object: every default") << vmess("{}") << vmessServer("", 443, "", 0, "auto") << kPlainTcp;
    // The null sni lets the host supply the server name, and the null net still acts as tcp with a
    // transport; an empty text in either place behaves differently, as rows below show.
    QTest::newRow("nulls count as absent")
        << vmess(R"({"add":null,"port":null,"id":null,"aid":null,"scy":null,"net":null,"tls":"tls","sni":null,)"
                 R"("host":"h.example","path":null,"fp":null,"alpn":null})")
        << vmessServer("", 443, "", 0, "auto")
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":"h.example","allowInsecure":false},)"
                      R"("tcpSettings":{"header":{"type":"none"}}})");
    // The id 7 comes out as the text "7", while port and aid stay numbers.
    QTest::newRow("numbers in their text form")
        << vmess(R"({"add":"a","port":2053,"id":7,"aid":4,"scy":"aes-128-gcm"})")
        << vmessServer("a", 2053, "7", 4, "aes-128-gcm") << kPlainTcp;
    QTest::newRow("port written with a fraction") << vmess(R"({"add":"a","port":443.0})")
                                                  << vmessServer("a", 443, "", 0, "auto") << kPlainTcp;
    // A text that isn't a whole number is dropped, not cut short: "8443.5" gives the default 443,
    // not 8443, and the aid "x" gives 0.
    QTest::newRow("port and aid not integers")
        << vmess(R"({"add":"a","port":"8443.5","aid":"x"})") << vmessServer("a", 443, "", 0, "auto") << kPlainTcp;
    QTest::newRow("port with spaces is not an integer")
        << vmess(R"({"add":"a","port":" 8443"})") << vmessServer("a", 443, "", 0, "auto") << kPlainTcp;
    // The default "auto" is for an absent or null scy only.
    QTest::newRow("empty scy is kept") << vmess(R"({"add":"a","scy":""})") << vmessServer("a", 443, "", 0, "")
                                       << kPlainTcp;
    QTest::newRow("non-ASCII id") << vmess(R"({"add":"a","id":"شناسه"})") << vmessServer("a", 443, "شناسه", 0, "auto")
                                  << kPlainTcp;
    QTest::newRow("tls other than exactly tls is none")
        << vmess(R"({"add":"a","tls":"TLS","net":"ws"})") << vmessServer("a", 443, "", 0, "auto")
        << QByteArray(R"({"network":"ws","security":"none","wsSettings":{"path":"/","headers":{}}})");
    QTest::newRow("empty tls is none") << vmess(R"({"add":"a","tls":""})") << vmessServer("a", 443, "", 0, "auto")
                                       << kPlainTcp;
    QTest::newRow("tls with sni, fingerprint and alpn")
        << vmess(R"({"add":"a","tls":"tls","sni":"s.example","host":"h.example","fp":"safari","alpn":"h2,http/1.1"})")
        << vmessServer("a", 443, "", 0, "auto")
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":"s.example","allowInsecure":false,)"
                      R"("fingerprint":"safari","alpn":["h2","http/1.1"]},"tcpSettings":{"header":{"type":"none"}}})");
    // Present but empty, so the host doesn't replace it as the server name, though it still brings
    // in tcpSettings.
    QTest::newRow("empty sni stays empty")
        << vmess(R"({"add":"a","tls":"tls","sni":"","host":"h.example"})") << vmessServer("a", 443, "", 0, "auto")
        << QByteArray(R"({"network":"tcp","security":"tls","tlsSettings":{"serverName":"","allowInsecure":false},)"
                      R"("tcpSettings":{"header":{"type":"none"}}})");
    // The vmess JSON has no key of its own for the service name, so path carries it, and no "/" is
    // put in front.
    QTest::newRow("grpc takes the service name from path")
        << vmess(R"({"add":"a","net":"grpc","path":"svc"})") << vmessServer("a", 443, "", 0, "auto")
        << QByteArray(R"({"network":"grpc","security":"none","grpcSettings":{"serviceName":"svc"}})");
    QTest::newRow("empty net: tcp without transport")
        << vmess(R"({"add":"a","net":"","host":"h.example"})") << vmessServer("a", 443, "", 0, "auto") << kPlainTcp;
    // Only "tls" switches security on for vmess; "reality" is treated like any other unknown value
    // and its keys are ignored.
    QTest::newRow("reality values are never read")
        << vmess(R"({"add":"a","tls":"reality","pbk":"KEY","sid":"1"})") << vmessServer("a", 443, "", 0, "auto")
        << kPlainTcp;
}

void TestProxyLink::vmessLinks()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, stream);

    QCOMPARE(builtText(link), outboundText(link, server, stream));
}

void TestProxyLink::unsupportedKindIsTextFailure_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("empty") << QString();
    QTest::newRow("only white space") << QStringLiteral(" \n ");
    QTest::newRow("vless in capitals") << QStringLiteral("VLESS://uuid@h.example:443");
    // The payload is a valid empty object, so the capital letter alone must cause the refusal.
    QTest::newRow("vmess partly in capitals") << QStringLiteral("Vmess://e30=");
    QTest::newRow("trojan") << QStringLiteral("trojan://secret@h.example:443");
    QTest::newRow("shadowsocks") << QStringLiteral("ss://YWVzOnB3@h.example:8388");
    QTest::newRow("scheme without slashes") << QStringLiteral("vless:uuid@h.example:443");
    // The scheme must come first once outer white space is gone; it isn't searched for inside the
    // text.
    QTest::newRow("text before the scheme") << QStringLiteral("link: vless://uuid@h.example:443");
}

void TestProxyLink::unsupportedKindIsTextFailure()
{
    QFETCH(QString, link);

    try {
        buildOutbound(link);
        // QFAIL records the failure and returns from the slot. It throws nothing here, so the
        // handler below can't mistake it for the expected error.
        QFAIL("the link was accepted");
    } catch (const ProxyTextError &e) {
        QCOMPARE(e.message(), kUnsupportedKind);
    }
}

// These links all start with a supported scheme, so the kind is accepted and the failure has to
// come from reading the rest.
void TestProxyLink::unreadableLinkIsNotTextFailure_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("space in the host") << QStringLiteral("vless://uuid@h example:443");
    // Ports end at 65535.
    QTest::newRow("port out of range") << QStringLiteral("vless://uuid@h.example:99999");
    QTest::newRow("port not a number") << QStringLiteral("vless://uuid@h.example:https");
    QTest::newRow("bad escape in a query value") << vless("type=%zz");
    // The broken part is a name that no setting uses, yet it must fail: the whole query is
    // decoded, not just the values that are needed.
    QTest::newRow("escape cut off in a query name") << vless("type=ws&%4");
    QTest::newRow("bad escape in the user id") << QStringLiteral("vless://u%g1id@h.example:443");
    // The first decoding turns %25zz into "%zz" without complaint; only the second one meets the
    // bad escape.
    QTest::newRow("bad escape found by the second path decoding") << vless("type=ws&path=%25zz");
    QTest::newRow("user id not UTF-8") << QStringLiteral("vless://%FF@h.example:443");
    // C0 AF is a two-byte spelling of "/", which UTF-8 forbids; it must be refused, not read as a
    // slash.
    QTest::newRow("overlong UTF-8 in a query value") << vless("sni=%C0%AF");
    // After two decodings a lone D8 byte is left, the start of a two-byte letter. The link has no
    // type, so path would not be written for tcp, but it is still checked.
    QTest::newRow("UTF-8 cut off in the path") << vless("path=%25D8");
    QTest::newRow("vmess without payload") << QStringLiteral("vmess://");
    QTest::newRow("vmess not base64") << QStringLiteral("vmess://e30*");
    QTest::newRow("vmess length one past a group") << QStringLiteral("vmess://e30=e");
    // Without the line break this payload is {"add":"a"} and would be accepted. White space is
    // trimmed around a link, not removed from inside it.
    QTest::newRow("vmess line break inside") << QStringLiteral("vmess://eyJh\nZGQiOiJhIn0=");
    QTest::newRow("vmess non-ASCII letter") << QStringLiteral("vmess://e30ا");
    // From here on the base64 itself is valid, and the failure comes from the bytes it holds:
    // first their encoding, then the JSON syntax, then a top level that isn't an object.
    QTest::newRow("vmess bytes not UTF-8") << vmess("{\"add\":\"\xff\"}");
    QTest::newRow("vmess not JSON") << vmess("add=a");
    QTest::newRow("vmess JSON with trailing text") << vmess("{} {}");
    QTest::newRow("vmess JSON list") << vmess(R"([{"add":"a"}])");
    QTest::newRow("vmess JSON text") << vmess(R"("vless://uuid@h.example:443")");
}

void TestProxyLink::unreadableLinkIsNotTextFailure()
{
    QFETCH(QString, link);

    // Handlers are tried in order, so ProxyTextError stands first to be told apart whatever
    // FormatError may also match. The empty FormatError handler is the passing outcome.
    try {
        buildOutbound(link);
        QFAIL("the link was accepted");
    } catch (const ProxyTextError &) {
        QFAIL("an unreadable link must not be shown as a text");
    } catch (const FormatError &) {
    }
}

// Makes a main function with a core application only, so the tests need no display. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProxyLink)
#include "tst_proxy_link.moc"
