/*
 * Answers requests to an HTTPS test site by host and path. The constructor hands answer() to the
 * server as its handler; from there a request passes a host check, then exact path comparisons,
 * then patterns, and falls through to a 404. Small builders in the unnamed namespace produce the
 * answers: HTML goes through page() and html(), downloads through file(), and 302s through
 * redirect(). The site keeps no state between requests, so an answer depends only on the request
 * and the port. Pages that hold absolute addresses read that port while they are built.
 */
#include "tests/support/sample_service_site.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <utility>

namespace testsupport {

namespace {

// The class takes any mix of 36 hex digits and dashes, so the dashes need not sit where a UUID has
// them. Only the length and the alphabet count.
const QRegularExpression kConversationPattern(QStringLiteral("^/c/[0-9a-fA-F-]{36}$"));
// Group 1 is the workspace id, letters and digits only. Group 2 is the optional conversation path
// with its leading "/c/", which answer() cuts off again.
const QRegularExpression kPinnedPattern(QStringLiteral("^/api/workspace/([A-Za-z0-9]+)/proxy(/c/[0-9a-fA-F-]{36})?$"));
// Only the digits 1 to 3 match, so the number read from the capture needs no error check and a
// chain cannot be longer than three redirects.
const QRegularExpression kChainPattern(QStringLiteral("^/files/chain/([1-3])$"));

// The host of a Host header, without its port.
QString hostOf(const RecordedRequest &request)
{
    // Host names ignore case, while the constants they are compared with are lower case, so the
    // header is lowered once here.
    QString host = QString::fromUtf8(request.rawHeader("host")).toLower();
    const qsizetype colon = host.lastIndexOf(u':');
    // A bare IPv6 literal such as "[::1]" ends in a bracket and its last colon belongs to the
    // address, so it stays whole. "[::1]:8443" ends in a digit and becomes "[::1]", and
    // "panel.tarovel.example:8443" becomes "panel.tarovel.example". A missing header gives an
    // empty string, which insideDomain() refuses.
    if (colon >= 0 && !host.endsWith(u']'))
        host.truncate(colon);
    return host;
}

bool insideDomain(const QString &host)
{
    // kCookieDomain starts with a dot, so the suffix test needs a label boundary:
    // "files.tarovel.example" passes, "mytarovel.example" does not. Deeper names such as
    // "a.b.tarovel.example" pass here too, although the wildcard in the leaf covers a single
    // label.
    return host == SampleServiceSite::kDomain || host.endsWith(SampleServiceSite::kCookieDomain);
}

QString escaped(const QString &text)
{
    // toHtmlEscaped() replaces <, >, & and the double quote but leaves the single quote alone, so
    // attributes that take escaped text must be written with double quotes.
    return text.toHtmlEscaped();
}

// The title is escaped here, but body goes in as markup, so callers must escape any request text
// before they put it into body.
QByteArray page(const QString &title, const QString &body)
{
    // Both strings go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a percent sequence inside body, such as one from a data address, could be
    // taken for a marker and overwritten.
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

// attributes is markup of this file's own, never anything a request carried.
QString link(const QString &href, const QString &id, const QString &text, const QString &attributes = {})
{
    // The %4 marker touches the closing quote of href, so non-empty attributes must start with a
    // space. id and attributes are inserted unescaped.
    return QStringLiteral("<li><a id=\"%1\" href=\"%2\"%4>%3</a></li>")
        .arg(id, escaped(href), escaped(text), attributes);
}

QString downloadAttribute(const QString &name)
{
    return QStringLiteral(" download=\"%1\"").arg(escaped(name));
}

ScriptedAnswer redirect(const QString &location)
{
    // The body repeats the target as a link for a client that does not follow redirects. It is
    // escaped there for HTML, while the Location header below carries the address unchanged.
    ScriptedAnswer answer = html(302, QStringLiteral("تغییر مسیر"),
                                 QStringLiteral("<p><a href=\"%1\">ادامه</a></p>").arg(escaped(location)));
    answer.headers.append({"Location", location.toUtf8()});
    return answer;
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
        link(SampleServiceSite::kLinksPath, QStringLiteral("links"), QStringLiteral("پیوندهای هر قاعدهٔ ناوبری")),
        link(SampleServiceSite::kGoPanelPath, QStringLiteral("go-panel"), QStringLiteral("تغییر مسیر به پنل")),
        link(SampleServiceSite::kGoLoginPath, QStringLiteral("go-login"), QStringLiteral("تغییر مسیر به ورود")),
        link(SampleServiceSite::kMicrophonePath, QStringLiteral("microphone"), QStringLiteral("میکروفون")),
        link(SampleServiceSite::kDownloadsPath, QStringLiteral("downloads"), QStringLiteral("دانلودها")),
    };
    return html(200, QStringLiteral("سرویس نمونه"), QStringLiteral("<ul>\n%1\n</ul>").arg(links.join(u'\n')));
}

// Names and values as the client sent them, one list item per cookie.
ScriptedAnswer cookiesPage(const RecordedRequest &request)
{
    QStringList items;
    const QString header = QString::fromUtf8(request.rawHeader("cookie"));
    // For "a=1; b=x=y;" this loop makes two items. The empty piece after the last semicolon is
    // skipped by the split, and a piece of spaces alone by the check after trimming. Repeated
    // names are not merged, so a cookie sent twice shows up twice.
    for (const QString &part : header.split(u';', Qt::SkipEmptyParts)) {
        const QString pair = part.trimmed();
        if (pair.isEmpty())
            continue;
        // Only the first equals sign separates, so "b=x=y" gives the name "b" and the value "x=y".
        // A piece without one becomes a name with an empty value.
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = equals < 0 ? pair : pair.left(equals);
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        // bdi keeps a Latin pair in its own order inside the right-to-left page.
        items.append(QStringLiteral("<li><bdi><span class=\"name\">%1</span>=<span class=\"value\">%2</span></bdi></li>")
                         .arg(escaped(name), escaped(value)));
    }
    // The two cases use different ids, "none" and "cookies", so a test can tell an empty Cookie
    // header from a filled one without reading the Persian text.
    const QString body = items.isEmpty()
        ? QStringLiteral("<p id=\"none\">هیچ کوکی\u200cای نرسید.</p>")
        : QStringLiteral("<ul id=\"cookies\">\n%1\n</ul>").arg(items.join(u'\n'));
    return html(200, QStringLiteral("کوکی\u200cهای دریافتی"), body);
}

ScriptedAnswer neverEndingPage()
{
    // The 4096 dots far outweigh the markup around them, so the midpoint of the body falls among
    // the dots. The first-part paragraph is therefore within the half that is sent, and a client
    // can render it while the load is still pending.
    ScriptedAnswer answer = html(200, QStringLiteral("در حال بارگذاری"),
                                 QStringLiteral("<p id=\"first-part\">این صفحه هرگز کامل نمی\u200cشود.</p>\n<p>")
                                     + QString(4096, u'.') + QStringLiteral("</p>"));
    // The Content-Length promises the whole body; only the first half comes.
    answer.stallAfterBodyBytes = int(answer.body.size() / 2);
    return answer;
}

ScriptedAnswer otherHostPage(quint16 port)
{
    // The sibling is served by this same site and so needs its port. The outside address below has
    // none and means the default HTTPS port.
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
    // The size is measured in UTF-8 bytes because that is what goes over the wire; Persian letters
    // take two bytes each, so the character count would be too low.
    const qsizetype paragraphBytes = paragraph.toUtf8().size();
    // The division rounds down and the added one makes up for it, so the paragraphs alone exceed
    // the minimum. If a paragraph took 200 bytes, 1048576 / 200 gives 5242, plus one is 5243, and
    // 5243 * 200 is 1048600.
    const qsizetype count = SampleServiceSite::kLargePageBytes / paragraphBytes + 1;
    return html(200, QStringLiteral("صفحهٔ بزرگ"), paragraph.repeated(count));
}

ScriptedAnswer linksPage(const SampleServiceSite &site)
{
    // Builds absolute addresses with the port of the running site, so a link differs from the
    // current page only in the host or path under test and not in an unexpected port.
    const auto at = [&site](const QString &host, const QString &path) { return site.url(host, path).toString(); };
    const QString sibling = SampleServiceSite::hostFor(QStringLiteral("files"));
    const QString domain(SampleServiceSite::kDomain);
    const QString panel(SampleServiceSite::kPanelHost);
    // Written out by hand because url() always uses https. Host, port and path are those of a
    // pinned address, so the scheme is the only thing that sets this link apart.
    const QString http = QStringLiteral("http://%1:%2%3")
                             .arg(panel)
                             .arg(site.port())
                             .arg(SampleServiceSite::pinnedPath(QStringLiteral("x")));
    const QString blank = QStringLiteral(" target=\"_blank\"");
    // Ids must stay unique on the page, so the links that open a new window have a "blank-" id
    // even where they share an address with an earlier link. The panel host's /panel,
    // /panel/backup, /login and /settings have no page here: following them ends in the 404 of
    // answer().
    const QStringList links{
        link(at(sibling, QStringLiteral("/")), QStringLiteral("sibling"), QStringLiteral("میزبان دیگرِ همین سرویس")),
        link(at(domain, QStringLiteral("/")), QStringLiteral("domain"), QStringLiteral("خود دامنه")),
        link(at(SampleServiceSite::hostFor(QStringLiteral("www")), QStringLiteral("/")), QStringLiteral("www"),
             QStringLiteral("دامنه با www")),
        link(at(panel, QStringLiteral("/panel")), QStringLiteral("panel"), QStringLiteral("پنل")),
        link(at(panel, QStringLiteral("/panel/backup")), QStringLiteral("panel-backup"),
             QStringLiteral("پشتیبان گفتگوها در پنل")),
        link(at(panel, QStringLiteral("/login")), QStringLiteral("login"), QStringLiteral("ورود به پنل")),
        link(at(panel, QStringLiteral("/settings")), QStringLiteral("settings"), QStringLiteral("تنظیمات پنل")),
        link(http, QStringLiteral("http"), QStringLiteral("نشانی سنجاق\u200cشده با http")),
        link(QStringLiteral("mailto:support@tarovel.example"), QStringLiteral("mailto"),
             QStringLiteral("نامه به پشتیبانی")),
        link(at(sibling, QStringLiteral("/")), QStringLiteral("blank-sibling"),
             QStringLiteral("میزبان دیگر در پنجرهٔ تازه"), blank),
        link(at(domain, QStringLiteral("/")), QStringLiteral("blank-domain"),
             QStringLiteral("خود دامنه در پنجرهٔ تازه"), blank),
    };
    return html(200, QStringLiteral("پیوندهای هر قاعدهٔ ناوبری"),
                QStringLiteral("<ul>\n%1\n</ul>").arg(links.join(u'\n')));
}

// The page writes each outcome with textContent, so an error's text stays text.
ScriptedAnswer microphonePage()
{
    // navigator.mediaDevices is missing when the page is not a secure context, so the script
    // reports that instead of throwing. Once access is granted it notes the track kinds and stops
    // the tracks at once, which releases the devices before the next click.
    return html(200, QStringLiteral("میکروفون"), QStringLiteral(R"(<p>
<button id="audio" type="button">درخواست میکروفون</button>
<button id="audio-video" type="button">درخواست میکروفون و دوربین</button>
</p>
<p id="outcome" role="status"></p>
<script>
function ask(constraints) {
  const outcome = document.getElementById('outcome');
  if (!navigator.mediaDevices) {
    outcome.textContent = 'این صفحه به دستگاه‌های رسانه دسترسی ندارد.';
    return;
  }
  outcome.textContent = 'در انتظار پاسخ…';
  navigator.mediaDevices.getUserMedia(constraints).then(stream => {
    const kinds = stream.getTracks().map(track => track.kind).join('، ');
    stream.getTracks().forEach(track => track.stop());
    outcome.textContent = 'اجازه داده شد: ' + kinds;
  }, error => {
    outcome.textContent = 'رد شد: ' + error.name + (error.message ? ' - ' + error.message : '');
  });
}
document.getElementById('audio').addEventListener('click', () => ask({audio: true}));
document.getElementById('audio-video').addEventListener('click', () => ask({audio: true, video: true}));
</script>)"));
}

// The two blobs are made by the page itself; their links get an address once made.
ScriptedAnswer downloadsPage(const SampleServiceSite &site)
{
    // The percent-encoding turns the Persian text and its newline into plain ASCII, which is why
    // fromLatin1() loses nothing.
    const QString data = QStringLiteral("data:text/plain;charset=utf-8,")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("یادداشتی از یک نشانی data\n")));
    // The other file links are relative and stay on the host that served the page. This one is
    // absolute, so it reaches the bare domain from any workspace host.
    const QString cookieDomain = site.url(QString(SampleServiceSite::kDomain), SampleServiceSite::kNotesFilePath)
                                     .toString();
    const QStringList links{
        link(QStringLiteral("#"), QStringLiteral("blob-png"), QStringLiteral("تصویر PNG کوچک (blob)"),
             downloadAttribute(QStringLiteral("square.png"))),
        link(QStringLiteral("#"), QStringLiteral("blob-large"), QStringLiteral("blob بزرگ\u200cتر از ۲۰ مگابایت"),
             downloadAttribute(QStringLiteral("large-blob.bin"))),
        link(data, QStringLiteral("data-text"), QStringLiteral("فایل متنی از نشانی data"),
             downloadAttribute(QStringLiteral("data-note.txt"))),
        link(SampleServiceSite::kReportFilePath, QStringLiteral("report"),
             QStringLiteral("گزارش PDF با نام در Content-Disposition")),
        link(SampleServiceSite::kPersianReportFilePath, QStringLiteral("persian-report"),
             QStringLiteral("گزارش با نام فارسی (filename*)")),
        link(SampleServiceSite::kRedirectChainPath, QStringLiteral("redirect-chain"),
             QStringLiteral("فایل پس از سه تغییر مسیر")),
        link(SampleServiceSite::kCapFilePath, QStringLiteral("cap-file"),
             QStringLiteral("فایل دقیقاً ۶۰ مگابایتی (۶۲٬۹۱۴٬۵۶۰ بایت)")),
        link(SampleServiceSite::kOverCapFilePath, QStringLiteral("over-cap-file"),
             QStringLiteral("فایل یک بایت بیش از ۶۰ مگابایت (۶۲٬۹۱۴٬۵۶۱ بایت)")),
        link(SampleServiceSite::kLongNameFilePath, QStringLiteral("long-name"),
             QStringLiteral("فایلی با نام بلندتر از ۱۲۰ نویسه")),
        link(SampleServiceSite::kReservedNameFilePath, QStringLiteral("reserved-name"),
             QStringLiteral("فایلی به نام con.txt")),
        link(SampleServiceSite::kNotesFilePath, QStringLiteral("notes"), QStringLiteral("یادداشت ساده (دو بار بزنید)"),
             downloadAttribute(QStringLiteral("notes.txt"))),
        link(cookieDomain, QStringLiteral("cookie-domain"), QStringLiteral("یادداشت از خود دامنهٔ کوکی"),
             downloadAttribute(QStringLiteral("notes.txt"))),
    };
    // The script must follow the list, since it looks the links up by id as it runs. toBlob()
    // delivers its result later, so blob-png keeps "#" until the callback has run, while
    // blob-large has its address as soon as the script ends. The large blob is 20 * 1024 * 1024 +
    // 1 = 20971521 bytes, one over 20 MiB.
    const QString script = QStringLiteral(R"(<script>
const canvas = document.createElement('canvas');
canvas.width = canvas.height = 16;
const context = canvas.getContext('2d');
context.fillStyle = '#1f8a70';
context.fillRect(0, 0, 16, 16);
canvas.toBlob(png => { document.getElementById('blob-png').href = URL.createObjectURL(png); }, 'image/png');
const large = new Blob([new Uint8Array(20 * 1024 * 1024 + 1)], {type: 'application/octet-stream'});
document.getElementById('blob-large').href = URL.createObjectURL(large);
</script>)");
    // The links hold percent-encoded text from the data address, so list and script must go in
    // through one arg() call, as in page().
    return html(200, QStringLiteral("دانلودها"), QStringLiteral("<ul>\n%1\n</ul>\n%2").arg(links.join(u'\n'), script));
}

// One blank page, with a cross-reference table that points where it should.
QByteArray smallPdf()
{
    // An object's number is its position plus one, and the references inside the texts rely on
    // that: the catalog names object 2 and the page tree object 3. Reordering the list breaks
    // them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // The table starts with the free entry for object 0, hence the count of objects plus one here
    // and in /Size below. Entries must be exactly 20 bytes, and the space before each newline is
    // part of that.
    QByteArray table = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is appended. The header is 9 bytes, so
        // object 1 is listed at 0000000009; it takes 49 bytes with its wrapping, so object 2 is
        // listed at 0000000058.
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is appended, so startxref points at the word "xref" itself.
    const QByteArray tableAt = QByteArray::number(pdf.size());
    pdf += table + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + tableAt + "\n%%EOF\n";
    return pdf;
}

QByteArray attachment(const QString &name)
{
    // The name is placed between the quotes as it is, so it must hold no double quote or
    // backslash.
    return "attachment; filename=\"" + name.toUtf8() + '"';
}

QByteArray extendedAttachment(const QString &name)
{
    // Percent-encoding leaves only unreserved ASCII, so the value needs no quotes. The Persian
    // report name, for example, starts as %DA%AF%D8%B2.
    return "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// An empty disposition adds no header at all, which leaves the name of the download to the link or
// the client.
ScriptedAnswer file(const QByteArray &type, const QByteArray &body, const QByteArray &disposition = {})
{
    ScriptedAnswer answer = ScriptedAnswer::text(200, body, type);
    if (!disposition.isEmpty())
        answer.headers.append({"Content-Disposition", disposition});
    return answer;
}

// Returns nothing for a path that is no file, so that answer() can go on to its patterns.
std::optional<ScriptedAnswer> fileAnswer(const QString &path)
{
    const QByteArray text = "text/plain; charset=utf-8";
    if (path == SampleServiceSite::kReportFilePath)
        return file("application/pdf", smallPdf(), attachment(QStringLiteral("report.pdf")));
    if (path == SampleServiceSite::kPersianReportFilePath)
        return file("application/pdf", smallPdf(), extendedAttachment(SampleServiceSite::persianReportName()));
    const QRegularExpressionMatch chain = kChainPattern.match(path);
    if (chain.hasMatch()) {
        // The number counts the redirects still to come, this one included. /files/chain/3 leads
        // to 2, then 2 to 1, and for 1 nothing is left, so the third redirect goes to the file
        // itself.
        const int left = chain.captured(1).toInt() - 1;
        return redirect(left > 0 ? QStringLiteral("/files/chain/%1").arg(left)
                                 : QString(SampleServiceSite::kChainedFilePath));
    }
    if (path == SampleServiceSite::kChainedFilePath)
        return file(text, QStringLiteral("پایان زنجیرهٔ تغییر مسیر\n").toUtf8(), attachment(QStringLiteral("chained.txt")));
    if (path == SampleServiceSite::kCapFilePath || path == SampleServiceSite::kOverCapFilePath) {
        const bool over = path == SampleServiceSite::kOverCapFilePath;
        // Both files are zero bytes: 60 * 1024 * 1024 = 62914560 of them, or 62914561 for the path
        // over the cap. The download name is the last path segment, so renaming the path constant
        // renames the file too.
        return file("application/octet-stream", QByteArray(SampleServiceSite::kCapFileBytes + (over ? 1 : 0), '\0'),
                    attachment(path.mid(path.lastIndexOf(u'/') + 1)));
    }
    if (path == SampleServiceSite::kLongNameFilePath)
        return file(text, QStringLiteral("نامی بلند\n").toUtf8(), extendedAttachment(SampleServiceSite::longDownloadName()));
    if (path == SampleServiceSite::kReservedNameFilePath)
        return file(text, QStringLiteral("نامی که سیستم\u200cعامل نگه داشته است\n").toUtf8(),
                    attachment(QStringLiteral("con.txt")));
    if (path == SampleServiceSite::kNotesFilePath)
        return file(text, QStringLiteral("یادداشتی ساده\n").toUtf8());
    return std::nullopt;
}

// The beacon leaves while the page goes, after the page's own connections.
ScriptedAnswer leaveBeaconPage()
{
    ScriptedAnswer answer =
        html(200, QStringLiteral("خداحافظی"), QStringLiteral("<p>این صفحه هنگام رفتن خبر می\u200cدهد.</p>"));
    // page() writes the closing body tag once, so the replacement inserts the script exactly once.
    // location.host includes the port, which keeps the beacon on this site: a page on
    // files.tarovel.example:8443 sends to left-files.tarovel.example:8443. That name is still one
    // label under the domain, so both the wildcard and insideDomain() accept it.
    answer.body.replace("</body>",
                        "<script>addEventListener('pagehide', () => navigator.sendBeacon('https://left-' + "
                        "location.host + '/beacon', 'left'));</script>\n</body>");
    return answer;
}

} // namespace

// Delegates so that the leaf and the handler are set up in one place. The temporary CA lives until
// the other constructor has finished and copied it into m_ca.
SampleServiceSite::SampleServiceSite(QObject *parent)
    : SampleServiceSite(makeTestCa(), parent)
{
}

// A wildcard does not match the bare domain, so the leaf needs both names.
SampleServiceSite::SampleServiceSite(const TestCa &ca, QObject *parent)
    : QObject(parent)
    , m_ca(ca)
    , m_leaf(makeLeaf(ca, QString(kDomain),
                      {QStringLiteral("DNS:") + kDomain, QStringLiteral("DNS:*") + kCookieDomain}))
{
    // Set before listen() can be called, so the first request already finds it. The handler holds
    // a plain pointer to the site; m_server is declared last and therefore destroyed first, before
    // the members the site still owns.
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
    // The slug should be a single label, because the wildcard in the leaf does not reach across a
    // dot.
    return slug + u'.' + kDomain;
}

QUrl SampleServiceSite::url(const QString &host, const QString &path) const
{
    // The port is read at the time of the call, so build addresses after listen(). The path goes
    // in last, so percent sequences in it are not taken for markers by a later arg().
    return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(port()).arg(path));
}

QUrl SampleServiceSite::loopbackUrl(const QString &path) const
{
    return url(QStringLiteral("127.0.0.1"), path);
}

QString SampleServiceSite::conversationPath(const QString &conversationId)
{
    // The id is not checked here. The result is answered with the conversation page only if the id
    // is 36 hex digits or dashes.
    return QStringLiteral("/c/") + conversationId;
}

QString SampleServiceSite::beaconHostFor(const QString &host)
{
    // Expects a workspace host, and must match the prefix written into the script of
    // leaveBeaconPage().
    return QStringLiteral("left-") + host;
}

QString SampleServiceSite::pinnedPath(const QString &workspaceId)
{
    // The id is inserted unchecked; the site answers only ids made of ASCII letters and digits.
    return QStringLiteral("/api/workspace/%1/proxy").arg(workspaceId);
}

QString SampleServiceSite::persianReportName()
{
    return QStringLiteral("گزارش.pdf");
}

QString SampleServiceSite::longDownloadName()
{
    // The units add up as 10 + 2 + 1 + 114 + 4 = 131. The emoji takes indexes 10 and 11, and the
    // last 120 units begin at index 11, right between its two surrogates. Changing the length of
    // any piece moves that cut.
    return QStringLiteral("long-name-") + QStringLiteral("\U0001F600") + u'-' + QString(114, u'y')
        + QStringLiteral(".txt");
}

TestPanelServer &SampleServiceSite::server()
{
    return m_server;
}

// Routes by host and path alone and does not look at the method, so the POST of a beacon takes the
// same way as a GET. Fixed paths must match exactly: "/cookies/" is not found.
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
    if (path == kLinksPath)
        return linksPage(*this);
    // Neither /panel nor /login has a page here, so a client that follows these redirects back to
    // this site ends at the 404.
    if (path == kGoPanelPath)
        return redirect(url(QString(kPanelHost), QStringLiteral("/panel")).toString());
    if (path == kGoLoginPath)
        return redirect(url(QString(kPanelHost), QStringLiteral("/login")).toString());
    if (path == kMicrophonePath)
        return microphonePage();
    if (path == kDownloadsPath)
        return downloadsPage(*this);
    // Dereferencing the moved optional lets the answer, which may hold a 60 MiB body, be moved out
    // instead of copied.
    if (std::optional<ScriptedAnswer> fileFound = fileAnswer(path))
        return *std::move(fileFound);
    if (kConversationPattern.match(path).hasMatch()) {
        // mid(3) drops the leading "/c/" and leaves the 36 characters of the id.
        return html(200, QStringLiteral("گفتگو"),
                    QStringLiteral("<p id=\"conversation\">%1</p>").arg(escaped(path.mid(3))));
    }
    const QRegularExpressionMatch pinned = kPinnedPattern.match(path);
    // A pinned path on another host of the domain falls through to the 404, so pinned addresses
    // work on the panel host alone.
    if (pinned.hasMatch() && host == kPanelHost) {
        QString body = QStringLiteral("<p id=\"workspace\">%1</p>").arg(escaped(pinned.captured(1)));
        // Group 2 takes part only when a conversation follows the proxy path; without it the page
        // has no conversation element, which tells the two forms apart.
        if (pinned.hasCaptured(2))
            body += QStringLiteral("\n<p id=\"conversation\">%1</p>").arg(escaped(pinned.captured(2).mid(3)));
        return html(200, QStringLiteral("نشانی سنجاق\u200cشده"), body);
    }
    return notFound();
}

} // namespace testsupport
