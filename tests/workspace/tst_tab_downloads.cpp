/*
 * Drives TabDownloads with real web pages and with direct calls, and judges it by the saved files,
 * the toast and the addresses handed to the launcher. In the page tests a script clicks a link,
 * the profile reports the download, and servicePage() passes it on to onDownloadStart. The sample
 * site, the client and the launcher hook live for the whole run, while init() gives each test and
 * data row an empty folder, an empty launch list and no toast. Tests wait for the finished signal
 * before they look at the folder.
 */
#include "client/core/open_external_url.h"
#include "client/core/settings_store.h"
#include "client/core/timers.h"
#include "client/ui/toast.h"
#include "client/workspace/tab_downloads.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_site_route.h"
#include "tests/support/virtual_timers.h"
#include "tests/support/web_test_main.h"
#include "tests/support/web_test_page.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::SampleServiceSite;
using testsupport::ScriptedAnswer;

namespace {

// An upper bound for steps that need the real web engine or network; the QTRY macros return as
// soon as their condition holds.
constexpr int kWaitMs = 60000;

QString toastText()
{
    // The notifier holds nothing while no toast is up, and that reads as an empty text here.
    const std::optional<ToastRecord> &record = toastNotifier()->value();
    return record ? record->message : QString();
}

} // namespace

class TestTabDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void inAppDownloads_data();
    void inAppDownloads();
    void addressesThatAreNotTheApps_data();
    void addressesThatAreNotTheApps();
    void oneDownloadAtATime();
    void aBlobPastTheCapIsRefused();
    void theLimitIsTheLastWord();

private:
    // A page of the service on the sample site, its downloads handed to downloads.
    std::unique_ptr<QWebEnginePage> servicePage(TabDownloads &downloads);
    std::unique_ptr<TabDownloads> makeDownloads(Timers &timers, TabDownloadLimits limits = {});
    Workspace workspace() const;
    void click(QWebEnginePage &page, const QString &href, const QString &download = QStringLiteral("x"));

    std::unique_ptr<testsupport::SampleSiteRoute> m_route;
    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Filled by the launcher hook from initTestCase() instead of a browser being opened, and
    // emptied before each test.
    QList<QUrl> m_launched;
};

void TestTabDownloads::initTestCase()
{
    // The proxy serves the page and, as the local core, the app's own fetch.
    m_route = std::make_unique<testsupport::SampleSiteRoute>();
    QVERIFY(m_route->start());
    m_client = std::make_unique<ClientFixture>(m_route->site.loopbackUrl().toString(), QList{m_route->site.ca().cert},
                                               ClientFixture::kTimeouts);
    // The downloads are built with this client's settings, so the token has to be stored before
    // any of them starts.
    m_client->memory->values.insert(SettingsKeys::accessToken, QStringLiteral("token-1"));

    ScriptedAnswer pdf = ScriptedAnswer::text(200, "%PDF-1.4", "application/pdf");
    // The name is percent-encoded UTF-8 in the extended filename* form; inAppDownloads() expects
    // the file to be saved as گزارش.pdf.
    pdf.headers.append({QByteArray("Content-Disposition"),
                        QByteArray("attachment; filename*=UTF-8''%DA%AF%D8%B2%D8%A7%D8%B1%D8%B4.pdf")});
    m_route->site.server().on("GET", "/files/report", pdf);
    ScriptedAnswer silent = ScriptedAnswer::text(200, "late", "text/plain");
    silent.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=late.txt")});
    // Long enough for a second request, or for the virtual time limit, to come while the first
    // download is still waiting.
    silent.delayMs = 1500;
    m_route->site.server().on("GET", "/files/late", silent);
    setUrlLauncherForTesting([this](const QUrl &url) {
        m_launched << url;
        return true;
    });
}

void TestTabDownloads::cleanupTestCase()
{
    // The hook captures this object, so it must be taken out before the object goes.
    setUrlLauncherForTesting(nullptr);
    m_route.reset();
}

void TestTabDownloads::init()
{
    // Replacing the old QTemporaryDir removes its folder with the files in it, so a count of saved
    // files covers one test or row only.
    m_folder = std::make_unique<QTemporaryDir>();
    m_launched.clear();
    toastNotifier()->hide();
}

Workspace TestTabDownloads::workspace() const
{
    Workspace w;
    w.url = m_route->site.url(SampleServiceSite::hostFor(QStringLiteral("chatgpt"))).toString();
    w.cookieDomain = SampleServiceSite::kCookieDomain;
    w.choiceCookie = QStringLiteral("mg_ws_chat");
    return w;
}

std::unique_ptr<TabDownloads> TestTabDownloads::makeDownloads(Timers &timers, TabDownloadLimits limits)
{
    // Copied so that the closure below holds a plain number and does not reach back into the
    // route.
    const quint16 port = m_route->proxy.port();
    return std::make_unique<TabDownloads>(TabDownloads::Context{
        .workspace = workspace(),
        .subscriptionId = QStringLiteral("sub-1"),
        .api = *m_client->api,
        .settings = *m_client->settings,
        .timers = timers,
        .proxyPort = [port] { return std::optional<quint16>(port); },
        .endLoading = {},
        .folder = m_folder->path(),
        .limits = limits,
    });
}

// Builds a page whose downloads reach the given object and loads the workspace address in it.
// Returns null when the load fails, so callers check the result before they click anything.
std::unique_ptr<QWebEnginePage> TestTabDownloads::servicePage(TabDownloads &downloads)
{
    // A profile made without a storage name is off the record, so no cookies or cache pass from
    // one test to the next. The parent is only a fallback owner; normally the profile goes by the
    // connection below.
    auto *profile = new QWebEngineProfile(this);
    auto page = std::make_unique<QWebEnginePage>(profile);
    // Qt wants a profile to outlive its pages, so its deletion is tied to the page's end.
    connect(page.get(), &QObject::destroyed, profile, &QObject::deleteLater);
    QWebEnginePage *raw = page.get();
    // As the tab does it: the request is read while it is reported and never accepted.
    connect(profile, &QWebEngineProfile::downloadRequested, &downloads, [raw, &downloads](QWebEngineDownloadRequest *r) {
        if (r->page() == raw)
            downloads.onDownloadStart(raw, {r->url(), r->mimeType(), r->suggestedFileName()});
    });
    // Must come before the load, because the site's certificate is signed by a root that the web
    // engine does not know.
    testsupport::trustOnly(*page, m_route->site.ca().cert);
    if (!testsupport::loadAndWait(*page, QUrl(workspace().url)))
        return nullptr;
    return page;
}

// Both href and download are JavaScript expressions, not plain text: a string has to bring its own
// quotes, which is what lets a row pass a call to URL.createObjectURL.
void TestTabDownloads::click(QWebEnginePage &page, const QString &href, const QString &download)
{
    // The two-argument arg() fills both places in one pass. Chained calls would break the data
    // row: its address contains "%2Cb", and the second call would put the download name in place
    // of that "%2".
    testsupport::runScript(page, QStringLiteral("(function(){ const a = document.createElement('a'); a.href = %1;"
                                                " a.download = %2; document.body.appendChild(a); a.click(); })()")
                                     .arg(href, download));
}

void TestTabDownloads::inAppDownloads_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("openable");
    // The name column is a regular expression for the whole file name. With no name given, a
    // generated one of "tarovel-", thirteen digits and the extension for the MIME type is
    // expected.
    QTest::newRow("a blob without a name") << "URL.createObjectURL(new Blob([new Uint8Array([137,80,78,71])], {type: 'image/png'}))"
                                           << "tarovel-[0-9]{13}\\.png" << QByteArray("\x89PNG", 4) << true;
    // The "%2C" in the address is an encoded comma, so the saved content is "a,b".
    QTest::newRow("a data address") << "'data:text/csv;charset=utf-8,a%2Cb'" << "tarovel-[0-9]{13}\\.csv"
                                    << QByteArray("a,b") << true;
    // The single quotes make the address a JavaScript string. The site can be asked for its
    // address here because initTestCase() has run before any data function.
    QTest::newRow("a file of the workspace, named by its disposition")
        << "'" + m_route->site.url(SampleServiceSite::hostFor(QStringLiteral("files")), QStringLiteral("/files/report")).toString() + "'"
        << "گزارش\\.pdf" << QByteArray("%PDF-1.4") << true;
}

void TestTabDownloads::inAppDownloads()
{
    QFETCH(QString, href);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, openable);
    std::unique_ptr<TabDownloads> downloads = makeDownloads(systemTimers());
    std::unique_ptr<QWebEnginePage> page = servicePage(*downloads);
    QVERIFY(page);
    QSignalSpy finished(downloads.get(), &TabDownloads::finished);
    // An empty download attribute still makes the click a download but suggests no name.
    click(*page, href, QStringLiteral("''"));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kWaitMs);
    QVERIFY2(toastText().startsWith(QStringLiteral("ذخیره شد: ")), qPrintable(toastText()));
    const QStringList saved = QDir(m_folder->path()).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    // The anchored pattern has to cover the complete name, so a stray prefix or suffix fails the
    // row.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(name)).match(saved.first()).hasMatch(),
             qPrintable(saved.first()));
    QFile file(QDir(m_folder->path()).filePath(saved.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(toastNotifier()->value()->actionLabel, openable ? QStringLiteral("باز کردن") : QString());
    // Runs the toast's button action directly; the address it opens lands in m_launched and must
    // be the saved file.
    toastNotifier()->value()->action();
    QCOMPARE(m_launched, QList{QUrl::fromLocalFile(file.fileName())});
}

void TestTabDownloads::addressesThatAreNotTheApps_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("browser");
    QTest::newRow("the service's public site") << "https://tarovel.example/a.pdf" << true;
    QTest::newRow("the panel over http") << "http://panel.tarovel.example/a.pdf" << false;
}

void TestTabDownloads::addressesThatAreNotTheApps()
{
    QFETCH(QString, url);
    QFETCH(bool, browser);
    std::unique_ptr<TabDownloads> downloads = makeDownloads(systemTimers());
    // Needs no page, since the outcome depends on the address alone. The public site over https
    // goes to the browser without a toast, while the http address is refused with one.
    downloads->onDownloadStart(nullptr, {QUrl(url), {}, {}});
    QVERIFY(!downloads->inProgress());
    if (browser) {
        QTRY_COMPARE(m_launched, QList{QUrl(url)});
        QVERIFY(!toastNotifier()->value());
    } else {
        QCOMPARE(toastText(), QStringLiteral("این فایل در اپ دانلود نمی\u200cشود."));
    }
}

void TestTabDownloads::oneDownloadAtATime()
{
    std::unique_ptr<TabDownloads> downloads = makeDownloads(systemTimers());
    const QUrl late = m_route->site.url(SampleServiceSite::hostFor(QStringLiteral("files")), QStringLiteral("/files/late"));
    downloads->onDownloadStart(nullptr, {late, {}, {}});
    QCOMPARE(toastText(), QStringLiteral("در حال دانلود…"));
    downloads->onDownloadStart(nullptr, {late, {}, {}});
    QCOMPARE(toastText(), QStringLiteral("یک دانلود در جریان است؛ کمی صبر کنید."));
    // The spy can be set up this late because the first answer takes 1500 ms and the event loop is
    // not run by the test before this point.
    QSignalSpy finished(downloads.get(), &TabDownloads::finished);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kWaitMs);
    // A single file shows that the refused second request was dropped and not queued.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"late.txt"});
}

void TestTabDownloads::aBlobPastTheCapIsRefused()
{
    TabDownloadLimits limits;
    limits.blobCap = 1000;
    std::unique_ptr<TabDownloads> downloads = makeDownloads(systemTimers(), limits);
    std::unique_ptr<QWebEnginePage> page = servicePage(*downloads);
    QVERIFY(page);
    QSignalSpy finished(downloads.get(), &TabDownloads::finished);
    // One byte above the cap of 1000 set for this test.
    click(*page, QStringLiteral("URL.createObjectURL(new Blob([new Uint8Array(1001)]))"), QStringLiteral("'big.bin'"));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kWaitMs);
    QCOMPARE(toastText(), QStringLiteral("این فایل برای دانلود در اپ خیلی بزرگ است؛ از نسخهٔ وب بگیرید."));
    QVERIFY(QDir(m_folder->path()).entryList(QDir::Files).isEmpty());
}

void TestTabDownloads::theLimitIsTheLastWord()
{
    testsupport::VirtualTimers timers;
    // An earlier test asks for the same path on the shared site, and the count below must be
    // exactly one for this request.
    m_route->site.server().clearRequests();
    std::unique_ptr<TabDownloads> downloads = makeDownloads(timers);
    const QUrl late = m_route->site.url(SampleServiceSite::hostFor(QStringLiteral("files")), QStringLiteral("/files/late"));
    downloads->onDownloadStart(nullptr, {late, {}, {}});
    QSignalSpy finished(downloads.get(), &TabDownloads::finished);
    QSignalSpy stopped(downloads.get(), &TabDownloads::workStopped);
    // The request is on its way and its answer is slow.
    QTRY_COMPARE_WITH_TIMEOUT(m_route->site.server().requestCount("GET", "/files/late"), 1, kWaitMs);
    // Three minutes of virtual time pass at once, long before the 1500 ms of real delay are over,
    // so the limit is reached with the fetch still open.
    timers.advance(std::chrono::milliseconds(180000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(toastText(), QStringLiteral("دانلود نشد. دوباره تلاش کنید."));
    // The download counts as over as soon as the limit strikes, although the fetch behind it
    // reports its stop later through workStopped.
    QVERIFY(!downloads->inProgress());
    // The fetch is given up; nothing is saved, and no other toast follows.
    QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), kWaitMs);
    QVERIFY(QDir(m_folder->path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(toastText(), QStringLiteral("دانلود نشد. دوباره تلاش کنید."));
    // The late end of the fetch must not emit finished a second time.
    QCOMPARE(finished.size(), 1);
}

TAROVEL_WEB_TEST_MAIN(TestTabDownloads)

#include "tst_tab_downloads.moc"
