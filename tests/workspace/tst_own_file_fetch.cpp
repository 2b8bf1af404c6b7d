/*
 * Runs fetchOwnFile against a scripted site behind a test proxy and checks the body, the headers
 * and the failure texts it ends with. initTestCase starts the site, creates the client and scripts
 * the answers; the tests then go through fetch(), which builds the request, waits for the
 * coroutine and turns an exception into text. Site, proxy and client are shared by the tests, so
 * the answers have to be in place before the first of them runs.
 */
#include "client/core/api_client.h"
#include "client/workspace/download_files.h"
#include "client/workspace/own_file_fetch.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_site_route.h"

#include <QTest>

#include <memory>

using namespace tarovel;
using testsupport::ClientFixture;
using testsupport::SampleServiceSite;
using testsupport::ScriptedAnswer;

namespace {

// What a fetch ended with: the body, or the failure's text.
struct Outcome
{
    // Set on success only. The failure text stays empty then, which is why rows of failures_data()
    // with an empty text stand for a completed fetch.
    std::optional<FetchedFile> file;
    QString failure;
};

ScriptedAnswer redirectTo(const QByteArray &location)
{
    ScriptedAnswer answer = ScriptedAnswer::text(302, {});
    answer.headers.append({QByteArray("Location"), location});
    return answer;
}

} // namespace

class TestOwnFileFetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The proxy stands in for the core.
        m_route = std::make_unique<testsupport::SampleSiteRoute>();
        QVERIFY(m_route->start(false));
        // The site's root certificate is handed over because a client without it gets no file from
        // the site, as the last test shows.
        m_client = std::make_unique<ClientFixture>(m_route->site.loopbackUrl().toString(), QList{m_route->site.ca().cert},
                                                   ClientFixture::kTimeouts);

        testsupport::TestPanelServer &server = m_route->site.server();
        ScriptedAnswer file = ScriptedAnswer::text(200, "%PDF", "application/pdf");
        file.headers.append({QByteArray("Content-Disposition"), QByteArray(R"(attachment; filename="a.pdf")")});
        server.on("GET", "/files/a.pdf", file);
        for (int i = 1; i <= 6; ++i)
            server.on("GET", QStringLiteral("/hop/%1").arg(i), redirectTo("/hop/" + QByteArray::number(i + 1)));
        // Ends the chain here, so that /hop/2 takes five redirects (2 to 3, 3 to 4, 4 to 5, 5 to
        // 6, 6 to the file) and /hop/1 takes six.
        server.on("GET", "/hop/6", redirectTo("/files/a.pdf"));
        server.on("GET", "/hop/7", redirectTo("/files/a.pdf"));
        server.on("GET", "/away", redirectTo("https://outside.example/a.pdf"));
        server.on("GET", "/to-the-domain", redirectTo("https://tarovel.example/a.pdf"));
        server.on("GET", "/no-location", ScriptedAnswer::text(302, {}));
        server.on("GET", "/missing", ScriptedAnswer::text(404, "no"));
        // kCap is 262144 bytes: this body must pass, and the next one, of 262145 bytes, must not.
        server.on("GET", "/exact", ScriptedAnswer::text(200, QByteArray(kCap, 'x'), "application/zip"));
        server.on("GET", "/one-more", ScriptedAnswer::text(200, QByteArray(kCap + 1, 'x')));
        ScriptedAnswer streamed = ScriptedAnswer::text(200, QByteArray(kCap + 1, 'x'));
        // Without an announced length the excess can only be noticed while the bytes arrive, so
        // the same two sizes are tried this way as well.
        streamed.withoutLength = true;
        server.on("GET", "/streamed", streamed);
        ScriptedAnswer streamedExact = ScriptedAnswer::text(200, QByteArray(kCap, 'x'));
        streamedExact.withoutLength = true;
        server.on("GET", "/streamed-exact", streamedExact);
        ScriptedAnswer silent = ScriptedAnswer::text(200, "late");
        // Three times the one-second answerLimit set in fetch(), so the fetch gives up well before
        // the answer comes.
        silent.delayMs = 3000;
        server.on("GET", "/silent", silent);
    }

    void fetchesWithTheSessionCookies()
    {
        const Outcome outcome = fetch(QStringLiteral("/files/a.pdf"));
        QVERIFY2(outcome.file, qPrintable(outcome.failure));
        QCOMPARE(outcome.file->bytes, QByteArray("%PDF"));
        QCOMPARE(outcome.file->mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(outcome.file->contentDisposition, QStringLiteral(R"(attachment; filename="a.pdf")"));
        // The cookies go out in the order in which fetch() lists them.
        QCOMPARE(m_route->site.server().lastRequest().headers.value("cookie"), QByteArray("mg_user=token-1; mg_ws_a=sub-1"));
        // Through the core's port, by name.
        QCOMPARE(m_route->proxy.requests().last().host, SampleServiceSite::hostFor(QStringLiteral("files")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("five redirects are followed") << "/hop/2" << "";
        QTest::newRow("a sixth is not") << "/hop/1" << "redirect";
        QTest::newRow("off the own hosts") << "/away" << "redirect off-host";
        QTest::newRow("to the public site") << "/to-the-domain" << "redirect off-host";
        QTest::newRow("no location") << "/no-location" << "redirect";
        QTest::newRow("not found") << "/missing" << "HTTP 404";
        QTest::newRow("exactly the cap") << "/exact" << "";
        QTest::newRow("one byte more, announced") << "/one-more" << "too big";
        QTest::newRow("one byte more, streamed") << "/streamed" << "too big";
        QTest::newRow("exactly the cap, streamed") << "/streamed-exact" << "";
        // No status has arrived when the time is up, and the failure text then carries 0 in its
        // place.
        QTest::newRow("no answer in time") << "/silent" << "HTTP 0";
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        const Outcome outcome = fetch(path);
        QCOMPARE(outcome.failure, failure);
    }

    void onlyOwnHostsAndOnlyTheAppsRoots()
    {
        // The address given here replaces the one built from the path. The starting address is
        // held to the same host rule as a redirect target, but fails with its own text.
        Outcome outcome = fetch(QStringLiteral("/files/a.pdf"), QStringLiteral("https://outside.example/a.pdf"));
        QCOMPARE(outcome.failure, QStringLiteral("not own host"));
        // A client that trusts other roots refuses the site.
        ClientFixture other(m_route->site.loopbackUrl().toString(), {}, ClientFixture::kTimeouts);
        // Only the missing file is checked, so the test does not depend on the wording of a
        // refused connection.
        outcome = fetch(QStringLiteral("/files/a.pdf"), {}, other.api.get());
        QVERIFY(!outcome.file);
    }

private:
    static constexpr qint64 kCap = 256 * 1024;

    Outcome fetch(const QString &path, const QString &address = {}, ApiClient *api = nullptr)
    {
        OwnFileRequest request;
        request.url = address.isEmpty() ? m_route->site.url(SampleServiceSite::hostFor(QStringLiteral("files")), path)
                                        : QUrl(address);
        request.cookies = {{QStringLiteral("mg_user"), QStringLiteral("token-1")},
                           {QStringLiteral("mg_ws_a"), QStringLiteral("sub-1")}};
        // The leading dot matters: a host such as files.tarovel.example passes, the bare
        // tarovel.example does not, and plain http fails on any host.
        request.isOwnHost = [](const QUrl &url) {
            const QString host = url.host();
            return url.scheme() == u"https" && host.endsWith(QStringLiteral(".tarovel.example"));
        };
        request.proxyPort = m_route->proxy.port();
        request.answerLimit = std::chrono::milliseconds(1000);
        request.maxBytes = kCap;
        Outcome outcome;
        // The coroutine reaches outcome, request and api through the closure's reference captures,
        // so run and those locals must stay in scope until await() returns.
        auto run = [&]() -> QCoro::Task<> {
            try {
                outcome.file = co_await fetchOwnFile(api ? *api : *m_client->api, request);
            } catch (const DownloadTooBigError &) {
                // Handled ahead of the general case, so the size limit gets a fixed text whatever
                // the exception itself says.
                outcome.failure = QStringLiteral("too big");
            } catch (const std::exception &error) {
                outcome.failure = QString::fromUtf8(error.what());
            }
        };
        testsupport::await(run());
        return outcome;
    }

    // Declared before the client and therefore destroyed after it.
    std::unique_ptr<testsupport::SampleSiteRoute> m_route;
    std::unique_ptr<ClientFixture> m_client;
};

// A core application without a GUI is enough, as nothing here shows a window or loads a web page.
QTEST_GUILESS_MAIN(TestOwnFileFetch)
#include "tst_own_file_fetch.moc"
