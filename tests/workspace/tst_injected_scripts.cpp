/*
 * Loads pages of a sample service site in a real web engine with the workspace scripts injected,
 * and checks their effect from inside the page. One local site serves the whole class, while each
 * page gets its own profile, so what a script stores for one page cannot reach the next. Results
 * are read back by running JavaScript in the page.
 */
#include "client/workspace/injected_scripts.h"
#include "tests/support/sample_site_route.h"
#include "tests/support/web_test_main.h"
#include "tests/support/web_test_page.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include <memory>

using namespace tarovel;
using testsupport::SampleServiceSite;

class TestInjectedScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_route = std::make_unique<testsupport::SampleSiteRoute>();
        QVERIFY(m_route->start());
    }

    void cleanupTestCase() { m_route.reset(); }

    void revokedBlobsStayReadable()
    {
        std::unique_ptr<QWebEnginePage> page = pageOn(QStringLiteral("chatgpt"));
        QVERIFY(page);
        // A page that revokes its blob at once: the fetch after it still reads it.
        testsupport::runScript(*page, QStringLiteral(
            "window.r = null; const u = URL.createObjectURL(new Blob(['kept']));"
            "URL.revokeObjectURL(u); fetch(u).then(a => a.text()).then(t => window.r = t, () => window.r = 'gone');"));
        // The promise settles after runScript() has returned, so the value is polled. A run
        // without a result counts as an empty string and is tried again.
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::runScript(*page, QStringLiteral("window.r")).value_or(QVariant()).toString(),
                                  QStringLiteral("kept"), kWaitMs);
        // The function a page sees must print like the browser's own, for pages that look at its
        // source text.
        QCOMPARE(testsupport::runScript(*page, QStringLiteral("URL.revokeObjectURL.toString()"))->toString(),
                 QStringLiteral("function revokeObjectURL() { [native code] }"));
    }

    void themeFollowsTheSystem_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("cookie");
        QTest::newRow("chatgpt") << "chatgpt" << "/" << "system" << true;
        QTest::newRow("grok: storage only") << "grok" << "/" << "system" << false;
        QTest::newRow("pinned page") << "panel" << "/api/workspace/w1/proxy" << "system" << true;
        // On other services the scripts must leave both the storage and the cookie alone.
        QTest::newRow("another service") << "claude" << "/" << "" << false;
    }

    void themeFollowsTheSystem()
    {
        QFETCH(QString, slug);
        QFETCH(QString, path);
        QFETCH(QString, theme);
        QFETCH(bool, cookie);
        std::unique_ptr<QWebEnginePage> page = pageOn(slug, path);
        QVERIFY(page);
        // getItem() gives null for a missing key; the fallback turns it into the empty string that
        // the last row expects.
        const QString stored = testsupport::runScript(*page, QStringLiteral("localStorage.getItem('theme') || ''"))->toString();
        QCOMPARE(stored, theme);
        const QString cookies = testsupport::runScript(*page, QStringLiteral("document.cookie"))->toString();
        QCOMPARE(cookies.contains(QStringLiteral("codex_appearance_theme=system")), cookie);
    }

private:
    // A generous upper limit in milliseconds; the polling ends as soon as the value matches.
    static constexpr int kWaitMs = 60000;

    std::unique_ptr<QWebEnginePage> pageOn(const QString &slug, const QString &path = QStringLiteral("/"))
    {
        // A profile of its own for each page: storage and cookies start empty.
        auto *profile = new QWebEngineProfile(this);
        auto page = std::make_unique<QWebEnginePage>(profile);
        // The profile must outlive its page, so it is released only once the page is destroyed.
        // The test object as its parent is the fallback owner.
        connect(page.get(), &QObject::destroyed, profile, &QObject::deleteLater);
        // The scripts go in before loading, since the engine injects them as a document loads and
        // the first page must already have them.
        for (const QWebEngineScript &script : workspacePageScripts())
            page->scripts().insert(script);
        // The site's certificate comes from a test authority, so trust has to be in place before
        // the first request.
        testsupport::trustOnly(*page, m_route->site.ca().cert);
        if (!testsupport::loadAndWait(*page, m_route->site.url(SampleServiceSite::hostFor(slug), path)))
            return nullptr;
        return page;
    }

    std::unique_ptr<testsupport::SampleSiteRoute> m_route;
};

TAROVEL_WEB_TEST_MAIN(TestInjectedScripts)

#include "tst_injected_scripts.moc"
