// Proxy page benchmark: from the press of "measure again" on a real proxy
// page with N servers until the page has settled (the run is over, the rows
// are sorted, a frame is painted), for a short and a long list in one run.
// The list comes from the test panel; the probes answer at once (one turn of
// the event loop each), so what is timed is the page, not the network.
// Not a test: it prints figures.
//   bench-proxy-page [RUNS]
#include "client/core/api_client.h"
#include "client/proxy/latency.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_route_row.h"
#include "client/proxy/proxy_screen.h"
#include "client/proxy/running_core.h"
#include "client/ui/window_layers.h"
#include "tests/support/await_task.h"
#include "tests/support/client_fixture.h"
#include "tests/support/scripted_answer.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarovel;
using namespace std::chrono_literals;

namespace {

constexpr int kShortList = 30;
constexpr int kLongList = 200;
constexpr int kDefaultRuns = 3;
constexpr QSize kWindow{1100, 800};
constexpr int kDirectMs = 250;
constexpr int kSettleLimitMs = 120000;
// The long list's per-server cost against the short one's.
constexpr double kRatioTarget = 1.5;
// The stand-in link is the scheme and the server's id.
const QString kLinkScheme = QStringLiteral("vless://");

QByteArray serverList(int count)
{
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"id":"s%1","label":"Server %1","host":"s%1.test","port":443,"country":"Country %1"})")
                    .arg(i)
                    .toUtf8();
    }
    return json + ']';
}

// A different figure per run, so every run ends in a new order; about one
// server in nine is silent.
std::optional<int> figureOf(const QString &serverId, int run)
{
    const size_t mixed = qHash(serverId, size_t(run) + 1);
    if ((mixed >> 7) % 9 == 0)
        return std::nullopt;
    return 30 + int(mixed % 1500);
}

QtMessageHandler g_passOn = nullptr;

// The probe cores are process objects never started (a probe then costs the
// controller's own steps only), and the core's reader warns once per core
// about their closed output.
void dropClosedProcessWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QIODevice::read (QProcess)")))
        return;
    g_passOn(type, context, message);
}

// The page with its controller.
struct Page
{
    testsupport::ClientFixture client;
    std::unique_ptr<ProxyController> proxy;
    std::unique_ptr<WindowLayers> layers;
    ProxyScreen *screen = nullptr;
    QHash<quint16, QString> serverOnPort;
    quint16 nextPort = 20000;
    int run = 0;

    explicit Page(int servers)
    {
        client.server.on("GET", "/proxies", testsupport::ScriptedAnswer::json(200, serverList(servers)));
        proxy = std::make_unique<ProxyController>(*client.api, *client.settings, backend());
        layers = std::make_unique<WindowLayers>();
        layers->resize(kWindow);
        screen = new ProxyScreen(*proxy, *client.api);
        layers->pushPage(screen);
        layers->show();
    }

    ~Page()
    {
        layers.reset();
        waitUntil([this] { return !proxy->pingRunning(); });
    }

    ProxyController::Backend backend()
    {
        ProxyController::Backend b;
        b.isCoreAvailable = [] { return true; };
        b.fetchConfig = [](QString id) -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(0ms);
            co_return kLinkScheme + id;
        };
        b.startCore = [this](QString link, bool) -> QCoro::Task<std::shared_ptr<RunningCore>> {
            co_await QCoro::sleepFor(0ms);
            const quint16 port = nextPort++;
            serverOnPort.insert(port, link.mid(kLinkScheme.size()));
            co_return std::make_shared<RunningCore>(port, std::make_unique<QProcess>());
        };
        b.stopCore = [](std::shared_ptr<RunningCore>) -> QCoro::Task<> { co_return; };
        b.measureLatency = [this](std::optional<quint16> port) -> QCoro::Task<std::optional<int>> {
            co_await QCoro::sleepFor(0ms);
            if (!port)
                co_return std::optional<int>(kDirectMs);
            co_return figureOf(serverOnPort.value(*port), run);
        };
        b.healthPeriod = 10min;
        return b;
    }

    template<typename Done>
    static void waitUntil(Done done)
    {
        QElapsedTimer limit;
        limit.start();
        while (!done()) {
            if (limit.elapsed() > kSettleLimitMs) {
                std::fprintf(stderr, "bench-proxy-page: the page did not settle\n");
                std::abort();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }

    bool rowsSorted() const
    {
        const PingResults &results = proxy->pingResults();
        const QList<ProxyRouteRow *> &rows = screen->serverRows();
        return std::is_sorted(rows.cbegin(), rows.cend(), [&results](ProxyRouteRow *a, ProxyRouteRow *b) {
            return results.value(a->key()).value_or(INT_MAX) < results.value(b->key()).value_or(INT_MAX);
        });
    }

    // Everything the run left for the event loop, then one frame of the window.
    void paintFrame()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        layers->grab();
    }

    // The first visit's list and run, untimed.
    void settleFirstVisit()
    {
        waitUntil([this] { return !screen->isLoading() && !proxy->pingRunning() && rowsSorted(); });
        paintFrame();
    }

    // One press of "measure again", timed to the painted frame.
    double timedRun()
    {
        ++run;
        QElapsedTimer clock;
        clock.start();
        testsupport::await(screen->pingServers(false), kSettleLimitMs);
        paintFrame();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!rowsSorted() || proxy->pingResults().size() != screen->serverRows().size() + 1) {
            std::fprintf(stderr, "bench-proxy-page: the run ended unsettled\n");
            std::abort();
        }
        return ms;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double settleMs(int servers, int runs)
{
    Page page(servers);
    page.settleFirstVisit();
    std::vector<double> took;
    for (int i = 0; i < runs; ++i)
        took.push_back(page.timedRun());
    return median(took);
}

} // namespace

int main(int argc, char **argv)
{
    g_passOn = qInstallMessageHandler(dropClosedProcessWarnings);
    QApplication app(argc, argv);
    testsupport::setUpPersianApplication();
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRuns;

    std::printf("proxy page, from \"measure again\" to the sorted, painted list (median of %d runs)\n", runs);
    double perServer[2] = {};
    const int sizes[2] = {kShortList, kLongList};
    for (int i = 0; i < 2; ++i) {
        const double ms = settleMs(sizes[i], runs);
        perServer[i] = ms / sizes[i];
        std::printf("  %3d servers: %8.1f ms, %6.2f ms per server\n", sizes[i], ms, perServer[i]);
    }
    const double ratio = perServer[1] / perServer[0];
    std::printf("  per-server cost, %d against %d servers: %.2fx (target at most %.1fx: %s)\n", kLongList, kShortList,
                ratio, kRatioTarget, ratio <= kRatioTarget ? "met" : "missed");
    return 0;
}
