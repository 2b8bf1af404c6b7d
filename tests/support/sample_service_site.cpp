#include "tests/support/sample_service_site.h"

#include <QRegularExpression>
#include <QStringList>

namespace testsupport {

namespace {

const QRegularExpression kConversationPattern(QStringLiteral("^/c/[0-9a-fA-F-]{36}$"));
const QRegularExpression kPinnedPattern(QStringLiteral("^/api/workspace/([A-Za-z0-9]+)/proxy(/c/[0-9a-fA-F-]{36})?$"));

// The host of a Host header, without its port.
QString hostOf(const RecordedRequest &request)
{
    QString host = QString::fromUtf8(request.rawHeader("host")).toLower();
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0 && !host.endsWith(u']'))
        host.truncate(colon);
    return host;
}

bool insideDomain(const QString &host)
{
    return host == SampleServiceSite::kDomain || host.endsWith(SampleServiceSite::kCookieDomain);
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
                          "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n%2\n</body></html>\n")
        .arg(escaped(title), body)
        .toUtf8();
}

ScriptedAnswer html(int status, const QString &title, const QString &body)
{
    return ScriptedAnswer::text(status, page(title, body), "text/html; charset=utf-8");
}

ScriptedAnswer notFound()
{
    return html(404, QStringLiteral("پیدا نشد"), QStringLiteral("<p>این صفحه پیدا نشد.</p>"));
}

QString link(const QString &href, const QString &id, const QString &text)
{
    return QStringLiteral("<li><a id=\"%1\" href=\"%2\">%3</a></li>").arg(id, escaped(href), escaped(text));
}

ScriptedAnswer homePage()
{
    const QStringList links{
        link(SampleServiceSite::kCookiesPath, QStringLiteral("cookies"), QStringLiteral("کوکی\u200cهای دریافتی")),
        link(SampleServiceSite::kNeverEndingPath, QStringLiteral("never-ending"),
             QStringLiteral("صفحه\u200cای که هرگز کامل نمی\u200cشود")),
        link(SampleServiceSite::kUnauthorizedPath, QStringLiteral("unauthorized"), QStringLiteral("نیاز به ورود")),
        link(SampleServiceSite::kServerErrorPath, QStringLiteral("server-error"), QStringLiteral("خطای سرور")),
        link(SampleServiceSite::kOtherHostPath, QStringLiteral("other-host"), QStringLiteral("پیوند به میزبان دیگر")),
        link(SampleServiceSite::kLargePath, QStringLiteral("large"), QStringLiteral("صفحهٔ بزرگ")),
    };
    return html(200, QStringLiteral("سرویس نمونه"), QStringLiteral("<ul>\n%1\n</ul>").arg(links.join(u'\n')));
}

// Names and values as the client sent them, one list item per cookie.
ScriptedAnswer cookiesPage(const RecordedRequest &request)
{
    QStringList items;
    const QString header = QString::fromUtf8(request.rawHeader("cookie"));
    for (const QString &part : header.split(u';', Qt::SkipEmptyParts)) {
        const QString pair = part.trimmed();
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = equals < 0 ? pair : pair.left(equals);
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        // bdi keeps a Latin pair in its own order inside the right-to-left page.
        items.append(QStringLiteral("<li><bdi><span class=\"name\">%1</span>=<span class=\"value\">%2</span></bdi></li>")
                         .arg(escaped(name), escaped(value)));
    }
    const QString body = items.isEmpty()
        ? QStringLiteral("<p id=\"none\">هیچ کوکی\u200cای نرسید.</p>")
        : QStringLiteral("<ul id=\"cookies\">\n%1\n</ul>").arg(items.join(u'\n'));
    return html(200, QStringLiteral("کوکی\u200cهای دریافتی"), body);
}

ScriptedAnswer neverEndingPage()
{
    ScriptedAnswer answer = html(200, QStringLiteral("در حال بارگذاری"),
                                 QStringLiteral("<p id=\"first-part\">این صفحه هرگز کامل نمی\u200cشود.</p>\n<p>")
                                     + QString(4096, u'.') + QStringLiteral("</p>"));
    // The Content-Length promises the whole body; only the first half comes.
    answer.stallAfterBodyBytes = int(answer.body.size() / 2);
    return answer;
}

ScriptedAnswer otherHostPage(quint16 port)
{
    const QString sibling = QStringLiteral("https://%1:%2/").arg(SampleServiceSite::hostFor(QStringLiteral("files")))
                                .arg(port);
    const QString outside = QStringLiteral("https://%1/").arg(SampleServiceSite::kOutsideHost);
    const QString links = link(sibling, QStringLiteral("sibling"), QStringLiteral("میزبان دیگرِ همین سرویس"))
        + u'\n' + link(outside, QStringLiteral("outside"), QStringLiteral("سایتی بیرون از سرویس"));
    return html(200, QStringLiteral("پیوند به میزبان دیگر"), QStringLiteral("<ul>\n%1\n</ul>").arg(links));
}

ScriptedAnswer largePage()
{
    const QString paragraph = QStringLiteral("<p>این بندی از یک صفحهٔ بزرگ است که برای آزمودن بارگذاری طولانی تکرار "
                                             "می\u200cشود.</p>\n");
    const qsizetype paragraphBytes = paragraph.toUtf8().size();
    const qsizetype count = SampleServiceSite::kLargePageBytes / paragraphBytes + 1;
    return html(200, QStringLiteral("صفحهٔ بزرگ"), paragraph.repeated(count));
}

// The beacon leaves while the page goes, after the page's own connections.
ScriptedAnswer leaveBeaconPage()
{
    ScriptedAnswer answer =
        html(200, QStringLiteral("خداحافظی"), QStringLiteral("<p>این صفحه هنگام رفتن خبر می\u200cدهد.</p>"));
    answer.body.replace("</body>",
                        "<script>addEventListener('pagehide', () => navigator.sendBeacon('https://left-' + "
                        "location.host + '/beacon', 'left'));</script>\n</body>");
    return answer;
}

} // namespace

SampleServiceSite::SampleServiceSite(QObject *parent)
    : SampleServiceSite(makeTestCa(), parent)
{
}

SampleServiceSite::SampleServiceSite(const TestCa &ca, QObject *parent)
    : QObject(parent)
    , m_ca(ca)
    , m_leaf(makeLeaf(ca, QString(kDomain),
                      {QStringLiteral("DNS:") + kDomain, QStringLiteral("DNS:*") + kCookieDomain}))
{
    m_server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

SampleServiceSite::~SampleServiceSite() = default;

bool SampleServiceSite::listen(quint16 port)
{
    // The root rides along so that a web view's certificate error shows the whole
    // chain; a client still trusts it only when it holds the root itself.
    return m_server.listenTls(m_leaf.cert, {m_ca.cert}, m_leaf.key, port);
}

quint16 SampleServiceSite::port() const
{
    return m_server.port();
}

const TestCa &SampleServiceSite::ca() const
{
    return m_ca;
}

const TestLeaf &SampleServiceSite::leaf() const
{
    return m_leaf;
}

QString SampleServiceSite::hostFor(const QString &slug)
{
    return slug + u'.' + kDomain;
}

QUrl SampleServiceSite::url(const QString &host, const QString &path) const
{
    return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(port()).arg(path));
}

QUrl SampleServiceSite::loopbackUrl(const QString &path) const
{
    return url(QStringLiteral("127.0.0.1"), path);
}

QString SampleServiceSite::conversationPath(const QString &conversationId)
{
    return QStringLiteral("/c/") + conversationId;
}

QString SampleServiceSite::beaconHostFor(const QString &host)
{
    return QStringLiteral("left-") + host;
}

QString SampleServiceSite::pinnedPath(const QString &workspaceId)
{
    return QStringLiteral("/api/workspace/%1/proxy").arg(workspaceId);
}

TestPanelServer &SampleServiceSite::server()
{
    return m_server;
}

ScriptedAnswer SampleServiceSite::answer(const RecordedRequest &request) const
{
    const QString host = hostOf(request);
    if (!insideDomain(host))
        return notFound();
    const QString &path = request.path;
    if (path == kHomePath)
        return homePage();
    if (path == kCookiesPath)
        return cookiesPage(request);
    if (path == kNeverEndingPath)
        return neverEndingPage();
    if (path == kUnauthorizedPath)
        return html(401, QStringLiteral("نیاز به ورود"), QStringLiteral("<p>برای دیدن این صفحه باید وارد شوید.</p>"));
    if (path == kServerErrorPath)
        return html(500, QStringLiteral("خطای سرور"), QStringLiteral("<p>خطای داخلی سرور.</p>"));
    if (path == kOtherHostPath)
        return otherHostPage(port());
    if (path == kLargePath)
        return largePage();
    if (path == kLeaveBeaconPath)
        return leaveBeaconPage();
    if (path == kBeaconPath)
        return ScriptedAnswer::text(204, {}, {});
    if (kConversationPattern.match(path).hasMatch()) {
        return html(200, QStringLiteral("گفتگو"),
                    QStringLiteral("<p id=\"conversation\">%1</p>").arg(escaped(path.mid(3))));
    }
    const QRegularExpressionMatch pinned = kPinnedPattern.match(path);
    if (pinned.hasMatch() && host == kPanelHost) {
        QString body = QStringLiteral("<p id=\"workspace\">%1</p>").arg(escaped(pinned.captured(1)));
        if (pinned.hasCaptured(2))
            body += QStringLiteral("\n<p id=\"conversation\">%1</p>").arg(escaped(pinned.captured(2).mid(3)));
        return html(200, QStringLiteral("نشانی سنجاق\u200cشده"), body);
    }
    return notFound();
}

} // namespace testsupport
