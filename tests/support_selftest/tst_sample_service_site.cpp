// The sample service site: its pages, its certificate and the page that never ends.
//
// The site's names do not resolve, so every request here goes to 127.0.0.1 and
// names its host twice: in the Host header (Qt keeps a Host header the request
// already has) and as the TLS peer verify name (Qt checks the certificate
// against it instead of the address it connected to).

#include "tests/support/sample_service_site.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// Milliseconds without transfer before a request aborts, and the limit for the polling checks in
// the last test. exchange() waits a second longer than this.
constexpr int kWaitMs = 5000;
// 36 characters in groups of 8, 4, 4, 4 and 12. The rows below spoil it in one way at a time, and
// its letters make the row in capitals a different string.
const QString kConversationId = QStringLiteral("0a1b2c3d-4e5f-6789-abcd-ef0123456789");

// What a test keeps of a reply after it is released. A header that was not sent leaves its field
// empty, so a comparison with an empty value also checks absence.
struct Answer
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray contentType;
    QByteArray location;
    QByteArray disposition;
    // Kept as the raw header text, since a HEAD reply has a length to compare but no body to
    // measure.
    QByteArray contentLength;
    QByteArray body;
};

// Builds a request that trusts exactly the given roots. Host header and verify name both start as
// the same host; tests that need them to differ overwrite one of them afterwards.
QNetworkRequest requestFor(const SampleServiceSite &site, const QString &host, const QString &path,
                           const QList<QSslCertificate> &roots)
{
    QNetworkRequest request(site.loopbackUrl(path));
    // The port belongs in the Host header because the site does not listen on the default HTTPS
    // port; port() supplies the one in use.
    request.setRawHeader("Host", QStringLiteral("%1:%2").arg(host).arg(site.port()).toUtf8());
    request.setPeerVerifyName(host);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the whole list instead of adding to it, so the machine's own roots cannot make a
    // handshake succeed.
    tls.setCaCertificates(roots);
    request.setSslConfiguration(tls);
    request.setTransferTimeout(kWaitMs);
    return request;
}

// The usual case: the site's own CA is the one trusted root.
QNetworkRequest requestFor(const SampleServiceSite &site, const QString &host, const QString &path)
{
    return requestFor(site, host, path, {site.ca().cert});
}

// A manager that ignores configured proxies, since the requests go to the loopback address.
// Connections are cached per manager, so a test that needs a fresh handshake asks for a new one.
std::unique_ptr<QNetworkAccessManager> directManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

// Runs one request to its end and copies out what the tests compare. HEAD is the one method
// treated apart; any other value is sent as GET.
Answer exchange(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method = "GET")
{
    QNetworkReply *reply = method == "HEAD" ? manager.head(request) : manager.get(request);
    // The wait is skipped for a finished reply, which would not emit the signal again.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(kWaitMs + 1000);
    }
    Answer answer;
    // Error and status are kept apart: a 404 sets both, while a failed TLS handshake sets an error
    // and leaves the status at 0.
    answer.error = reply->error();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.location = reply->rawHeader("Location");
    answer.disposition = reply->rawHeader("Content-Disposition");
    answer.contentLength = reply->rawHeader("Content-Length");
    answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

} // namespace

// One site and one manager serve most tests, so the site's request log grows from row to row.
// Tests therefore look at the last request right after their own exchange, or compare counts
// before and after it.
class SampleServiceSiteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void pages_data();
    void pages();
    void files_data();
    void files();
    void cookieEcho_data();
    void cookieEcho();
    void trust_data();
    void trust();
    void neverEndingPageHoldsUntilTheSiteGoes();

private:
    Answer fetch(const QString &host, const QString &path)
    {
        return exchange(*m_manager, requestFor(*m_site, host, path));
    }

    // Declared before the manager and so destroyed after it: the client closes its connections
    // while the server still exists.
    std::unique_ptr<SampleServiceSite> m_site;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

void SampleServiceSiteTest::initTestCase()
{
    m_site = std::make_unique<SampleServiceSite>(makeTestCa(QStringLiteral("Shared Test CA")));
    // The site has to listen before the data functions run, because they write its port into the
    // expected links.
    QVERIFY(m_site->listen());
    m_manager = directManager();
}

// Each row names a host and path, the status, and a piece of the page that must appear in the
// body. The markers are UTF-8 bytes because they are searched in the raw body.
void SampleServiceSiteTest::pages_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("marker");

    const QString chat = SampleServiceSite::hostFor(QStringLiteral("chatgpt"));
    const QString panel = QString(SampleServiceSite::kPanelHost);
    const QString pinned = SampleServiceSite::pinnedPath(QStringLiteral("abc123XYZ"));
    const QString conversation = SampleServiceSite::conversationPath(kConversationId);
    const QByteArray notFound = QStringLiteral("این صفحه پیدا نشد.").toUtf8();

    QTest::newRow("home") << chat << QStringLiteral("/") << 200 << QByteArray(R"(href="/cookies")");
    QTest::newRow("home on the bare domain") << QString(SampleServiceSite::kDomain) << QStringLiteral("/") << 200
                                             << QByteArray(R"(href="/large")");
    QTest::newRow("401") << chat << QString(SampleServiceSite::kUnauthorizedPath) << 401
                         << QStringLiteral("باید وارد شوید").toUtf8();
    QTest::newRow("500") << chat << QString(SampleServiceSite::kServerErrorPath) << 500
                         << QStringLiteral("خطای داخلی سرور").toUtf8();
    // The port is known only at run time, so markers with a full address are put together here.
    QTest::newRow("other host") << chat << QString(SampleServiceSite::kOtherHostPath) << 200
                                << QStringLiteral("href=\"https://files.tarovel.example:%1/\"")
                                       .arg(m_site->port())
                                       .toUtf8();
    QTest::newRow("outside host link") << chat << QString(SampleServiceSite::kOtherHostPath) << 200
                                       << QByteArray(R"(href="https://outside.example/")");
    QTest::newRow("large") << chat << QString(SampleServiceSite::kLargePath) << 200
                           << QStringLiteral("صفحهٔ بزرگ").toUtf8();
    // The marker ends right after the id, which leaves open what the page prints behind it.
    QTest::newRow("conversation") << chat << conversation << 200
                                  << (R"(<p id="conversation">)" + kConversationId.toUtf8());
    // Capital hex digits are accepted too, and the page shows the id as it was sent, not lowered.
    QTest::newRow("conversation in capitals") << chat << SampleServiceSite::conversationPath(kConversationId.toUpper())
                                              << 200 << (R"(<p id="conversation">)" + kConversationId.toUpper().toUtf8());
    // Dropping the last character leaves 35 of 36, all of them otherwise valid.
    QTest::newRow("conversation id of 35") << chat << conversation.chopped(1) << 404 << notFound;
    // The first 0 becomes g while the length stays 36, so the check of the digits is what has to
    // refuse it.
    QTest::newRow("conversation id with a non-hex digit")
        << chat << SampleServiceSite::conversationPath(QString(kConversationId).replace(0, 1, u'g')) << 404
        << notFound;
    // The path must match to its end; a valid id with anything behind it is not found.
    QTest::newRow("conversation with a trailing slash") << chat << conversation + u'/' << 404 << notFound;
    QTest::newRow("pinned") << panel << pinned << 200 << QByteArray(R"(<p id="workspace">abc123XYZ</p>)");
    // A conversation path can follow a pinned one directly, and the page then shows the
    // conversation id.
    QTest::newRow("pinned conversation") << panel << pinned + conversation << 200
                                         << (R"(<p id="conversation">)" + kConversationId.toUtf8());
    // The same path that works on the panel host in the rows above is unknown on a workspace host.
    QTest::newRow("pinned off the panel host") << chat << pinned << 404 << notFound;
    QTest::newRow("pinned with a trailing slash") << panel << pinned + u'/' << 404 << notFound;
    QTest::newRow("pinned id with a dash") << panel << SampleServiceSite::pinnedPath(QStringLiteral("ab-12")) << 404
                                           << notFound;
    // The address as the site itself would print it, port included. The rows close it with a
    // quote, so a link to the root of a host cannot be satisfied by a longer address on that host.
    const auto at = [this](const QString &host, const QString &path) {
        return m_site->url(host, path).toString().toUtf8();
    };
    const QString links(SampleServiceSite::kLinksPath);
    const QString downloads(SampleServiceSite::kDownloadsPath);
    QTest::newRow("home lists the new pages") << chat << QStringLiteral("/") << 200 << QByteArray(R"(href="/downloads")");
    QTest::newRow("links: sibling") << chat << links << 200 << "href=\"" + at("files.tarovel.example", "/") + '"';
    QTest::newRow("links: the domain") << chat << links << 200 << "href=\"" + at("tarovel.example", "/") + '"';
    QTest::newRow("links: www") << chat << links << 200 << "href=\"" + at("www.tarovel.example", "/") + '"';
    QTest::newRow("links: panel backup") << chat << links << 200 << "href=\"" + at(panel, "/panel/backup") + '"';
    QTest::newRow("links: login") << chat << links << 200 << "href=\"" + at(panel, "/login") + '"';
    QTest::newRow("links: settings") << chat << links << 200 << "href=\"" + at(panel, "/settings") + '"';
    // This link is plain http yet carries the same port as the https ones.
    QTest::newRow("links: http") << chat << links << 200
                                 << QStringLiteral("href=\"http://panel.tarovel.example:%1/api/workspace/x/proxy\"")
                                        .arg(m_site->port())
                                        .toUtf8();
    QTest::newRow("links: mailto") << chat << links << 200 << QByteArray(R"(href="mailto:support@tarovel.example")");
    // Repeats the address of the earlier domain row with the target attribute directly behind it,
    // so a link without that attribute does not match.
    QTest::newRow("links: blank domain") << chat << links << 200
                                         << "href=\"" + at("tarovel.example", "/") + "\" target=\"_blank\"";
    // The closing brace right after true keeps this marker from matching the call that also asks
    // for video.
    QTest::newRow("microphone: audio") << chat << QString(SampleServiceSite::kMicrophonePath) << 200
                                       << QByteArray("ask({audio: true})");
    QTest::newRow("microphone: audio and video") << chat << QString(SampleServiceSite::kMicrophonePath) << 200
                                              << QByteArray("ask({audio: true, video: true})");
    QTest::newRow("downloads: data") << chat << downloads << 200
                                     << QByteArray(R"(href="data:text/plain;charset=utf-8,%DB%8C)");
    // Looks for the size as the page's script spells it, not for the resulting 20971521.
    QTest::newRow("downloads: large blob") << chat << downloads << 200 << QByteArray("20 * 1024 * 1024 + 1");
    QTest::newRow("downloads: notes twice") << chat << downloads << 200
                                            << QByteArray(R"(href="/files/notes.txt" download="notes.txt")");
    QTest::newRow("downloads: the cookie domain")
        << chat << downloads << 200 << "href=\"" + at("tarovel.example", "/files/notes.txt") + "\" download=";
    QTest::newRow("downloads: over the cap") << chat << downloads << 200 << QByteArray(R"(href="/files/60mib-and-1.bin")");
    QTest::newRow("unknown path") << chat << QStringLiteral("/nowhere") << 404 << notFound;
    // The name begins with the site's domain but does not end with it, so a host check by prefix
    // or substring would let it through.
    QTest::newRow("host outside the domain") << QStringLiteral("tarovel.example.other") << QStringLiteral("/") << 404
                                             << notFound;
}

void SampleServiceSiteTest::pages()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, marker);

    // The leaf names only the domain, so the outside host is asked for under a name it covers.
    QNetworkRequest request = requestFor(*m_site, host, path);
    // Only the verify name changes. For tarovel.example.other the Host header still carries the
    // outside name, so the handshake succeeds and the site itself has to answer 404.
    if (!host.endsWith(SampleServiceSite::kDomain))
        request.setPeerVerifyName(SampleServiceSite::hostFor(QStringLiteral("chatgpt")));
    const Answer answer = exchange(*m_manager, request);

    // The reply's error is not compared, because the 401, 404 and 500 rows set one as intended.
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.contentType, QByteArray("text/html; charset=utf-8"));
    QVERIFY(answer.body.startsWith("<!DOCTYPE html>"));
    QVERIFY(answer.body.contains(R"(<html lang="fa" dir="rtl">)"));
    // On a mismatch the first 1200 bytes of the page go into the failure message.
    QVERIFY2(answer.body.contains(marker), answer.body.left(1200).constData());
    if (path == SampleServiceSite::kLargePath)
        QVERIFY(answer.body.size() >= SampleServiceSite::kLargePageBytes);
    // Shows that the answer came from a request for this very path and not from a followed
    // redirect.
    QCOMPARE(m_site->server().lastRequest().path, path);
}

// Each row gives the exact headers expected for a path. An empty location or disposition means
// that the header must not carry a value, and a length of -1 leaves Content-Length to the general
// checks in files().
void SampleServiceSiteTest::files_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<qint64>("length"); // -1: any

    const QString chat = SampleServiceSite::hostFor(QStringLiteral("chatgpt"));
    // Spelled out instead of asked of the site, so the two redirect rows below check scheme, host
    // and port as well as the path.
    const QByteArray panel = QStringLiteral("https://panel.tarovel.example:%1").arg(m_site->port()).toUtf8();
    const qint64 cap = SampleServiceSite::kCapFileBytes;

    QTest::newRow("go-panel") << chat << QByteArray("GET") << QString(SampleServiceSite::kGoPanelPath) << 302
                              << panel + "/panel" << QByteArray() << qint64(-1);
    QTest::newRow("go-login") << chat << QByteArray("GET") << QString(SampleServiceSite::kGoLoginPath) << 302
                              << panel + "/login" << QByteArray() << qint64(-1);
    QTest::newRow("report") << chat << QByteArray("GET") << QString(SampleServiceSite::kReportFilePath) << 200
                            << QByteArray() << QByteArray(R"(attachment; filename="report.pdf")") << qint64(-1);
    // A name outside ASCII travels in the filename* form, as percent-encoded UTF-8, while the
    // ASCII names use the quoted form.
    QTest::newRow("Persian report") << chat << QByteArray("GET") << QString(SampleServiceSite::kPersianReportFilePath)
                                    << 200 << QByteArray()
                                    << QByteArray("attachment; filename*=UTF-8''%DA%AF%D8%B2%D8%A7%D8%B1%D8%B4.pdf")
                                    << qint64(-1);
    // The chain counts down 3, 2, 1 and then reaches the file. Each link is requested on its own,
    // and the targets are paths without a host.
    QTest::newRow("chain 3") << chat << QByteArray("GET") << QString(SampleServiceSite::kRedirectChainPath) << 302
                             << QByteArray("/files/chain/2") << QByteArray() << qint64(-1);
    QTest::newRow("chain 2") << chat << QByteArray("GET") << QStringLiteral("/files/chain/2") << 302
                             << QByteArray("/files/chain/1") << QByteArray() << qint64(-1);
    QTest::newRow("chain 1") << chat << QByteArray("GET") << QStringLiteral("/files/chain/1") << 302
                             << QByteArray("/files/chained.txt") << QByteArray() << qint64(-1);
    QTest::newRow("chain's end") << chat << QByteArray("GET") << QString(SampleServiceSite::kChainedFilePath) << 200
                                 << QByteArray() << QByteArray(R"(attachment; filename="chained.txt")") << qint64(-1);
    // One step above the start of the chain there is nothing, so the numbers are not taken without
    // a bound.
    QTest::newRow("chain 4 is no link") << chat << QByteArray("GET") << QStringLiteral("/files/chain/4") << 404
                                        << QByteArray() << QByteArray() << qint64(-1);
    // HEAD gives the length without moving a body of that size. This row and the next sit on
    // either side of the limit, at cap and cap + 1 bytes.
    QTest::newRow("at the cap") << chat << QByteArray("HEAD") << QString(SampleServiceSite::kCapFilePath) << 200
                                << QByteArray() << QByteArray(R"(attachment; filename="60mib.bin")") << cap;
    QTest::newRow("one over the cap") << chat << QByteArray("HEAD") << QString(SampleServiceSite::kOverCapFilePath)
                                      << 200 << QByteArray() << QByteArray(R"(attachment; filename="60mib-and-1.bin")")
                                      << cap + 1;
    // The four escaped bytes are one emoji, which takes two UTF-16 units in a QString. In those
    // units the name is 10 + 2 + 1 + 114 + 4 = 131 long.
    QTest::newRow("long name") << chat << QByteArray("GET") << QString(SampleServiceSite::kLongNameFilePath) << 200
                               << QByteArray()
                               << "attachment; filename*=UTF-8''long-name-%F0%9F%98%80-" + QByteArray(114, 'y') + ".txt"
                               << qint64(-1);
    // con is a reserved device name on Windows, even with an extension; the site sends it
    // unchanged.
    QTest::newRow("con.txt") << chat << QByteArray("GET") << QString(SampleServiceSite::kReservedNameFilePath) << 200
                             << QByteArray() << QByteArray(R"(attachment; filename="con.txt")") << qint64(-1);
    // No Content-Disposition here, so it is the download attribute of the link that makes a
    // browser save this file.
    QTest::newRow("notes") << chat << QByteArray("GET") << QString(SampleServiceSite::kNotesFilePath) << 200
                           << QByteArray() << QByteArray() << qint64(-1);
    QTest::newRow("notes on the bare domain") << QString(SampleServiceSite::kDomain) << QByteArray("GET")
                                              << QString(SampleServiceSite::kNotesFilePath) << 200 << QByteArray()
                                              << QByteArray() << qint64(-1);
}

void SampleServiceSiteTest::files()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, disposition);
    QFETCH(qint64, length);

    QNetworkRequest request = requestFor(*m_site, host, path);
    // Qt would otherwise follow the redirect and report the target's answer, hiding the 302 and
    // its Location.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const Answer answer = exchange(*m_manager, request, method);

    // A redirect that is not followed is no error for Qt, so 302 rows pass this as 200 rows do; a
    // 404 sets an error of its own.
    if (status != 404)
        QCOMPARE(answer.error, QNetworkReply::NoError);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.location, location);
    QCOMPARE(answer.disposition, disposition);
    if (length >= 0)
        QCOMPARE(answer.contentLength, QByteArray::number(length));
    // A HEAD answer must announce a length without sending a body. For a 200 to GET the announced
    // length must equal the bytes received, and the remaining answers are not measured.
    if (method == "HEAD")
        QVERIFY(answer.body.isEmpty());
    else if (status == 200)
        QCOMPARE(answer.contentLength, QByteArray::number(answer.body.size()));
    if (path == SampleServiceSite::kReportFilePath) {
        QCOMPARE(answer.contentType, QByteArray("application/pdf"));
        // Checking both ends of the file also catches a body that was cut short.
        QVERIFY(answer.body.startsWith("%PDF-") && answer.body.endsWith("%%EOF\n"));
    }
    if (path == SampleServiceSite::kLongNameFilePath) {
        // The point of the name: a cut to the last 120 units lands inside the emoji.
        const QString name = SampleServiceSite::longDownloadName();
        QVERIFY(name.size() > 120);
        // With 131 units the last 120 start at index 11. The emoji fills indexes 10 and 11, so the
        // cut begins with its second half, a low surrogate.
        QVERIFY(name.right(120).front().isLowSurrogate());
    }
    // Confirms that the method arrived as the row named it, above all that HEAD did not go out as
    // GET.
    QCOMPARE(m_site->server().lastRequest().method, method);
}

void SampleServiceSiteTest::cookieEcho_data()
{
    QTest::addColumn<QByteArray>("cookieHeader");
    QTest::addColumn<QStringList>("items");

    // Builds the markup of one list entry without escaping anything, so rows with special
    // characters pass the escaped text. The two-argument arg() fills both places in one pass,
    // which keeps a percent sign in the name from being taken for a placeholder.
    const auto item = [](const QString &name, const QString &value) {
        return QStringLiteral("<li><bdi><span class=\"name\">%1</span>=<span class=\"value\">%2</span></bdi></li>").arg(name, value);
    };
    QTest::newRow("session cookies") << QByteArray("mg_user=token-1; mg_ws_sub_1=sub-1")
                                     << QStringList{item("mg_user", "token-1"), item("mg_ws_sub_1", "sub-1")};
    // The name ends at the first equals sign, which makes it x<b>, and both name and value must
    // come back escaped.
    QTest::newRow("markup is escaped") << QByteArray(R"(x<b>=<script>alert("&")</script>)")
                                       << QStringList{item("x&lt;b&gt;",
                                                           "&lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt;")};
    // Splits into a=b=c, an empty piece and d= with leading spaces. The first equals sign
    // separates name from value, the empty piece gives no entry, the spaces are trimmed, and d is
    // listed with an empty value.
    QTest::newRow("an equals sign inside the value") << QByteArray("a=b=c;;  d=")
                                                     << QStringList{item("a", "b=c"), item("d", "")};
    QTest::newRow("Persian value") << QStringLiteral("name=سلام").toUtf8() << QStringList{item("name", "سلام")};
}

void SampleServiceSiteTest::cookieEcho()
{
    QFETCH(QByteArray, cookieHeader);
    QFETCH(QStringList, items);

    QNetworkRequest request = requestFor(*m_site, SampleServiceSite::hostFor(QStringLiteral("chatgpt")),
                                         SampleServiceSite::kCookiesPath);
    request.setRawHeader("Cookie", cookieHeader);
    const Answer answer = exchange(*m_manager, request);

    QCOMPARE(answer.status, 200);
    // The header must arrive byte for byte, so a wrong list is the page's doing and not the
    // client's.
    QCOMPARE(m_site->server().lastRequest().rawHeader("cookie"), cookieHeader);
    const QString body = QString::fromUtf8(answer.body);
    // The search for each entry starts behind the previous one, so the entries must appear in the
    // order of the header.
    qsizetype at = 0;
    for (const QString &expected : items) {
        const qsizetype found = body.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + u'\n' + body));
        at = found + expected.size();
    }
    // The search above would not notice extra entries; the count does.
    QCOMPARE(body.count(QStringLiteral("<li>")), items.size());
    QVERIFY(!body.contains(QStringLiteral("<script>")));
}

// Each row pairs a set of trusted roots with the name the certificate is checked against. The
// first three must connect; the others fail on either the name or the root.
void SampleServiceSiteTest::trust_data()
{
    QTest::addColumn<QString>("roots");
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("site CA, workspace host") << "site" << "chatgpt.tarovel.example" << true;
    QTest::newRow("site CA, panel host") << "site" << "panel.tarovel.example" << true;
    // In TLS name matching a wildcard does not cover the bare domain, so this name needs to be
    // covered by itself.
    QTest::newRow("site CA, bare domain") << "site" << "tarovel.example" << true;
    // A wildcard stands for a single label, so two labels in front of the domain are refused.
    QTest::newRow("site CA, two labels deep") << "site" << "a.b.tarovel.example" << false;
    QTest::newRow("site CA, another domain") << "site" << "chatgpt.tarovel.other" << false;
    // The connection does go to this address, but the certificate does not cover it, which is why
    // the requests set a verify name at all.
    QTest::newRow("site CA, the loopback address") << "site" << "127.0.0.1" << false;
    QTest::newRow("system roots") << "system" << "chatgpt.tarovel.example" << false;
    QTest::newRow("another CA") << "other" << "chatgpt.tarovel.example" << false;
}

void SampleServiceSiteTest::trust()
{
    QFETCH(QString, roots);
    QFETCH(QString, peerName);
    QFETCH(bool, accepted);

    QNetworkRequest request;
    if (roots == QLatin1String("system")) {
        request = requestFor(*m_site, peerName, SampleServiceSite::kHomePath);
        // Puts the default configuration back in place of the one requestFor() set, so the
        // machine's roots decide.
        request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    } else {
        // The other CA is created on the spot and has signed nothing the site presents.
        const QSslCertificate root =
            roots == QLatin1String("site") ? m_site->ca().cert : makeTestCa(QStringLiteral("Some Other CA")).cert;
        request = requestFor(*m_site, peerName, SampleServiceSite::kHomePath, {root});
    }
    // The Host stays inside the domain so that an accepted handshake gets the home page.
    request.setRawHeader("Host", QStringLiteral("chatgpt.tarovel.example:%1").arg(m_site->port()).toUtf8());
    // A fresh manager: no cached connection or TLS session of an earlier row.
    const auto manager = directManager();
    // The site is shared with the tests before, so only the growth of its log says something about
    // this row.
    const int requestsBefore = m_site->server().requests().size();
    const Answer answer = exchange(*manager, request);

    if (accepted) {
        QCOMPARE(answer.error, QNetworkReply::NoError);
        QCOMPARE(answer.status, 200);
        QCOMPARE(m_site->server().requests().size(), requestsBefore + 1);
    } else {
        QCOMPARE(answer.error, QNetworkReply::SslHandshakeFailedError);
        // The refusal happens during the handshake, before any HTTP is sent, so the log must not
        // grow.
        QCOMPARE(m_site->server().requests().size(), requestsBefore);
    }
}

void SampleServiceSiteTest::neverEndingPageHoldsUntilTheSiteGoes()
{
    // A site of its own, because the test destroys it midway and the shared one has to outlive the
    // other tests.
    auto site = std::make_unique<SampleServiceSite>();
    QVERIFY(site->listen());
    const auto manager = directManager();
    const QString host = SampleServiceSite::hostFor(QStringLiteral("chatgpt"));

    QNetworkRequest request = requestFor(*site, host, SampleServiceSite::kNeverEndingPath);
    request.setTransferTimeout(0); // the fixture must hold; no client-side limit here
    // The pointer turns null should the reply be deleted, for instance together with its manager.
    QPointer<QNetworkReply> reply = manager->get(request);
    QByteArray received;
    // exchange() cannot be used, since it waits for the end of the reply. Here the bytes are
    // collected as they come in while the test goes on.
    connect(reply, &QIODevice::readyRead, reply, [&received, reply] { received += reply->readAll(); });
    QTRY_VERIFY_WITH_TIMEOUT(received.contains(R"(<p id="first-part">)"), kWaitMs);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const qint64 promised = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // More bytes are announced than have arrived, so the client has to keep the reply open and
    // wait for the rest.
    QVERIFY(promised > received.size());

    // A whole exchange on a second connection: the site keeps serving while the first one waits.
    const Answer other = exchange(*manager, requestFor(*site, host, SampleServiceSite::kCookiesPath));
    QCOMPARE(other.status, 200);
    QVERIFY(!reply->isFinished());
    // The held connection is busy and cannot carry the second request, so another one is opened;
    // it stays open after its answer and both are counted.
    QCOMPARE(site->server().openConnectionCount(), 2);

    // Destroying the site closes the connection in the middle of the body, which is what finally
    // ends the reply.
    site.reset();
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
    // Closing before the announced length is reached is an error and not a normal end. The missing
    // end tag below confirms that the page was left unfinished.
    QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(!received.contains("</html>"));
    reply->deleteLater();
}

// Creates the application class that fits the Qt modules the test is built with; with Qt Gui among
// them a platform plugin must be able to load.
QTEST_MAIN(SampleServiceSiteTest)
#include "tst_sample_service_site.moc"
