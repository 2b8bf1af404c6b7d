// Workspace benchmark: service tabs of the real workspace page (TabWebView in
// WorkspacePage) beside bare QWebEngineViews loading the same pages of the
// sample service site on loopback. For each side: the first and the second
// tab from being opened to the first frame that shows the page, and the
// memory with one, three and six tabs open (the program's VmRSS plus that of
// its QtWebEngineProcess descendants, and the same as PSS). The workspace page
// runs without its chrome (tab strip, toolbar). Each side runs in fresh
// processes of its own, so both pay for starting the web engine and neither
// inherits the other's memory. Not a test: it prints figures.
//   bench-workspace [RUNS]
//   bench-workspace --side bare|workspace      one run of one side, figures on stdout
//
// A tab's page counts as painted at the first frame its view's render widget
// draws after the page's load event and two animation frames after it (a
// script of the benchmark's own reports those through the page title): the
// load event alone says nothing about pixels, and two animation frames mean
// the renderer has produced a frame of the loaded page. A workspace tab keeps
// its loading overlay over the page a little longer, so its page counts as
// shown once the overlay is gone as well; a bare view's is shown when painted.
//
// Both sides trust the sample site's own root, and only it, for their pages;
// the workspace's tabs reach the site through the client's route gate, whose
// direct route sends the site's names to loopback.

#include "client/core/auth_controller.h"
#include "client/core/session_hooks.h"
#include "client/core/web_profile_paths.h"
#include "client/ui/window_layers.h"
#include "client/workspace/tab_panels.h"
#include "client/workspace/tab_web_view.h"
#include "client/workspace/web_route_gate.h"
#include "client/workspace/web_view_environment.h"
#include "client/workspace/workspace_controller.h"
#include "client/workspace/workspace_page.h"
#include "tests/support/client_fixture.h"
#include "tests/support/fake_shell_proxy.h"
#include "tests/support/no_vpn.h"
#include "tests/support/sample_service_site.h"
#include "tests/support/scripted_answer.h"
#include "tests/support/test_http_proxy.h"
#include "tests/support/ui_test_setup.h"
#include "tests/support/web_test_page.h"
#include "tools/bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace tarovel;
using testsupport::SampleServiceSite;

using benchsupport::median;
using benchsupport::procKiB;

namespace {

constexpr int kDefaultRuns = 3;
constexpr int kMaxTabs = 6;
constexpr int kMemoryAt[] = {1, 3, 6};
// A desktop window: the workspace lays itself out wide there.
constexpr QSize kWindow{1200, 800};
constexpr int kPaintLimitMs = 60000;
// Memory is read after this long idle, once every open tab is painted.
constexpr int kIdleMs = 1500;
const QString kPaintedTitle = QStringLiteral("bench-workspace:painted");

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench-workspace: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// What the side shows when a wait runs out, to say why.
std::function<QString()> g_describe;

// Runs the event loop, sleeping between events, until done() or limitMs; false on the limit.
bool spin(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= limitMs)
            loop.quit();
    });
    check.start(5);
    if (!done())
        loop.exec();
    return done();
}

void waitUntil(const std::function<bool()> &done, const char *what)
{
    if (spin(done, kPaintLimitMs))
        return;
    if (g_describe)
        std::fprintf(stderr, "bench-workspace: %s\n", qPrintable(g_describe()));
    fail(what);
}

void idle(int ms)
{
    spin([] { return false; }, ms);
}


// Resident set (what was asked for; pages shared between the processes count
// in each) and proportional set (shared pages split between their users).
struct Resident
{
    qint64 ownKiB = 0;
    qint64 engineKiB = 0;
    qint64 ownPssKiB = 0;
    qint64 enginePssKiB = 0;
    int engineProcesses = 0;
};

// The renderers hang below the web engine's zygote, so every descendant counts, not only children.
Resident residentNow()
{
    const qint64 self = QCoreApplication::applicationPid();
    std::multimap<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields.at(1).toLongLong(), pid);
    }
    Resident resident;
    resident.ownKiB = procKiB(self, "status", "VmRSS");
    resident.ownPssKiB = procKiB(self, "smaps_rollup", "Pss");
    std::vector<qint64> pending{self};
    while (!pending.empty()) {
        const qint64 parent = pending.back();
        pending.pop_back();
        const auto [begin, end] = children.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            pending.push_back(it->second);
            QFile comm(QStringLiteral("/proc/%1/comm").arg(it->second));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QtWebEngineProc")) {
                resident.engineKiB += procKiB(it->second, "status", "VmRSS");
                resident.enginePssKiB += procKiB(it->second, "smaps_rollup", "Pss");
                ++resident.engineProcesses;
            }
        }
    }
    return resident;
}

// Watches one page for its first painted frame (see the top of the file).
class PaintProbe : public QObject
{
public:
    PaintProbe(QWebEnginePage *page, const QElapsedTimer &clock)
        : QObject(page), m_page(page), m_clock(clock), m_madeNs(clock.nsecsElapsed())
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("bench-workspace-paint"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QStringLiteral("window.addEventListener('load', () => requestAnimationFrame(() => "
                                            "requestAnimationFrame(() => { document.title = '%1'; })));")
                                 .arg(kPaintedTitle));
        page->scripts().insert(script);
        connect(page, &QWebEnginePage::titleChanged, this, &PaintProbe::onTitle);
        // An error page paints too: it must not count.
        connect(page, &QWebEnginePage::loadFinished, this, [page](bool ok) {
            if (!ok)
                fail(qPrintable(QStringLiteral("%1 did not load").arg(page->requestedUrl().toString())));
        });
    }

    // A widget over the page until it has loaded, such as the tab's loading
    // overlay: the page counts as shown once it is painted and that is gone.
    void watchCover(QWidget *cover)
    {
        m_cover = cover;
        cover->installEventFilter(this);
    }

    bool done() const { return m_paintedNs && (!m_cover || m_uncoveredNs); }
    // On the clock the probe was given; when the page was made tells the tab's own preparation apart.
    double madeMs() const { return m_madeNs / 1e6; }
    double paintedMs() const { return m_paintedNs.value_or(0) / 1e6; }
    double shownMs() const { return std::max(m_paintedNs.value_or(0), m_uncoveredNs.value_or(0)) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only its own hiding, not a hidden tab taking it along.
        if (watched == m_cover && event->type() == QEvent::Hide && m_cover->isHidden())
            m_uncoveredNs = m_clock.nsecsElapsed();
        return false;
    }

private:
    void onTitle(const QString &title)
    {
        if (title != kPaintedTitle || m_armed)
            return;
        const QWebEngineView *view = QWebEngineView::forPage(m_page);
        auto *renderWidget = view ? qobject_cast<QQuickWidget *>(view->focusProxy()) : nullptr;
        if (!renderWidget)
            fail("the web view has no render widget");
        m_armed = true;
        connect(
            renderWidget->quickWindow(), &QQuickWindow::afterRendering, this,
            [this] {
                if (!m_paintedNs)
                    m_paintedNs = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        // The page's frame may have come in before the title did: ask for one more in any case.
        renderWidget->quickWindow()->update();
    }

    QWebEnginePage *m_page;
    const QElapsedTimer &m_clock;
    qint64 m_madeNs;
    bool m_armed = false;
    std::optional<qint64> m_paintedNs;
    QPointer<QWidget> m_cover;
    std::optional<qint64> m_uncoveredNs;
};

QString serviceSlug(int index)
{
    return QStringLiteral("service%1").arg(index + 1);
}

QUrl serviceUrl(const SampleServiceSite &site, int index)
{
    return site.url(SampleServiceSite::hostFor(serviceSlug(index)));
}

// One tab's times from being opened, in ms.
struct TabTimes
{
    double made = 0;
    double painted = 0;
    double shown = 0;
};

// What one side reports, as "name value" lines.
struct Figures
{
    TabTimes first;
    TabTimes second;
    std::map<int, Resident> resident;

    void print() const
    {
        for (const auto &[name, times] : {std::pair("first", first), std::pair("second", second)})
            std::printf("%s %.3f %.3f %.3f\n", name, times.made, times.painted, times.shown);
        for (const auto &[tabs, r] : resident)
            std::printf("memory-%d %lld %lld %lld %lld %d\n", tabs, r.ownKiB, r.engineKiB, r.ownPssKiB, r.enginePssKiB,
                        r.engineProcesses);
        std::fflush(stdout);
    }
};

// Opens tab after tab and records the figures: open(i, probe) starts tab i and
// sets probe once the tab's page is made.
template<typename Open>
Figures measureTabs(QElapsedTimer &clock, Open open)
{
    Figures figures;
    for (int i = 0; i < kMaxTabs; ++i) {
        clock.restart();
        PaintProbe *probe = nullptr;
        open(i, probe);
        waitUntil([&probe] { return probe && probe->done(); }, "a tab's page was not shown in time");
        if (i < 2)
            (i == 0 ? figures.first : figures.second) = TabTimes{probe->madeMs(), probe->paintedMs(), probe->shownMs()};
        if (std::find(std::begin(kMemoryAt), std::end(kMemoryAt), i + 1) != std::end(kMemoryAt)) {
            idle(kIdleMs);
            figures.resident[i + 1] = residentNow();
        }
    }
    return figures;
}

// The reference: plain views in a stack, the newest shown, as the workspace shows its current tab.
Figures runBare(const SampleServiceSite &site)
{
    testsupport::TestHttpProxy proxy;
    if (!proxy.listen())
        fail("the proxy cannot listen");
    proxy.mapDomain(SampleServiceSite::kCookieDomain);
    QNetworkProxy::setApplicationProxy(proxy.networkProxy());

    QWebEngineProfile profile;
    QWidget window;
    window.resize(kWindow);
    auto *stack = new QStackedWidget(&window);
    (new QVBoxLayout(&window))->addWidget(stack);
    window.show();

    const QSslCertificate root = site.ca().cert;
    QElapsedTimer clock;
    clock.start();
    Figures figures = measureTabs(clock, [&](int i, PaintProbe *&probe) {
        auto *view = new QWebEngineView;
        auto *page = new QWebEnginePage(&profile, view);
        testsupport::trustOnly(*page, root);
        probe = new PaintProbe(page, clock);
        view->setPage(page);
        stack->addWidget(view);
        stack->setCurrentWidget(view);
        page->load(serviceUrl(site, i));
    });
    // The pages go before their profile.
    delete stack;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return figures;
}

Subscription serviceSubscription(int index)
{
    Subscription s;
    s.id = QStringLiteral("sub-%1").arg(index + 1);
    s.isActive = true;
    s.product.id = QStringLiteral("product-%1").arg(index + 1);
    s.product.name = QStringLiteral("سرویس %1").arg(index + 1);
    return s;
}

Workspace serviceWorkspace(const SampleServiceSite &site, int index)
{
    Workspace w;
    w.url = serviceUrl(site, index).toString();
    w.cookieDomain = SampleServiceSite::kCookieDomain;
    // A cookie of its own per service, so no tab asks to replace another.
    w.choiceCookie = QStringLiteral("mg_ws_") + serviceSlug(index);
    return w;
}

// The real page with the real tab content, signed in against the test panel.
Figures runWorkspace(const SampleServiceSite &site)
{
    const QSslCertificate root = site.ca().cert;
    // The site's names do not resolve: the gate's direct route takes them to loopback.
    WebRouteGate::instance().setDirectConnector([](const QString &host, quint16 port) -> QTcpSocket * {
        auto *socket = new QTcpSocket;
        socket->setProxy(QNetworkProxy::NoProxy);
        const bool sample = host.endsWith(QLatin1Char('.') + SampleServiceSite::kDomain, Qt::CaseInsensitive);
        if (sample)
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        else
            socket->connectToHost(host, port);
        return socket;
    });
    // As the client does at start, before any page reads the proxy setting.
    if (!WebRouteGate::instance().install())
        fail("the route gate cannot listen");

    testsupport::ClientFixture f{QStringLiteral("bench-token")};
    f.server.on("GET", "/me/heartbeat", testsupport::ScriptedAnswer::json(200, R"({"ok":true})"));
    f.server.on("GET", "/profile",
                testsupport::ScriptedAnswer::json(200, R"({"id":"u1","phone":"09120000001","name":"Ali"})"));
    SessionHooks hooks;
    AuthController auth(*f.api, *f.settings, testsupport::probesWithoutVpn(), hooks);
    waitUntil([&auth] { return auth.status() == AuthStatus::authenticated; }, "the session did not start");

    testsupport::FakeShellProxy proxy;
    WorkspaceController controller;
    WebViewEnvironments environments;
    WindowLayers window;
    window.resize(kWindow);
    auto *shell = new QWidget;
    auto *shellLayout = new QVBoxLayout(shell);
    shellLayout->setContentsMargins(0, 0, 0, 0);
    window.pushPage(shell);
    window.show();

    QElapsedTimer clock;
    clock.start();
    PaintProbe **pendingProbe = nullptr;
    WorkspacePage::Services services{
        .controller = controller,
        .auth = auth,
        .proxy = proxy,
        .proxyBusy = [] { return false; },
        .chooseEnvironment = [&environments] {
            return environments.environment(QString::fromLatin1(kDirectProfileName));
        },
        .makeTabContent = [&](TabWebViewArgs args, QWidget *parent) -> QWidget * {
            // As the app makes its tabs.
            auto *tab =
                new TabWebView(std::move(args), TabWebViewServices{.api = *f.api, .settings = *f.settings}, parent);
            QObject::connect(tab, &TabWebView::pageCreated, tab, [&, tab](QWebEnginePage *page) {
                testsupport::trustOnly(*page, root);
                if (pendingProbe && !*pendingProbe) {
                    *pendingProbe = new PaintProbe(page, clock);
                    (*pendingProbe)->watchCover(tab->loadingOverlay());
                }
            });
            return tab;
        },
        .makePicker = [](WorkspacePageOps &, WorkspaceTabId, QWidget *parent) -> QWidget * {
            return new QWidget(parent);
        },
        .setShortcutHook = [](const QObject *, WorkspacePage::ShortcutHook) {},
        .clearShortcutHook = [](const QObject *) {},
    };

    QPointer<WorkspacePage> page;
    g_describe = [&page] {
        QStringList states;
        for (const WorkspaceTab &tab : page ? page->tabs().tabs() : QList<WorkspaceTab>()) {
            const auto *content = qobject_cast<const TabWebView *>(page->tabContent(tab.id));
            if (!content) {
                states << QStringLiteral("a tab without a web view");
                continue;
            }
            const QWebEnginePage *web = content->webPage();
            states << QStringLiteral("ready %1, loading %2, load error \"%3\", start error \"%4\", at %5")
                          .arg(content->isReady())
                          .arg(content->isLoading())
                          .arg(content->loadError().value_or(QString()), content->fatalMessage().value_or(QString()),
                               web ? web->url().toString() : QStringLiteral("-"));
        }
        return states.isEmpty() ? QStringLiteral("no tab") : states.join(QStringLiteral("; "));
    };
    Figures figures = measureTabs(clock, [&](int i, PaintProbe *&probe) {
        pendingProbe = &probe;
        const Subscription subscription = serviceSubscription(i);
        const Workspace workspace = serviceWorkspace(site, i);
        if (i == 0) {
            controller.beginSession({subscription, workspace});
            page = new WorkspacePage(services, subscription, workspace);
            shellLayout->addWidget(page);
        } else {
            page->openSubscriptionTab(subscription, workspace, std::nullopt);
        }
    });
    pendingProbe = nullptr;
    g_describe = {};
    if (!page || page->tabs().tabs().size() < kMaxTabs)
        fail("the workspace did not keep its six tabs");
    delete page;
    return figures;
}

// One child run of one side.
std::optional<Figures> runSide(const QString &program, const QString &side)
{
    QProcess child;
    child.start(program, {QStringLiteral("--side"), side});
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "bench-workspace: %s did not start\n", qPrintable(program));
        return std::nullopt;
    }
    child.waitForFinished(5 * kPaintLimitMs);
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        const QByteArray how = child.exitStatus() == QProcess::CrashExit ? QByteArray("crashed")
                                                                          : "ended with exit code " +
                                                                                QByteArray::number(child.exitCode());
        std::fprintf(stderr, "bench-workspace: the %s side %s:\n%s\n", qPrintable(side), how.constData(),
                     child.readAllStandardError().trimmed().right(1500).constData());
        return std::nullopt;
    }
    Figures figures;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 4 && (parts[0] == "first" || parts[0] == "second"))
            (parts[0] == "first" ? figures.first : figures.second) =
                TabTimes{parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
        else if (parts.size() == 6 && parts[0].startsWith("memory-"))
            figures.resident[parts[0].mid(7).toInt()] =
                Resident{parts[1].toLongLong(), parts[2].toLongLong(), parts[3].toLongLong(), parts[4].toLongLong(),
                         parts[5].toInt()};
    }
    if (figures.resident.size() != std::size(kMemoryAt)) {
        std::fprintf(stderr, "bench-workspace: the %s side printed no full set of figures\n", qPrintable(side));
        return std::nullopt;
    }
    return figures;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

struct Medians
{
    TabTimes first;
    TabTimes second;
    std::map<int, double> totalMiB;
    std::map<int, double> engineMiB;
    std::map<int, double> pssMiB;
    std::map<int, int> engineProcesses;
};

Medians mediansOf(const std::vector<Figures> &runs)
{
    Medians m;
    const auto timesOf = [&runs](TabTimes Figures::*tab) {
        const auto medianOf = [&runs, tab](double TabTimes::*field) {
            std::vector<double> values;
            for (const Figures &f : runs)
                values.push_back(f.*tab.*field);
            return median(values);
        };
        return TabTimes{medianOf(&TabTimes::made), medianOf(&TabTimes::painted), medianOf(&TabTimes::shown)};
    };
    m.first = timesOf(&Figures::first);
    m.second = timesOf(&Figures::second);
    for (int tabs : kMemoryAt) {
        std::vector<double> total, engine, pss;
        for (const Figures &f : runs) {
            const Resident &r = f.resident.at(tabs);
            total.push_back((r.ownKiB + r.engineKiB) / 1024.0);
            engine.push_back(r.engineKiB / 1024.0);
            pss.push_back((r.ownPssKiB + r.enginePssKiB) / 1024.0);
            m.engineProcesses[tabs] = r.engineProcesses;
        }
        m.totalMiB[tabs] = median(total);
        m.engineMiB[tabs] = median(engine);
        m.pssMiB[tabs] = median(pss);
    }
    return m;
}

int runParent(const QString &program, int runs)
{
    const QString sides[2] = {QStringLiteral("bare"), QStringLiteral("workspace")};
    std::vector<Figures> figures[2];
    // Interleaved, so a slower stretch of the machine hits both alike.
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const std::optional<Figures> f = runSide(program, sides[side]);
            if (!f)
                return 1;
            figures[side].push_back(*f);
        }
    }
    const Medians m[2] = {mediansOf(figures[0]), mediansOf(figures[1])};
    const char *names[2] = {"bare QWebEngineView", "workspace (TabWebView)"};
    const QString platform =
        qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default, DISPLAY=") + qEnvironmentVariable("DISPLAY"));
    std::printf("workspace tabs against bare web views: %dx%d window, sample site on loopback, "
                "median of %d runs, platform: %s\n\n",
                kWindow.width(), kWindow.height(), runs, qPrintable(platform));

    std::printf("%-26s %23s   %23s\n%-26s", "from opening a tab, ms", "1st tab", "2nd tab", "");
    for (int tab = 0; tab < 2; ++tab)
        std::printf(" %7s %7s %7s  ", "made", "painted", "shown");
    for (int side = 0; side < 2; ++side) {
        std::printf("\n%-26s", names[side]);
        for (const TabTimes &t : {m[side].first, m[side].second})
            std::printf(" %7.1f %7.1f %7.1f  ", t.made, t.painted, t.shown);
    }
    std::printf("\n%-26s", "workspace / bare");
    for (TabTimes Medians::*tab : {&Medians::first, &Medians::second})
        std::printf(" %7s %6.2fx %6.2fx  ", "", ratio((m[1].*tab).painted, (m[0].*tab).painted),
                    ratio((m[1].*tab).shown, (m[0].*tab).shown));
    std::printf("\n(made: the tab's page exists; painted: the view's first frame of the loaded page; "
                "shown: painted and no loading overlay over it)\n\n");

    std::printf("memory, MiB                %12s %12s %12s\n", "1 tab", "3 tabs", "6 tabs");
    for (int side = 0; side < 2; ++side) {
        std::printf("%-26s", names[side]);
        for (int tabs : kMemoryAt)
            std::printf(" %12.1f", m[side].totalMiB.at(tabs));
        std::printf("\n%-26s", "  of it web engine");
        for (int tabs : kMemoryAt)
            std::printf(" %12.1f", m[side].engineMiB.at(tabs));
        std::printf("  (%d / %d / %d processes)\n%-26s", m[side].engineProcesses.at(1), m[side].engineProcesses.at(3),
                    m[side].engineProcesses.at(6), "  PSS, all processes");
        for (int tabs : kMemoryAt)
            std::printf(" %12.1f", m[side].pssMiB.at(tabs));
        std::printf("\n");
    }
    std::printf("%-26s", "workspace / bare, RSS");
    for (int tabs : kMemoryAt)
        std::printf(" %11.2fx", ratio(m[1].totalMiB.at(tabs), m[0].totalMiB.at(tabs)));
    std::printf("\n%-26s", "workspace / bare, PSS");
    for (int tabs : kMemoryAt)
        std::printf(" %11.2fx", ratio(m[1].pssMiB.at(tabs), m[0].pssMiB.at(tabs)));
    const auto perTab = [](const std::map<int, double> &mib) { return (mib.at(6) - mib.at(1)) / 5; };
    std::printf("\neach tab after the first: RSS bare %.1f, workspace %.1f (%.2fx); "
                "PSS bare %.1f, workspace %.1f (%.2fx)\n",
                perTab(m[0].totalMiB), perTab(m[1].totalMiB), ratio(perTab(m[1].totalMiB), perTab(m[0].totalMiB)),
                perTab(m[0].pssMiB), perTab(m[1].pssMiB), ratio(perTab(m[1].pssMiB), perTab(m[0].pssMiB)));
    std::printf("(RSS: the program's VmRSS plus its QtWebEngineProcess descendants', pages they share counted in "
                "each; PSS splits those)\n");
    return 0;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// As in the web-view tests: the web engine's own teardown trips this check.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
}
#endif

int main(int argc, char **argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const qsizetype sideAt = args.indexOf(QStringLiteral("--side"));
    if (sideAt < 0) {
        QCoreApplication app(argc, argv);
        const int runs = args.isEmpty() ? kDefaultRuns : std::max(1, args.first().toInt());
        return runParent(QCoreApplication::applicationFilePath(), runs);
    }
    const QString side = args.value(sideAt + 1);
    if (side != QLatin1String("bare") && side != QLatin1String("workspace")) {
        std::fprintf(stderr, "usage: bench-workspace [RUNS] | bench-workspace --side bare|workspace\n");
        return 2;
    }
    // As the host sets it before QApplication.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testsupport::setUpPersianApplication();
    testsupport::applyTheme(Brightness::light);
    SampleServiceSite site;
    if (!site.listen())
        fail("the sample site cannot listen");
    const Figures figures = side == QLatin1String("bare") ? runBare(site) : runWorkspace(site);
    figures.print();
    return 0;
}
