// Proxy benchmark: (1) how long the client's controller takes from the switch,
// with a link in hand, to telling the screens it is connected, the two settings
// writes into the real secure store included, beside v2ray started directly
// with the same configuration; (2) a latency run over 30 servers, three probe
// cores at once, beside ten times one probe of the same run. Not a test: it
// prints figures.
//   bench-proxy [RUNS]   (inside a keyring session: scripts/bench-proxy)
#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/child_process.h"
#include "client/core/keychain_backend.h"
#include "client/core/secure_store_backend.h"
#include "client/core/settings_store.h"
#include "client/proxy/core_config.h"
#include "client/proxy/latency.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_link.h"
#include "client/proxy/running_core.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/sample_panel.h"
#include "tests/support/v2ray_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace tarovel;
using testsupport::V2rayServer;

namespace {

// Serves twice in directStart: as the longest wait for one connection attempt and as the spacing
// between attempts. The hand-started figures can't be finer than about this step.
constexpr int kPollMs = 5;
constexpr int kLatencyServers = 30;

// Takes its values by copy, so sorting leaves the caller's run order alone. An even count averages
// the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4, middle is 2, and (2 + 3) / 2 gives 2.5.
// An empty list gives 0, which main checks for before dividing.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// Times every write, so the settings' share of the connect can be shown.
class TimedStore : public SecureStoreBackend
{
public:
    explicit TimedStore(std::unique_ptr<SecureStoreBackend> inner)
        : m_inner(std::move(inner))
    {
    }

    // Running sum over the writes that completed. controllerStart reads it at the moment of
    // connecting, so it must be taken before later writes add to it.
    double writeMs = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner->read(std::move(key)); }
    QCoro::Task<> write(QString key, QString value) override
    {
        QElapsedTimer clock;
        clock.start();
        // The time spent suspended here counts too, so the figure is the wait a caller sees. If
        // the inner store throws, the addition below is skipped and the exception goes on to the
        // caller.
        co_await m_inner->write(std::move(key), std::move(value));
        writeMs += msSince(clock);
    }
    QCoro::Task<> remove(QString key) override { return m_inner->remove(std::move(key)); }

private:
    std::unique_ptr<SecureStoreBackend> m_inner;
};

// Proves the store with a full round trip of write, read and remove under a name of its own. A
// missing session bus, an exception from any step or a value that reads back differently all count
// as unusable, and main then stops before measuring.
bool secureStoreWorks()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    KeychainBackend store(QStringLiteral("TarovelPanelBench"), std::chrono::milliseconds(3000));
    try {
        testsupport::await(store.write(QStringLiteral("bench_probe"), QStringLiteral("1")));
        const std::optional<QString> back = testsupport::await(store.read(QStringLiteral("bench_probe")));
        // Removed before the comparison, so the probe entry goes even when the value read back is
        // wrong.
        testsupport::await(store.remove(QStringLiteral("bench_probe")));
        return back == QStringLiteral("1");
    } catch (...) {
        return false;
    }
}

// Port 0 lets the system pick an unused port. The listener closes when the function returns, which
// leaves the number for the core to bind.
quint16 freePort()
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    return listener.serverPort();
}

// A core program started by hand with the configuration the client writes,
// its port polled every kPollMs; milliseconds until the port answered, or none.
std::optional<double> directStart(const QString &link, const QString &program, const QStringList &arguments)
{
    const quint16 port = freePort();
    // Built before the clock starts, so only the program's own start, the handover of the
    // configuration and the polling are timed.
    const QByteArray config = buildCoreConfig(buildOutbound(link), port);
    QElapsedTimer clock;
    clock.start();
    QProcess core;
    core.setProgram(program);
    core.setArguments(arguments);
    // An empty environment replaces the inherited one, so settings in the caller's shell don't
    // reach the core and change its start.
    core.setProcessEnvironment(QProcessEnvironment());
    core.setWorkingDirectory(QDir::rootPath());
    core.setStandardOutputFile(QProcess::nullDevice());
    core.setStandardErrorFile(QProcess::nullDevice());
    prepareChildProcess(core);
    core.start();
    if (!core.waitForStarted(5000))
        return std::nullopt;
    core.write(config);
    // Without an event loop running, only this hands the bytes over.
    core.waitForBytesWritten(3000);
    // Closing the channel marks the end of the configuration; a program that reads its standard
    // input to the end would otherwise keep waiting.
    core.closeWriteChannel();
    std::optional<double> took;
    // Gives up after ten seconds or once QProcess reports the core as no longer running; took then
    // stays empty and the caller counts a failure.
    while (msSince(clock) < 10000 && core.state() == QProcess::Running) {
        QElapsedTimer poll;
        poll.start();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(kPollMs)) {
            took = msSince(clock);
            break;
        }
        // A refused connection returns at once, so the rest of the step is slept away. With a step
        // of 5 ms, a refusal after 1 ms sleeps 4 ms, while an attempt that used up the whole step
        // is followed by the next without a pause.
        const qint64 left = kPollMs - poll.elapsed();
        if (left > 0)
            QThread::msleep(left);
    }
    if (!took)
        std::fprintf(stderr, "started by hand: no answer on port %d (state %d)\n", int(port), int(core.state()));
    // The figure is already taken, so the shutdown isn't part of it. Waiting for the end keeps
    // this core from running on into the next measurement.
    core.kill();
    core.waitForFinished(3000);
    return took;
}

struct ConnectRun
{
    double totalMs = 0;
    double settingsMs = 0;
};

// The controller from a link in hand to its changed() with connected set.
std::optional<ConnectRun> controllerStart(const QString &link)
{
    auto timed = std::make_unique<TimedStore>(std::make_unique<KeychainBackend>(QStringLiteral("TarovelPanelBench")));
    // Kept because the unique_ptr is moved into settings on the next line. It is used only while
    // settings is alive; the controller, whose signal handler reads it, is declared later and so
    // destroyed first.
    TimedStore *store = timed.get();
    SettingsStore settings(std::move(timed));
    ApiClient api(settings, ApiClient::Options{QStringLiteral("http://localhost:9/api/app"), {}, {}});
    ProxyController::Backend backend;
    // The link is in hand: nothing is fetched.
    backend.fetchConfig = [link](QString) -> QCoro::Task<QString> { co_return QString(link); };
    ProxyController controller(api, settings, std::move(backend));

    QElapsedTimer clock;
    // Filled by the first changed() that finds the controller connected. Later signals leave it
    // alone, so it holds the first moment of connection and the writes up to then.
    std::optional<ConnectRun> connectedAt;
    QObject::connect(&controller, &ProxyController::changed, &controller, [&] {
        // The writes so far only: the disconnect below writes too.
        if (controller.connected() && !connectedAt)
            connectedAt = ConnectRun{msSince(clock), store->writeMs};
    });
    const ProxyServer server{QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("127.0.0.1"), 9,
                             std::nullopt};
    // Started once the stores, the API client and the controller exist, so their construction
    // stays out of the total.
    clock.start();
    testsupport::await(controller.connect(server));
    // Copied before the disconnect, which could change the controller's error. A run that reached
    // connected but ended with an error is dropped below.
    const std::optional<QString> error = controller.error();
    testsupport::await(controller.disconnect());
    if (!connectedAt || error)
        return std::nullopt;
    return connectedAt;
}

// Per probe: from the start of its core to the end of its stop.
struct ProbeClock
{
    // One clock for all probes. Each start is stored as an offset on it, so probes that overlap
    // can be timed without a clock each; main has to start it before the ping.
    QElapsedTimer clock;
    QHash<const RunningCore *, double> startedAt;
    std::vector<double> probeMs;
    int running = 0;
    int mostAtOnce = 0;
};

QCoro::Task<std::shared_ptr<RunningCore>> timedStart(ProbeClock *probes, QString link, bool fresh)
{
    const double began = msSince(probes->clock);
    // Counted before the start is awaited, so a core still coming up takes a place too. With two
    // running, a third start makes running 3 and raises mostAtOnce to 3.
    if (fresh)
        probes->mostAtOnce = std::max(probes->mostAtOnce, ++probes->running);
    std::shared_ptr<RunningCore> core;
    try {
        core = co_await ProxyCore::start(std::move(link), fresh);
    } catch (...) {
        // A failed start never reaches timedStop, so its place is given back and its time recorded
        // here. The exception is then passed on, leaving the controller to handle it as it would
        // without the timing.
        if (fresh) {
            --probes->running;
            probes->probeMs.push_back(msSince(probes->clock) - began);
        }
        throw;
    }
    // Only fresh cores are entered, so timedStop ignores the others and running goes down only for
    // cores that raised it.
    if (fresh)
        probes->startedAt.insert(core.get(), began);
    co_return core;
}

QCoro::Task<> timedStop(ProbeClock *probes, std::shared_ptr<RunningCore> core)
{
    // Taken before the move empties the shared pointer. Afterwards it serves only as a lookup key
    // and is not dereferenced, since the core may be gone by then.
    const RunningCore *key = core.get();
    co_await ProxyCore::stop(std::move(core));
    const auto started = probes->startedAt.constFind(key);
    if (started != probes->startedAt.constEnd()) {
        --probes->running;
        // Reads the start offset before the entry is removed, as the removal invalidates the
        // iterator. Coming after the awaited stop, the difference includes the shutdown.
        probes->probeMs.push_back(msSince(probes->clock) - *started);
        probes->startedAt.remove(key);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that isn't a number converts to 0 and is raised to 1, as are negative counts.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    if (!V2rayServer::isInstalled()) {
        std::fprintf(stderr, "bench-proxy: %s is missing\n", qPrintable(V2rayServer::kProgram));
        return 1;
    }
    const QString folder = QDir::cleanPath(app.applicationDirPath() + QStringLiteral("/../out"));
    if (!QFileInfo::exists(folder + QStringLiteral("/TarovelCore"))) {
        std::fprintf(stderr, "bench-proxy: %s/TarovelCore is not built\n", qPrintable(folder));
        return 1;
    }
    // timedStart reaches its cores through ProxyCore, so the folder has to be set before the
    // latency run. directStart gets the full program path instead.
    ProxyCore::setProgramFolderForTests(folder);

    testsupport::SamplePanel panel;
    if (!panel.listen()) {
        std::fprintf(stderr, "bench-proxy: the test panel could not listen\n");
        return 1;
    }
    // The server core is given the panel's port, so the panel must already be listening.
    V2rayServer server(V2rayServer::Kind::vlessTcp, panel.server().port());
    if (!server.start()) {
        std::fprintf(stderr, "bench-proxy: the v2ray server core did not start\n");
        return 1;
    }
    const QString link = server.link(QStringLiteral("bench"));
    // The connect as the user sees it writes into the real store: without one there is no figure.
    if (!secureStoreWorks()) {
        std::fprintf(stderr, "bench-proxy: no usable secure store (run it through scripts/bench-proxy)\n");
        return 1;
    }
    std::printf("settings: real secure store (SettingsStore over the keyring)\n");

    // (1) Connect.
    const QStringList v2rayArguments{QStringLiteral("-config"), QStringLiteral("stdin:"), QStringLiteral("-format"),
                                     QStringLiteral("json")};
    const QStringList coreArguments{QStringLiteral("run"), QStringLiteral("-format"), QStringLiteral("json"),
                                    QStringLiteral("-config"), QStringLiteral("stdin:")};
    std::vector<double> controller, settingsShare, direct, adapter;
    // Counts failed measurements, not rounds: one round can add up to three.
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        if (const std::optional<double> took = directStart(link, V2rayServer::kProgram, v2rayArguments))
            direct.push_back(*took);
        else
            ++failed;
        if (const std::optional<double> took =
                directStart(link, folder + QStringLiteral("/TarovelCore"), coreArguments))
            adapter.push_back(*took);
        else
            ++failed;
        if (const std::optional<ConnectRun> run = controllerStart(link)) {
            controller.push_back(run->totalMs);
            // Pushed together with the total, but each list gets its own median, so the two
            // printed figures may come from different runs.
            settingsShare.push_back(run->settingsMs);
            if (qEnvironmentVariableIsSet("BENCH_PROXY_VERBOSE"))
                std::printf("  run %d: controller %.1f ms (writes %.1f ms), v2ray %.1f ms, TarovelCore %.1f ms\n", i + 1,
                            run->totalMs, run->settingsMs, direct.empty() ? 0.0 : direct.back(),
                            adapter.empty() ? 0.0 : adapter.back());
        } else {
            ++failed;
        }
    }
    const double directMedian = median(direct);
    const double controllerMedian = median(controller);
    std::printf("\n(1) switch, link in hand -> changed() connected, %d runs, median (failed runs: %d)\n", runs,
                failed);
    std::printf("  controller, writes included:       %8.1f ms\n", controllerMedian);
    std::printf("  (of it, writes proxy_on, proxy_id: %8.1f ms)\n", median(settingsShare));
    std::printf("  v2ray direct, port polled %d ms:    %8.1f ms\n", kPollMs, directMedian);
    // Where the difference lies: the core program itself, started the same way.
    std::printf("  (TarovelCore by hand, same polling: %8.1f ms)\n", median(adapter));
    const double connectRatio = directMedian > 0 ? controllerMedian / directMedian : 0;
    std::printf("  ratio (goal <= 1.20):              %8.2f  %s\n", connectRatio,
                connectRatio <= 1.2 ? "met" : "NOT met");

    // (2) Latency run.
    auto store = std::make_unique<testsupport::MemorySecureStore>();
    // This part keeps its settings in memory, so keyring writes don't enter the latency figures.
    SettingsStore settings(std::move(store));
    const QString base = QStringLiteral("http://localhost:%1/api/app").arg(panel.server().port());
    ApiClient api(settings, ApiClient::Options{base, {}, {}});
    // Declared before pinger because the backend's callbacks hold its address; it is destroyed
    // after the controller that calls them.
    ProbeClock probes;
    ProxyController::Backend backend;
    backend.fetchConfig = [link](QString) -> QCoro::Task<QString> { co_return QString(link); };
    backend.startCore = [&probes](QString l, bool fresh) { return timedStart(&probes, std::move(l), fresh); };
    backend.stopCore = [&probes](std::shared_ptr<RunningCore> core) { return timedStop(&probes, std::move(core)); };
    ProxyController pinger(api, settings, std::move(backend));
    QList<ProxyServer> servers;
    for (int i = 1; i <= kLatencyServers; ++i) {
        const QString id = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
        // All entries lead to the same server core and differ only in their ids, s01 to s30, which
        // keep their results apart.
        servers << ProxyServer{id, id, QStringLiteral("127.0.0.1"), int(server.port()), std::nullopt};
    }
    probes.clock.start();
    testsupport::await(pinger.ping(servers), 300000);
    const double runMs = msSince(probes.clock);
    int answered = 0;
    for (const ProxyServer &s : servers)
        answered += pinger.pingResults().value(s.id).has_value() ? 1 : 0;
    const double probeMedian = median(probes.probeMs);
    std::printf("\n(2) latency run, %d servers, probe cores at once: at most %d\n", kLatencyServers,
                probes.mostAtOnce);
    std::printf("  panel route through the probe cores: %s\n",
                builtInPanelDomain() == QStringLiteral("localhost")
                    ? "via the server core (panel domain localhost)"
                    : "direct from the probe core (the built-in panel domain is not localhost)");
    std::printf("  servers with a figure: %d of %d; direct: %s\n", answered, kLatencyServers,
                pinger.pingResults().value(kDirectRouteKey).has_value() ? "yes" : "no");
    std::printf("  whole run:                         %8.1f ms\n", runMs);
    std::printf("  one probe (core start..stop), median of %d: %8.1f ms\n", int(probes.probeMs.size()), probeMedian);
    std::printf("  ten times one probe:               %8.1f ms\n", 10 * probeMedian);
    // Thirty servers, three at a time, make ten rounds. With a median probe of 400 ms the
    // yardstick is 4000 ms: a run of 4200 ms gives 1.05 and meets the goal, one of 4600 ms gives
    // 1.15 and doesn't.
    const double runRatio = probeMedian > 0 ? runMs / (10 * probeMedian) : 0;
    std::printf("  ratio (goal <= 1.10):              %8.2f  %s\n", runRatio, runRatio <= 1.1 ? "met" : "NOT met");
    // A missed goal is only printed; the exit code is 1 just for a setup that can't be measured.
    return 0;
}
