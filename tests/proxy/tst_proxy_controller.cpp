// The proxy controller's state machine over fakes that can hold any step,
// its latency run, and one path through the real core process, the real
// seal channel and the sample panel.

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/device_public_key.h"
#include "client/core/settings_store.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_choice.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/running_core.h"
#include "client/proxy/seal_channel_error.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "host/platform/device_key_store.h"
#include "host/seal_channel_host.h"

#include "tests/support/await_task.h"
#include "tests/support/gate.h"
#include "tests/support/processes.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/client_fixture.h"
#include "tests/support/sample_panel.h"
#include "tests/support/test_http_proxy.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace tarovel;
using namespace std::chrono_literals;
using testsupport::ClientFixture;

// QTest data tables look their column types up in Qt's meta-type system, so this type is declared
// here to serve as a column in restoreSaved, readChoice and saveChoice. There an empty optional
// stands for a key that is absent from the store, which is a different case from an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

using testsupport::MemoryKeyStore;

using testsupport::isProcessRunning;

using testsupport::writeAllToStdout;

using testsupport::Gate;

namespace {

// Printed form of an empty optional, and the fallback of Rig::stored for a missing key. Comparing
// as text makes a failed QCOMPARE print a readable value, but a test must not use this very string
// as a real value.
const QString kNone = QStringLiteral("<none>");
const QString kCoreEnded = QStringLiteral("هستهٔ پروکسی اجرا نشد");
// A core on this port counts as the main one: Rig's stopCore fake tells a probe from the main core
// by comparing ports. Probe ports must therefore stay clear of 41000.
constexpr quint16 kMainPort = 41000;
constexpr quint16 kFirstProbePort = 42000;
// The real-core test links this test program under this name, and main compares its own file name
// with it to decide which role to play. Both sides have to use the same constant.
constexpr char kFakeCoreName[] = "TarovelCore";

QString shown(const std::optional<QString> &value)
{
    return value.value_or(kNone);
}

QString shown(const std::optional<int> &value)
{
    return value ? QString::number(*value) : kNone;
}

// Throws the failure a fake step is told to have.
using Thrower = std::function<void()>;

// Captures by value, so the closure can sit in a data row or in a Rig hash long after the
// arguments are gone. An empty status gives an ApiError that carries no HTTP status.
Thrower apiError(const QString &message, std::optional<int> status)
{
    return [=] { throw ApiError(message, status); };
}

// An empty label is replaced, so server("de-1") is labelled "Server de-1". Host and port matter
// only where servers are timed by TCP; the other tests leave them empty and 0.
ProxyServer server(const QString &id, const QString &label = QString(), const QString &host = QString(), int port = 0)
{
    return ProxyServer{id, label.isEmpty() ? QStringLiteral("Server ") + id : label, host, port, std::nullopt};
}

// A stand-in core: a real child process that can die, on a port nobody uses.
std::shared_ptr<RunningCore> spawnCore(quint16 port)
{
    // The sleeping process does not listen on the port; the number is merely what the core
    // reports. Waiting for the start gives it a process id before anyone tries to kill it, and a
    // real process lets the controller see a real end.
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    process->waitForStarted();
    return std::make_shared<RunningCore>(port, std::move(process));
}

void killCore(const std::shared_ptr<RunningCore> &core)
{
    // The check comes first because QProcess reports process id 0 once nothing runs, and kill with
    // 0 signals the caller's whole process group, this test included. SIGKILL returns at once,
    // while QProcess notices the end later, so tests poll exited() or its effects.
    if (core && !core->exited())
        ::kill(pid_t(core->process().processId()), SIGKILL);
}

// A controller over the fixture's store and fakes of the panel's proxy
// endpoints, the core and the measurements. Links are numbered per fetch, so
// a test can tell a fresh link from a cached one.
struct Rig
{
    // Declared first so that it is destroyed last: the controller is built on references to this
    // fixture's api and settings.
    ClientFixture client;

    QList<ProxyServer> servers;
    // Called on each server list fetch when set. It need not throw: restoreSaved uses it to count
    // the fetches.
    Thrower serversFailure;
    // Keyed by server id and run after the fetch was noted but before a link is numbered. A failed
    // fetch thus shows in configFetches without using up a number. Like serversFailure it may
    // return normally, which staleLinkGetsOneFreshTry uses as a hook.
    QHash<QString, Thrower> configFailure;
    // Null lets fetches through after a millisecond; otherwise they wait at the gate. The Rig does
    // not own it, so a test has to open it and await what it holds before the gate goes out of
    // scope.
    Gate *configGate = nullptr;
    QStringList configFetches;
    int linksMade = 0;

    bool coreAvailable = true;
    QHash<QString, Thrower> startFailure;
    Gate *startGate = nullptr;
    // Links, not ids, noted before the gate and before a possible failure, so a start that is held
    // or fails is counted here as well.
    QStringList mainStarts;
    QStringList probeStarts;
    // Raised when a probe start is asked for, lowered when that start fails or when its core is
    // first stopped. The peak shows how many servers the latency run works on at a time.
    int probesInFlight = 0;
    int peakProbesInFlight = 0;
    QList<std::shared_ptr<RunningCore>> cores;
    // Addresses serve as identity here. That works because the cores list keeps a reference to
    // every core handed out, so an address cannot be reused by a later core within the test.
    QSet<RunningCore *> stopped;
    // Tells the latency fake which server lies behind a port. The main port's entry is overwritten
    // by each connect, since every main core gets the same number.
    QHash<quint16, QString> serverOnPort;

    std::optional<int> directMs = 200;
    // Three cases: a figure is the answer, a present but empty entry means no answer, and an id
    // that is not listed answers with 100.
    QHash<QString, std::optional<int>> msOf;
    Gate *measureGate = nullptr;
    std::chrono::milliseconds measureDelay{0};
    QList<std::optional<quint16>> measured;

    // The controller's only clock. It stands still unless a test moves it, so ages such as 59 or
    // 601 seconds are exact and cost no waiting.
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    // Copied into the backend when the controller is built, so a new value takes effect only after
    // rebuild().
    std::chrono::milliseconds healthPeriod{40};

    std::unique_ptr<ProxyController> proxy;
    // busy() as seen by a listener at each change signal. One complete connect or disconnect
    // leaves {true, false}; an extra or missing notification shows up as a different list.
    QList<bool> busyAtChange;

    Rig() { rebuild(); }

    // The controller goes first, so nothing is left to react to the deaths that follow. Each
    // process is then killed and waited for, up to two seconds, so that no QProcess is destroyed
    // while its child still runs.
    ~Rig()
    {
        proxy.reset();
        for (const auto &core : std::as_const(cores)) {
            killCore(core);
            core->process().waitForFinished(2000);
        }
    }

    // Gives the Rig a fresh controller with the present healthPeriod. The listener has the
    // controller as its context object, so it ends with it and the next rebuild does not leave two
    // listeners behind. busyAtChange is not cleared.
    void rebuild()
    {
        proxy = std::make_unique<ProxyController>(*client.api, *client.settings, backend());
        QObject::connect(proxy.get(), &ProxyController::changed, proxy.get(),
                         [this] { busyAtChange << proxy->busy(); });
    }

    static QString linkFor(const QString &id, int n) { return QStringLiteral("vless://%1#%2").arg(id).arg(n); }
    static QString idOf(const QString &link) { return link.section(QLatin1Char('#'), 0, 0).mid(8); }

    // The fakes capture the Rig and read its fields while they run, so a test can change a
    // failure, gate or figure between calls, or during one that is held. healthPeriod is the
    // exception, copied at the end.
    ProxyController::Backend backend()
    {
        ProxyController::Backend b;
        b.fetchServers = [this]() -> QCoro::Task<QList<ProxyServer>> {
            // Even the fastest fake suspends once, so the controller's callers go through the
            // event loop instead of finishing inside the call.
            co_await QCoro::sleepFor(1ms);
            if (serversFailure)
                serversFailure();
            co_return QList<ProxyServer>(servers);
        };
        // The id is taken by value because a coroutine outlives the expression that called it; a
        // reference could dangle after the first suspension.
        b.fetchConfig = [this](QString id) -> QCoro::Task<QString> {
            configFetches << id;
            if (configGate)
                co_await configGate->pass();
            else
                co_await QCoro::sleepFor(1ms);
            // Looked up after the wait, so a failure set while the fetch was held at the gate
            // still applies.
            if (const Thrower fail = configFailure.value(id))
                fail();
            co_return linkFor(id, ++linksMade);
        };
        b.isCoreAvailable = [this] { return coreAvailable; };
        b.startCore = [this](QString link, bool fresh) -> QCoro::Task<std::shared_ptr<RunningCore>> {
            const QString id = idOf(link);
            (fresh ? probeStarts : mainStarts) << link;
            // The link was appended on the line before, so the size already counts this probe: the
            // first one gets 42001, the second 42002. Each probe having its own port is what lets
            // serverOnPort tell them apart.
            const quint16 port = fresh ? quint16(kFirstProbePort + probeStarts.size()) : kMainPort;
            if (fresh) {
                ++probesInFlight;
                peakProbesInFlight = qMax(peakProbesInFlight, probesInFlight);
            }
            if (startGate)
                co_await startGate->pass();
            else
                co_await QCoro::sleepFor(1ms);
            // No core exists after a failed start, so there is nothing stopCore could count down
            // with. The slot is given back here, or the count would stay too high and spoil the
            // peak.
            if (const Thrower fail = startFailure.value(id)) {
                if (fresh)
                    --probesInFlight;
                fail();
            }
            auto core = spawnCore(port);
            serverOnPort.insert(core->port(), id);
            cores << core;
            co_return core;
        };
        // A core may be stopped more than once, or be null. The set makes the probe count drop
        // just once per core, while each call is still passed on to the real ProxyCore::stop.
        b.stopCore = [this](std::shared_ptr<RunningCore> core) -> QCoro::Task<> {
            if (core && !stopped.contains(core.get())) {
                stopped.insert(core.get());
                if (core->port() != kMainPort)
                    --probesInFlight;
            }
            co_await ProxyCore::stop(core);
        };
        // An empty port asks for the direct route. The call is noted before the gate, so a test
        // can see which measurements were begun while they are still held.
        b.measureLatency = [this](std::optional<quint16> port) -> QCoro::Task<std::optional<int>> {
            measured << port;
            if (measureGate)
                co_await measureGate->pass();
            else
                co_await QCoro::sleepFor(measureDelay.count() ? measureDelay : 1ms);
            if (!port)
                co_return std::optional<int>(directMs);
            // Looked up after the wait, so a figure changed during a held measurement counts. For
            // example, port 42001 leads to the id of the first probe's link and from there to its
            // entry in msOf.
            const QString id = serverOnPort.value(*port);
            co_return msOf.contains(id) ? msOf.value(id) : std::optional<int>(100);
        };
        b.now = [this] { return clock; };
        b.healthPeriod = healthPeriod;
        return b;
    }

    void store(const QString &key, const std::optional<QString> &value)
    {
        if (value)
            client.memory->values.insert(key, *value);
        else
            client.memory->values.remove(key);
    }
    QString stored(const QString &key) const { return client.memory->values.value(key, kNone); }

    void connect(const ProxyServer &s) { testsupport::await(proxy->connect(s)); }
    std::shared_ptr<RunningCore> lastCore() const { return cores.isEmpty() ? nullptr : cores.last(); }
    // Counts main and probe cores alike. A killed process still counts until QProcess has noticed
    // its end, hence the QTRY variant where a test does not await the stop itself.
    int runningCores() const
    {
        int n = 0;
        for (const auto &core : cores)
            n += core->exited() ? 0 : 1;
        return n;
    }
};

// ---- the fake core program for the path through the real core ----

void appendLine(const QString &path, const QByteArray &line)
{
    // Opened and closed for each line, so a line has left this process when the function returns
    // and the test process can read it at once.
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

// Started as TarovelCore: an HTTP proxy on the configuration's inbound port
// that notes every target it is asked for in "targets-<pid>" beside itself.
int runFakeCore(int argc, char **argv)
{
    // The role this program plays when started under the core's name. It must come up in a fixed
    // order: read the configuration, listen, note the process id, then report the start.
    QCoreApplication app(argc, argv);
    // Taken from argv[0] because the path of the link itself is wanted. absolutePath does not
    // resolve symbolic links, so the notes land in the test's temporary folder and not beside the
    // real test binary.
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QFile in;
    // readAll on standard input returns once the other side has closed it, so the starter must
    // close its write end after sending the configuration.
    in.open(stdin, QIODevice::ReadOnly);
    const QJsonObject config = QJsonDocument::fromJson(in.readAll()).object();
    const int port =
        config.value(QStringLiteral("inbounds")).toArray().at(0).toObject().value(QStringLiteral("port")).toInt();

    testsupport::TestHttpProxy proxy;
    // Leaves before the start line is written, so a port that is already taken shows as a core
    // that ended without reporting a start.
    if (!proxy.listen(quint16(port)))
        return 3;
    const QString targets = folder + QStringLiteral("/targets-") + pid;
    QObject::connect(&proxy, &testsupport::TestHttpProxy::targetRequested, &proxy,
                     [targets](const QString &target) { appendLine(targets, target.toUtf8()); });
    // Appended in order of start, which the real-core test relies on: the first line is the main
    // core and the last one the newest.
    appendLine(folder + QStringLiteral("/cores"), pid.toLatin1());
    // Written last on purpose. Whoever has read this line can count on the port being open and the
    // process id already standing in "cores".
    writeAllToStdout("2026/01/01 00:00:00 [Warning] core: Xray 1.8.4 started\n");
    return app.exec();
}

// A file that does not exist yet gives an empty list, so tests can poll for lines before the core
// has written its first. Skipping empty parts drops the piece after the final newline, which would
// otherwise make every count one too high.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Lets data rows carry the failure itself. The macro has to stand at global scope, outside the
// unnamed namespace. A default-made Thrower is empty and tests as false, which the tables use for
// "no failure".
Q_DECLARE_METATYPE(Thrower)

class TestProxyController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Thrower>();
    }

    void startsDirect()
    {
        Rig c;
        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->connecting());
        QCOMPARE(shown(c.proxy->proxyId()), kNone);
        QCOMPARE(shown(c.proxy->proxyLabel()), kNone);
        QCOMPARE(shown(c.proxy->error()), kNone);
        // The zeros are the baseline for later counts, such as the opCounter of 1 after a single
        // disconnect.
        QCOMPARE(c.proxy->generation(), 0);
        QCOMPARE(c.proxy->opCounter(), 0);
        QVERIFY(!c.proxy->healthTimerActive());
        QVERIFY(!c.proxy->localProxyPort());
        QVERIFY(c.proxy->coreAvailable());
        QVERIFY(c.proxy->pingResults().isEmpty());
        QVERIFY(!c.proxy->hasFreshPing());
    }

    void connectGoesThroughTheCore()
    {
        Rig c;
        c.connect(server(QStringLiteral("de-1"), QStringLiteral("Frankfurt")));

        QVERIFY(c.proxy->connected());
        QVERIFY(!c.proxy->busy());
        QCOMPARE(c.proxy->localProxyPort(), std::optional<quint16>(kMainPort));
        QCOMPARE(c.client.api->proxyPort(), std::optional<quint16>(kMainPort));
        QCOMPARE(shown(c.proxy->proxyId()), QStringLiteral("de-1"));
        QCOMPARE(shown(c.proxy->proxyLabel()), QStringLiteral("Frankfurt"));
        QCOMPARE(shown(c.proxy->error()), kNone);
        QCOMPARE(c.mainStarts, QStringList{Rig::linkFor(QStringLiteral("de-1"), 1)});
        QVERIFY(c.probeStarts.isEmpty());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
        QCOMPARE(c.stored(SettingsKeys::proxyId), QStringLiteral("de-1"));
        // Exactly two notifications: one when the work begins and one when it is over. Saving the
        // choice adds none of its own.
        QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
        // The link it fetched serves the next ask without a fetch.
        const QString id = QStringLiteral("de-1");
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 1));
        QCOMPARE(c.configFetches.size(), 1);
    }

    void secondConnectWhileTheFirstRunsIsIgnored()
    {
        Rig c;
        Gate gate;
        c.configGate = &gate;
        auto first = c.proxy->connect(server(QStringLiteral("de-1")));
        // Checked without running the event loop: connect marks itself busy before it first
        // suspends, which is what makes an immediate second call see it.
        QVERIFY(c.proxy->busy());
        QVERIFY(c.proxy->connecting());

        // Returns at once, and nothing of it is remembered.
        testsupport::await(c.proxy->connect(server(QStringLiteral("nl-1"))), 100);
        QCOMPARE(c.configFetches, QStringList{QStringLiteral("de-1")});

        gate.open();
        testsupport::await(std::move(first));
        QCOMPARE(shown(c.proxy->proxyId()), QStringLiteral("de-1"));
        QCOMPARE(c.mainStarts.size(), 1);
        QCOMPARE(c.configFetches, QStringList{QStringLiteral("de-1")});
        QCOMPARE(c.stored(SettingsKeys::proxyId), QStringLiteral("de-1"));
    }

    // A reset asked for in one of the calls counts for the whole wait, whichever order the calls
    // come in; a later plain disconnect does not take it back.
    void disconnectDuringAConnectWaitsForItsEnd_data()
    {
        QTest::addColumn<QList<bool>>("calls"); // the reset flag of each disconnect asked during the connect
        QTest::addColumn<bool>("forgetsLinks");
        QTest::newRow("plain") << QList<bool>{false} << false;
        QTest::newRow("reset") << QList<bool>{true} << true;
        QTest::newRow("plain, then reset") << QList<bool>{false, true} << true;
        QTest::newRow("reset, then plain") << QList<bool>{true, false} << true;
        QTest::newRow("plain twice") << QList<bool>{false, false} << false;
    }

    void disconnectDuringAConnectWaitsForItsEnd()
    {
        QFETCH(QList<bool>, calls);
        QFETCH(bool, forgetsLinks);
        Rig c;
        Gate gate;
        c.startGate = &gate;
        const ProxyServer de = server(QStringLiteral("de-1"));
        auto connecting = c.proxy->connect(de);
        // The link has been fetched by now and the connect is held at the start of its core, so
        // the disconnects below arrive in the middle of it.
        QTRY_COMPARE(gate.waiting, 1);

        for (const bool reset : calls)
            testsupport::await(c.proxy->disconnect(reset), 100);
        // Fetched after the reset, before the connect's end: the reset handed
        // on to that end forgets it as well.
        const QString nl = QStringLiteral("nl-1");
        testsupport::await(c.proxy->configFor(nl));
        QVERIFY(c.proxy->busy());
        // Neither side has saved anything: the disconnects left their work to the end of the
        // connect, and the connect has not come as far as saving.
        QVERIFY(c.client.memory->writes.isEmpty());

        gate.open();
        testsupport::await(std::move(connecting));
        // The connect ran to its end, then the disconnect took over.
        QCOMPARE(c.mainStarts.size(), 1);
        QVERIFY(c.lastCore()->exited());
        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->localProxyPort());
        QVERIFY(!c.client.api->proxyPort());
        QVERIFY(!c.proxy->healthTimerActive());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        // The server id can only come from the connect, as a disconnect does not write it. It
        // shows that the connect saved its choice before the waiting disconnect switched it off.
        QCOMPARE(c.stored(SettingsKeys::proxyId), QStringLiteral("de-1"));
        // Every disconnect asked for counts one, and the one carried out at the connect's end adds
        // another: {false, true} gives 3. The connect itself counts nothing.
        QCOMPARE(c.proxy->opCounter(), calls.size() + 1);
        const qsizetype fetches = c.configFetches.size();
        testsupport::await(c.proxy->configFor(de.id));
        testsupport::await(c.proxy->configFor(nl));
        // Two new fetches mean both links were forgotten. Had the reset worked only at the moment
        // it was asked for, the nl-1 link, fetched after it, would still be cached and the
        // difference would be 1.
        QCOMPARE(c.configFetches.size() - fetches, forgetsLinks ? 2 : 0);

        // Handed on once: the next connect stays up.
        c.connect(de);
        QVERIFY(c.proxy->connected());
    }

    void rateLimitedFetch_data()
    {
        QTest::addColumn<bool>("fetchedBefore");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("error");
        const QString limited = QStringLiteral("تعداد درخواست‌ها زیاد است");
        QTest::newRow("429 with an earlier link") << true << 429 << true << kNone;
        QTest::newRow("429 without one") << false << 429 << false << limited;
        QTest::newRow("another status with an earlier link") << true << 503 << false << limited;
    }

    // A connect asks for a new link even when one is cached. Only a 429 makes it fall back on the
    // earlier link; the plain disconnect between the two connects leaves that link in the cache.
    void rateLimitedFetch()
    {
        QFETCH(bool, fetchedBefore);
        QFETCH(int, status);
        QFETCH(bool, connected);
        QFETCH(QString, error);
        Rig c;
        const ProxyServer de = server(QStringLiteral("de-1"));
        if (fetchedBefore) {
            c.connect(de);
            testsupport::await(c.proxy->disconnect());
        }
        c.configFailure.insert(de.id, apiError(QStringLiteral("تعداد درخواست‌ها زیاد است"), status));
        c.connect(de);

        QCOMPARE(c.proxy->connected(), connected);
        QCOMPARE(shown(c.proxy->error()), error);
        // The failed fetch used up no number, so "#1" can only be the link from the first connect.
        // In the other rows no further core was started, which leaves one start or none.
        if (connected)
            QCOMPARE(c.mainStarts.last(), Rig::linkFor(de.id, 1));
        else
            QCOMPARE(c.mainStarts.size(), fetchedBefore ? 1 : 0);
    }

    // ApiError and ProxyTextError bring the text that is shown. A SealChannelError gets one fixed
    // text whatever its code, and the remaining kinds get the generic one, so their internal
    // wording does not reach the user.
    void failureTextByKind_data()
    {
        QTest::addColumn<QString>("step"); // which fake fails
        QTest::addColumn<Thrower>("failure");
        QTest::addColumn<QString>("error");
        const QString generic = ProxyController::connectFailedText;
        QTest::newRow("api error") << "config" << apiError(QStringLiteral("سرور در دسترس نیست"), 500)
                                   << QStringLiteral("سرور در دسترس نیست");
        QTest::newRow("api error without status")
            << "config" << apiError(QStringLiteral("کانفیگ این سرور دریافت نشد"), std::nullopt)
            << QStringLiteral("کانفیگ این سرور دریافت نشد");
        QTest::newRow("host could not open") << "config" << Thrower([] { throw SealChannelError("seal"); })
                                             << ProxyController::sealFailedText;
        QTest::newRow("host refused the call") << "config" << Thrower([] { throw SealChannelError("args"); })
                                               << ProxyController::sealFailedText;
        QTest::newRow("sealed format text") << "config" << Thrower([] {
            throw ProxyTextError(ProxyApi::unknownSealedFormatText);
        }) << ProxyApi::unknownSealedFormatText;
        QTest::newRow("answer of the wrong shape")
            << "config" << Thrower([] { throw FormatError(QStringLiteral("not an object")); }) << generic;
        QTest::newRow("core ended") << "start" << Thrower([] { throw ProxyTextError(kCoreEnded); }) << kCoreEnded;
        QTest::newRow("unreadable link") << "start" << Thrower([] { throw FormatError(QStringLiteral("%zz")); })
                                         << generic;
        QTest::newRow("launch failed") << "start" << Thrower([] { throw LocalError(QStringLiteral("exec")); })
                                       << generic;
        // The empty Thrower is not used: for this step the test switches coreAvailable off, and
        // the connect fails without any fake having to throw.
        QTest::newRow("core missing") << "available" << Thrower() << ProxyController::coreUnavailableText;
    }

    void failureTextByKind()
    {
        QFETCH(QString, step);
        QFETCH(Thrower, failure);
        QFETCH(QString, error);
        Rig c;
        const ProxyServer de = server(QStringLiteral("de-1"));
        if (step == QLatin1String("config"))
            c.configFailure.insert(de.id, failure);
        else if (step == QLatin1String("start"))
            c.startFailure.insert(de.id, failure);
        else
            c.coreAvailable = false;
        c.connect(de);

        QCOMPARE(shown(c.proxy->error()), error);
        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->connecting());
        QVERIFY(!c.client.api->proxyPort());
        // Never chosen, since it never connected.
        QCOMPARE(shown(c.proxy->proxyId()), kNone);
        QVERIFY(c.client.memory->writes.isEmpty());
        QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
    }

    // The rows differ by the order of work in a switch. B's link is fetched while A's core still
    // runs, so a failure there costs nothing; A's core is stopped before B's starts, so a failure
    // there leaves no connection.
    void switchingToAServerThatFails_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("keepsA");
        QTest::newRow("B's link cannot be fetched") << "config" << true;
        QTest::newRow("B's core does not start") << "start" << false;
    }

    void switchingToAServerThatFails()
    {
        QFETCH(QString, step);
        QFETCH(bool, keepsA);
        Rig c;
        const ProxyServer a = server(QStringLiteral("de-1"), QStringLiteral("A"));
        const ProxyServer b = server(QStringLiteral("nl-1"), QStringLiteral("B"));
        c.connect(a);
        // Kept before the switch, since lastCore() may point at another core afterwards and the
        // test needs to know what became of this one.
        const auto coreA = c.lastCore();
        if (step == QLatin1String("config"))
            c.configFailure.insert(b.id, apiError(QStringLiteral("خطای سرور"), 500));
        else
            c.startFailure.insert(b.id, [] { throw ProxyTextError(kCoreEnded); });
        c.connect(b);

        QCOMPARE(shown(c.proxy->error()), keepsA ? QStringLiteral("خطای سرور") : kCoreEnded);
        QCOMPARE(c.proxy->connected(), keepsA);
        QCOMPARE(!coreA->exited(), keepsA);
        QCOMPARE(c.proxy->localProxyPort(), keepsA ? std::optional<quint16>(kMainPort) : std::nullopt);
        QCOMPARE(c.client.api->proxyPort(), keepsA ? std::optional<quint16>(kMainPort) : std::nullopt);
        QCOMPARE(shown(c.proxy->proxyLabel()), keepsA ? QStringLiteral("A") : kNone);
        // The id stays A's either way; the saved choice too.
        QCOMPARE(shown(c.proxy->proxyId()), a.id);
        QCOMPARE(c.stored(SettingsKeys::proxyId), a.id);
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
    }

    // The core is already up when saving the choice fails. The failure is shown as an error but
    // does not take the connection down, and it must not skip the start of the health timer
    // either.
    void settingsWriteFailureAfterConnectKeepsTheCoreWatched()
    {
        Rig c;
        c.client.memory->failWrite.insert(SettingsKeys::proxyOn);
        const ProxyServer de = server(QStringLiteral("de-1"));
        c.connect(de);

        QVERIFY(c.proxy->connected());
        QCOMPARE(c.proxy->localProxyPort(), std::optional<quint16>(kMainPort));
        QCOMPARE(shown(c.proxy->error()), ProxyController::connectFailedText);

        // Watched: the core's end is noticed and mended by the next tick.
        c.client.memory->failWrite.clear();
        killCore(c.lastCore());
        QTRY_COMPARE(c.mainStarts.size(), 2);
        QTRY_VERIFY(c.proxy->connected() && !c.proxy->busy());
        // The successful reconnect clears the error left by the failed save, and saves the choice
        // this time.
        QCOMPARE(shown(c.proxy->error()), kNone);
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
    }

    void healthTickReconnectsOnceWithAFreshLink_data()
    {
        QTest::addColumn<Thrower>("reconnectFailure"); // empty: the reconnect works
        QTest::addColumn<QString>("error");
        QTest::newRow("reconnects") << Thrower() << kNone;
        QTest::newRow("link fetch fails") << apiError(QStringLiteral("اینترنت قطع است"), std::nullopt)
                                          << QStringLiteral("اینترنت قطع است");
    }

    void healthTickReconnectsOnceWithAFreshLink()
    {
        QFETCH(Thrower, reconnectFailure);
        QFETCH(QString, error);
        Rig c;
        const ProxyServer de = server(QStringLiteral("de-1"), QStringLiteral("Frankfurt"));
        c.connect(de);
        if (reconnectFailure)
            c.configFailure.insert(de.id, reconnectFailure);
        c.busyAtChange.clear();
        killCore(c.lastCore());

        // The second fetch comes from the health tick: a reconnect does not reuse the cached link
        // 1 but asks for a new one.
        QTRY_COMPARE(c.configFetches.size(), 2);
        QTRY_VERIFY(!c.proxy->busy());
        // Four periods of 40 ms, so 160 ms in which a repeated try would have had its chance to
        // show up as a third fetch.
        QTest::qWait(int(c.healthPeriod.count()) * 4);
        // Once: no second try, also when the first failed.
        QCOMPARE(c.configFetches.size(), 2);
        QCOMPARE(shown(c.proxy->error()), error);
        QCOMPARE(shown(c.proxy->proxyId()), de.id);
        if (!reconnectFailure) {
            QVERIFY(c.proxy->connected());
            QCOMPARE(c.mainStarts, (QStringList{Rig::linkFor(de.id, 1), Rig::linkFor(de.id, 2)}));
            QCOMPARE(c.proxy->localProxyPort(), std::optional<quint16>(kMainPort));
            QCOMPARE(shown(c.proxy->proxyLabel()), QStringLiteral("Frankfurt"));
            // The new core is watched in its turn.
            killCore(c.lastCore());
            QTRY_COMPARE(c.mainStarts.size(), 3);
            return;
        }
        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->localProxyPort());
        QVERIFY(!c.client.api->proxyPort());
        QVERIFY(!c.proxy->healthTimerActive());
        // The failure carries no 429, so the cached link is no fallback and no second core is
        // started. With the timer stopped, nothing tries again on its own.
        QCOMPARE(c.mainStarts.size(), 1);
        // Only a disconnect switches the saved choice off; the next start tries again.
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
        QCOMPARE(c.busyAtChange.last(), false);
    }

    // Without a core, and again with a living one, the check must leave no trace: no notification
    // and no second fetch. Otherwise listeners would be woken at every tick.
    void healthCheckActsOnlyOnAnEndedCore()
    {
        Rig c;
        testsupport::await(c.proxy->checkHealth());
        QVERIFY(c.busyAtChange.isEmpty());

        c.connect(server(QStringLiteral("de-1")));
        c.busyAtChange.clear();
        testsupport::await(c.proxy->checkHealth());
        QVERIFY(c.busyAtChange.isEmpty());
        QCOMPARE(c.configFetches.size(), 1);
    }

    void healthCheckOverlappingADisconnectDoesNotReconnect_data()
    {
        QTest::addColumn<bool>("disconnectFirst");
        QTest::newRow("disconnect already running") << true;
        QTest::newRow("disconnect during the reconnect") << false;
    }

    void healthCheckOverlappingADisconnectDoesNotReconnect()
    {
        QFETCH(bool, disconnectFirst);
        Rig c;
        // An hour keeps the timer out of the way, so the explicit checkHealth() calls are the only
        // checks. The controller copied the old period when it was built, hence the rebuild.
        c.healthPeriod = 1h;
        c.rebuild();
        const ProxyServer de = server(QStringLiteral("de-1"));
        c.connect(de);
        killCore(c.lastCore());
        // The check looks at whether the core has exited, which QProcess learns only through the
        // event loop. Without this wait it could still take the killed core for a living one.
        QTRY_VERIFY(c.lastCore()->exited());

        if (disconnectFirst) {
            // The slow store holds the disconnect in its settings write, so the check meets a
            // controller that is busy and has to return without fetching.
            c.client.memory->delayMs = 50;
            auto disconnecting = c.proxy->disconnect();
            testsupport::await(c.proxy->checkHealth(), 100);
            testsupport::await(std::move(disconnecting));
        } else {
            Gate gate;
            // The gate lives in this block alone, so nothing after it may fetch a link. The
            // disconnect arrives while the reconnect waits for its link, and is carried out when
            // the reconnect ends.
            c.configGate = &gate;
            auto checking = c.proxy->checkHealth();
            QTRY_COMPARE(gate.waiting, 1);
            testsupport::await(c.proxy->disconnect(), 100);
            gate.open();
            testsupport::await(std::move(checking));
        }

        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->localProxyPort());
        QVERIFY(!c.client.api->proxyPort());
        QVERIFY(!c.proxy->healthTimerActive());
        QCOMPARE(c.runningCores(), 0);
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        // One fetch is the first connect's. The second exists only where the check had begun its
        // reconnect before the disconnect came.
        QCOMPARE(c.configFetches.size(), disconnectFirst ? 1 : 2);
    }

    void disconnectSwitchesOffAndNotifies_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("plain") << false;
        QTest::newRow("with reset") << true;
    }

    void disconnectSwitchesOffAndNotifies()
    {
        QFETCH(bool, reset);
        Rig c;
        c.connect(server(QStringLiteral("de-1")));
        const auto core = c.lastCore();
        c.busyAtChange.clear();
        c.client.memory->delayMs = 20;

        testsupport::await(c.proxy->disconnect(reset));
        QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
        QVERIFY(core->exited());
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->connected());
        QVERIFY(!c.proxy->localProxyPort());
        QVERIFY(!c.client.api->proxyPort());
        QVERIFY(!c.proxy->healthTimerActive());
        QCOMPARE(shown(c.proxy->proxyLabel()), kNone);
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        // Switching off keeps the last server for the next time.
        QCOMPARE(c.stored(SettingsKeys::proxyId), QStringLiteral("de-1"));
        QCOMPARE(shown(c.proxy->proxyId()), QStringLiteral("de-1"));
        // The single write is the connect's. The disconnect saves "off" without an id, which
        // leaves the stored one alone.
        QCOMPARE(c.client.memory->writes.value(SettingsKeys::proxyId), 1);
        QCOMPARE(c.proxy->opCounter(), 1);
        // Only a reset forgets the link the connect fetched.
        testsupport::await(c.proxy->configFor(QStringLiteral("de-1")));
        QCOMPARE(c.configFetches.size(), reset ? 2 : 1);
    }

    void failedWriteReachesTheCallerAfterBusyClears()
    {
        Rig c;
        const QString id = QStringLiteral("de-1");
        // Puts link 1 in the cache so that the reset below has something to forget.
        testsupport::await(c.proxy->configFor(id));
        c.client.memory->failWrite.insert(SettingsKeys::proxyOn);
        bool thrown = false;
        // Written out instead of using the exception macro because the state has to be looked at
        // inside the catch, at the moment the caller learns of the failure.
        try {
            testsupport::await(c.proxy->disconnect(true));
        } catch (const LocalError &) {
            thrown = true;
            // Listeners heard the end before the caller heard of the failure.
            QVERIFY(!c.proxy->busy());
            QCOMPARE(c.busyAtChange, (QList<bool>{true, false}));
        }
        QVERIFY(thrown);
        // The reset took effect all the same: the link is fetched anew.
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 2));
        QVERIFY(!c.proxy->connected());

        // The controller is not stuck: the next disconnect runs again.
        c.client.memory->failWrite.clear();
        testsupport::await(c.proxy->disconnect());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("0"));
        // Two disconnects, each with its {true, false}. The failed one notified just as completely
        // as the good one.
        QCOMPARE(c.busyAtChange.size(), 4);
    }

    void deferredDisconnectFailureReachesTheConnectCaller()
    {
        Rig c;
        Gate gate;
        c.configGate = &gate;
        auto connecting = c.proxy->connect(server(QStringLiteral("de-1")));
        testsupport::await(c.proxy->disconnect(), 100);
        // Set after the disconnect was asked for and before the connect goes on. The connect's own
        // failed save becomes an error text; the failure of the disconnect that follows is thrown,
        // and the connect's caller is the one still waiting to receive it.
        c.client.memory->failWrite.insert(SettingsKeys::proxyOn);
        gate.open();
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(std::move(connecting)));
        QVERIFY(!c.proxy->busy());
        QVERIFY(!c.proxy->connected());
        QCOMPARE(c.runningCores(), 0);
    }

    void disconnectDuringADisconnect()
    {
        Rig c;
        const QString id = QStringLiteral("de-1");
        testsupport::await(c.proxy->configFor(id));
        // The first disconnect is held for 150 ms in its write, while the second gets only 50 to
        // return. Had it waited for the first, the limit would be hit.
        c.client.memory->delayMs = 150;
        auto first = c.proxy->disconnect();
        QVERIFY(c.proxy->busy());
        // Returns at once; only its reset takes effect, and is told at once.
        testsupport::await(c.proxy->disconnect(true), 50);
        QCOMPARE(c.proxy->opCounter(), 2);
        QVERIFY(c.proxy->busy());
        // The second entry is the reset's own notification, sent while the first disconnect is
        // still busy. Listeners can drop forgotten results without waiting for the end.
        QCOMPARE(c.busyAtChange, (QList<bool>{true, true}));
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 2));
        testsupport::await(std::move(first));
        // One write for two calls: the second disconnect did not run the switch-off again.
        QCOMPARE(c.client.memory->writes.value(SettingsKeys::proxyOn), 1);
        QCOMPARE(c.busyAtChange, (QList<bool>{true, true, false}));

        // Nothing is left to hand on: the next connect stays up.
        c.client.memory->delayMs = 0;
        c.connect(server(id));
        QVERIFY(c.proxy->connected());
    }

    void configForServesTheCacheUnlessFresh()
    {
        Rig c;
        const QString id = QStringLiteral("de-1");
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 1));
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 1));
        QCOMPARE(c.configFetches.size(), 1);
        QCOMPARE(testsupport::await(c.proxy->configFor(id, true)), Rig::linkFor(id, 2));
        // The fresh link replaces the cached one.
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 2));
        QCOMPARE(c.configFetches.size(), 2);
    }

    void linkFetchedAcrossAResetIsNotCached()
    {
        Rig c;
        Gate gate;
        c.configGate = &gate;
        const QString id = QStringLiteral("de-1");
        auto fetching = c.proxy->configFor(id);
        // Fetching a link does not make the controller busy, so this disconnect runs to its end
        // while the fetch is still held. The link then arrives for a state that has since been
        // reset.
        testsupport::await(c.proxy->disconnect(true));
        gate.open();
        // The caller still gets its link; the cache stays empty.
        QCOMPARE(testsupport::await(std::move(fetching)), Rig::linkFor(id, 1));
        QCOMPARE(testsupport::await(c.proxy->configFor(id)), Rig::linkFor(id, 2));
    }

    // The list is fetched only for a stored "1" together with an id. A server missing from the
    // list switches the saved choice off, while a failed list leaves "1" in place because it says
    // nothing about the server.
    void restoreSaved_data()
    {
        QTest::addColumn<std::optional<QString>>("on");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<bool>("listFails");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("storedOn");
        QTest::addColumn<int>("listFetches");
        const std::optional<QString> none;
        const std::optional<QString> one(QStringLiteral("1"));
        const std::optional<QString> listed(QStringLiteral("nl-1"));
        const std::optional<QString> gone(QStringLiteral("fr-9"));
        QTest::newRow("on, still listed") << one << listed << false << true << kNone << "1" << 1;
        QTest::newRow("on, no longer listed")
            << one << gone << false << false << ProxyController::savedServerGoneText << "0" << 1;
        QTest::newRow("on, list fails") << one << listed << true << false << kNone << "1" << 1;
        QTest::newRow("off") << std::optional<QString>("0") << listed << false << false << kNone << "0" << 0;
        QTest::newRow("on written otherwise") << std::optional<QString>("true") << listed << false << false << kNone
                                              << "true" << 0;
        QTest::newRow("never switched") << none << listed << false << false << kNone << kNone << 0;
        QTest::newRow("on without server") << one << none << false << false << kNone << "1" << 0;
    }

    void restoreSaved()
    {
        QFETCH(std::optional<QString>, on);
        QFETCH(std::optional<QString>, id);
        QFETCH(bool, listFails);
        QFETCH(bool, connected);
        QFETCH(QString, error);
        QFETCH(QString, storedOn);
        QFETCH(int, listFetches);
        Rig c;
        int fetches = 0;
        c.servers = {server(QStringLiteral("de-1")), server(QStringLiteral("nl-1"), QStringLiteral("Amsterdam"))};
        // Serves as a counter in every row and throws in just one.
        c.serversFailure = [&] {
            ++fetches;
            if (listFails)
                throw ApiError(QStringLiteral("خطا"), 500);
        };
        c.store(SettingsKeys::proxyOn, on);
        c.store(SettingsKeys::proxyId, id);

        testsupport::await(c.proxy->restoreSaved());
        QCOMPARE(fetches, listFetches);
        // The saved id is shown in every row, also when the proxy stays off, so the last server is
        // known without being connected.
        QCOMPARE(shown(c.proxy->proxyId()), shown(id));
        QCOMPARE(c.proxy->connected(), connected);
        QCOMPARE(shown(c.proxy->error()), error);
        QVERIFY(!c.proxy->busy());
        QCOMPARE(c.stored(SettingsKeys::proxyOn), storedOn);
        // The saved server stays saved.
        QCOMPARE(c.stored(SettingsKeys::proxyId), shown(id));
        if (connected)
            QCOMPARE(shown(c.proxy->proxyLabel()), QStringLiteral("Amsterdam"));
        else
            QVERIFY(c.mainStarts.isEmpty());
    }

    void restoreReadFailurePropagates()
    {
        Rig c;
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-1"));
        c.client.memory->failRead.insert(SettingsKeys::proxyOn);
        QVERIFY_THROWS_EXCEPTION(LocalError, testsupport::await(c.proxy->restoreSaved()));
        // The id could be read, yet nothing of it is taken over: a failed read leaves the
        // controller as it was.
        QCOMPARE(shown(c.proxy->proxyId()), kNone);
    }

    // Nothing but the exact text "1" means on. Other spellings, padding and an empty value all
    // read as off.
    void readChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("on");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one") << std::optional<QString>("1") << true;
        QTest::newRow("zero") << std::optional<QString>("0") << false;
        QTest::newRow("true") << std::optional<QString>("true") << false;
        QTest::newRow("padded") << std::optional<QString>(" 1") << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("absent") << std::optional<QString>() << false;
    }

    void readChoice()
    {
        QFETCH(std::optional<QString>, on);
        QFETCH(bool, expected);
        Rig c;
        c.store(SettingsKeys::proxyOn, on);
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-9"));
        const ProxyChoice choice = testsupport::await(readProxyChoice(*c.client.settings));
        QCOMPARE(choice.on, expected);
        QCOMPARE(shown(choice.proxyId), QStringLiteral("srv-9"));
    }

    // An empty id means "leave the stored one", not "remove it": with srv-1 stored, saving on
    // without an id gives "1" and still srv-1.
    void saveChoice_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("storedOn");
        QTest::addColumn<QString>("storedId");
        QTest::newRow("on with server") << true << std::optional<QString>("srv-2") << "1" << "srv-2";
        QTest::newRow("on without server") << true << std::optional<QString>() << "1" << "srv-1";
        QTest::newRow("off keeps the server") << false << std::optional<QString>() << "0" << "srv-1";
        QTest::newRow("off with server") << false << std::optional<QString>("srv-3") << "0" << "srv-3";
    }

    void saveChoice()
    {
        QFETCH(bool, on);
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, storedOn);
        QFETCH(QString, storedId);
        Rig c;
        c.store(SettingsKeys::proxyId, QStringLiteral("srv-1"));
        testsupport::await(saveProxyChoice(*c.client.settings, on, id));
        QCOMPARE(c.stored(SettingsKeys::proxyOn), storedOn);
        QCOMPARE(c.stored(SettingsKeys::proxyId), storedId);
    }

    void saveChoiceFailurePropagates()
    {
        Rig c;
        c.client.memory->failWrite.insert(SettingsKeys::proxyId);
        QVERIFY_THROWS_EXCEPTION(LocalError,
                                 testsupport::await(saveProxyChoice(*c.client.settings, true, QStringLiteral("srv-2"))));
        // "proxy_on" was written first.
        QCOMPARE(c.stored(SettingsKeys::proxyOn), QStringLiteral("1"));
    }

    // ---- the latency run ----

    void pingMeasuresDirectAndEveryServer()
    {
        Rig c;
        // Long enough for the probes to overlap. With measurements that end at once, a peak of 3
        // would depend on timing.
        c.measureDelay = 20ms;
        QList<ProxyServer> list;
        for (int i = 1; i <= 7; ++i)
            list << server(QStringLiteral("s%1").arg(i));
        for (int i = 1; i <= 7; ++i)
            c.msOf.insert(QStringLiteral("s%1").arg(i), 100 + i);

        testsupport::await(c.proxy->ping(list));
        // Three at once, never more, each on a probe core of its own.
        QCOMPARE(c.peakProbesInFlight, 3);
        QCOMPARE(c.probeStarts.size(), 7);
        QCOMPARE(c.stopped.size(), 7);
        QCOMPARE(c.runningCores(), 0);
        // Seven servers and the direct route, which has an entry under a key of its own.
        QCOMPARE(c.proxy->pingResults().size(), 8);
        QCOMPARE(shown(c.proxy->pingResults().value(kDirectRouteKey)), QStringLiteral("200"));
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(shown(c.proxy->pingResults().value(QStringLiteral("s%1").arg(i))), QString::number(100 + i));
        QVERIFY(c.proxy->coreAvailable());
        QCOMPARE(shown(c.proxy->pingError()), kNone);
        QVERIFY(!c.proxy->pingRunning());
        QCOMPARE(c.proxy->lastPingAt(), std::optional<QDateTime>(c.clock));
        QVERIFY(c.proxy->hasFreshPing());
        // The limit lies at 60 seconds: at 59 the figures are still fresh, and one second later,
        // at exactly 60, they are not.
        c.clock = c.clock.addSecs(59);
        QVERIFY(c.proxy->hasFreshPing());
        c.clock = c.clock.addSecs(1);
        QVERIFY(!c.proxy->hasFreshPing());
    }

    // The last column is compared with the number of link fetches. Three servers are begun at
    // once, so when B stops the run A, B and C were fetched and D and E are left out, which gives
    // 3. Where the run goes on, it is 5.
    void pingOutcomePerServer_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<Thrower>("failure");
        QTest::addColumn<QString>("b"); // B's entry: a figure, "<none>" for no answer, "-" for not measured
        QTest::addColumn<QString>("pingError");
        QTest::addColumn<int>("measuredServers");
        QTest::newRow("404: no answer, the others go on")
            << "config" << apiError(QStringLiteral("یافت نشد"), 404) << kNone << kNone << 5;
        QTest::newRow("other api error stops the run")
            << "config" << apiError(QStringLiteral("خطای شبکه"), std::nullopt) << "-" << QStringLiteral("خطای شبکه") << 3;
        QTest::newRow("host could not open")
            << "config" << Thrower([] { throw SealChannelError("seal"); }) << "-" << ProxyController::sealFailedText
            << 3;
        QTest::newRow("any other failure")
            << "config" << Thrower([] { throw FormatError(QStringLiteral("x")); }) << "-"
            << ProxyController::sealFailedText << 3;
        QTest::newRow("probe core does not start")
            << "start" << Thrower([] { throw ProxyTextError(kCoreEnded); }) << kNone << kNone << 5;
        QTest::newRow("no answer through the probe") << "measure" << Thrower() << kNone << kNone << 5;
    }

    void pingOutcomePerServer()
    {
        QFETCH(QString, step);
        QFETCH(Thrower, failure);
        QFETCH(QString, b);
        QFETCH(QString, pingError);
        QFETCH(int, measuredServers);
        Rig c;
        // One worker at a time reaches B while A and C are being measured.
        Gate gate;
        c.measureGate = &gate;
        const QList<ProxyServer> list{server(QStringLiteral("a")), server(QStringLiteral("b")), server(QStringLiteral("c")),
                                      server(QStringLiteral("d")), server(QStringLiteral("e"))};
        if (step == QLatin1String("config"))
            c.configFailure.insert(QStringLiteral("b"), failure);
        else if (step == QLatin1String("start"))
            c.startFailure.insert(QStringLiteral("b"), failure);
        else
            c.msOf.insert(QStringLiteral("b"), std::nullopt);

        auto running = c.proxy->ping(list);
        // The direct route, A and C wait in their measurement while B's outcome lands.
        QTRY_VERIFY(gate.waiting >= 3);
        QTest::qWait(30);
        gate.open();
        testsupport::await(std::move(running));

        const PingResults &results = c.proxy->pingResults();
        // A plain value() would give an empty optional for a missing key too. Asking contains()
        // first separates "measured, no answer" from "not measured".
        QCOMPARE(results.contains(QStringLiteral("b")) ? shown(results.value(QStringLiteral("b"))) : QStringLiteral("-"),
                 b);
        QCOMPARE(shown(c.proxy->pingError()), pingError);
        QCOMPARE(c.configFetches.size(), measuredServers);
        // A measurement that was under way when B failed is still finished and kept; stopping the
        // run only keeps new servers from being begun.
        QCOMPARE(shown(results.value(QStringLiteral("a"))), QStringLiteral("100"));
        QCOMPARE(shown(results.value(kDirectRouteKey)), QStringLiteral("200"));
        QCOMPARE(c.runningCores(), 0);
    }

    void connectedServerIsMeasuredThroughItsCore()
    {
        Rig c;
        c.connect(server(QStringLiteral("de-1")));
        c.msOf.insert(QStringLiteral("de-1"), 80);
        testsupport::await(c.proxy->ping({server(QStringLiteral("de-1")), server(QStringLiteral("nl-1"))}));

        // Number 1 went to the connect, so number 2 for nl-1 shows that de-1 needed neither a
        // fetch nor a probe core. Its figure comes through the main port.
        QCOMPARE(c.probeStarts, QStringList{Rig::linkFor(QStringLiteral("nl-1"), 2)});
        QVERIFY(c.measured.contains(std::optional<quint16>(kMainPort)));
        QCOMPARE(shown(c.proxy->pingResults().value(QStringLiteral("de-1"))), QStringLiteral("80"));
        QVERIFY(c.proxy->connected());
        QCOMPARE(c.cores.first()->port(), kMainPort);
        QVERIFY(!c.cores.first()->exited());
    }

    void aResetDuringARunDropsItsResultsAndStopsItsProbes_data()
    {
        QTest::addColumn<bool>("duringConnect");
        QTest::newRow("while idle") << false;
        QTest::newRow("while a connect runs") << true;
    }

    void aResetDuringARunDropsItsResultsAndStopsItsProbes()
    {
        QFETCH(bool, duringConnect);
        Rig c;
        Gate gate;
        c.measureGate = &gate;
        auto running = c.proxy->ping({server(QStringLiteral("a")), server(QStringLiteral("b"))});
        // The direct route and both servers, each server behind a probe core of its own.
        QTRY_COMPARE(gate.waiting, 3);
        QCOMPARE(c.runningCores(), 2);
        // Holds a task only in the row that starts a connect, so that it can be awaited further
        // down.
        std::optional<QCoro::Task<>> connecting;
        if (duringConnect) {
            // Held in saving its choice, with its core already up.
            c.client.memory->delayMs = 200;
            connecting.emplace(c.proxy->connect(server(QStringLiteral("de-1"))));
            QTRY_VERIFY(c.proxy->connected());
        }

        testsupport::await(c.proxy->disconnect(true), 100);
        // At once, even with the connect still going.
        QCOMPARE(c.stopped.size(), 2);
        QVERIFY(c.proxy->pingResults().isEmpty());
        // The core left over in the connect row is the main one, which stays until the connect has
        // ended and the waiting disconnect stops it.
        QTRY_COMPARE(c.runningCores(), duringConnect ? 1 : 0);
        if (connecting) {
            QVERIFY(c.proxy->busy());
            testsupport::await(std::move(*connecting));
            QVERIFY(!c.proxy->connected());
            QCOMPARE(c.runningCores(), 0);
        }

        gate.open();
        testsupport::await(std::move(running));
        QVERIFY(c.proxy->pingResults().isEmpty());
        // The probes were taken away by the reset, not by a fault, so the run ends without an
        // error. The two starts counted below show that it did not begin a probe again.
        QCOMPARE(shown(c.proxy->pingError()), kNone);
        QVERIFY(!c.proxy->pingRunning());
        QVERIFY(!c.proxy->hasFreshPing());
        QCOMPARE(c.probeStarts.size(), 2);
    }

    void pingsJoinOrChainByGeneration()
    {
        Rig c;
        Gate gate;
        c.measureGate = &gate;
        const QList<ProxyServer> list{server(QStringLiteral("a"))};
        auto first = c.proxy->ping(list);
        auto joined = c.proxy->ping(list);
        // The direct route and the one server. Two separate runs would have put four measurements
        // at the gate.
        QTRY_COMPARE(gate.waiting, 2);
        // One run: the direct route is measured once.
        QCOMPARE(c.measured.count(std::nullopt), 1);

        testsupport::await(c.proxy->disconnect(true));
        auto chained = c.proxy->ping(list);
        // Still the old run: the new one waits for its end.
        QCOMPARE(c.measured.size(), 2);

        // Taken away before the old run is released, so that the chained run, which begins after
        // it, measures without a gate.
        c.measureGate = nullptr;
        gate.open();
        testsupport::await(std::move(first));
        testsupport::await(std::move(joined));
        testsupport::await(std::move(chained));
        // One direct measurement per run: the joined call started none.
        QCOMPARE(c.measured.count(std::nullopt), 2);
        // The chained run measured for the new generation: its figures stay.
        QCOMPARE(c.proxy->pingResults().size(), 2);
        QVERIFY(c.proxy->hasFreshPing());
    }

    // The callers waiting for a run end with it even when the controller goes
    // right after its end, before their wake-up has been delivered.
    void pingCallersEndWhenTheControllerGoesAfterTheRun()
    {
        Rig c;
        QObject::connect(c.proxy.get(), &ProxyController::pingRunEnded, c.proxy.get(), [&c] {
            // Queued ahead of whatever the run's end queues for its callers.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&c] { c.proxy.reset(); }, Qt::QueuedConnection);
        });
        const QList<ProxyServer> list{server(QStringLiteral("a"))};
        auto first = c.proxy->ping(list);
        auto joined = c.proxy->ping(list);
        // The limit turns a caller that is never woken into a failed test instead of one that
        // hangs.
        testsupport::await(std::move(first), 10000);
        testsupport::await(std::move(joined), 10000);
        QVERIFY(!c.proxy);
    }

    // A link may be up to 600 seconds old before silence is blamed on it; from 601 on the server
    // gets a second try with a new link. The age counts from the fetch, no matter whether a
    // connect or a probe made it.
    void staleLinkGetsOneFreshTry_data()
    {
        QTest::addColumn<bool>("fromConnect"); // the link was fetched by a connect, not by a probe
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<Thrower>("freshFailure");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<QString>("result");
        QTest::newRow("young link: no retry") << false << 600 << Thrower() << 1 << kNone;
        QTest::newRow("old link: retried, answers") << false << 601 << Thrower() << 2 << QStringLiteral("90");
        QTest::newRow("old link: fresh fetch fails")
            << false << 601 << apiError(QStringLiteral("خطا"), 500) << 2 << kNone;
        QTest::newRow("a connect's young link: no retry") << true << 600 << Thrower() << 1 << kNone;
        QTest::newRow("a connect's old link: retried") << true << 601 << Thrower() << 2 << QStringLiteral("90");
    }

    void staleLinkGetsOneFreshTry()
    {
        QFETCH(bool, fromConnect);
        QFETCH(int, ageSeconds);
        QFETCH(Thrower, freshFailure);
        QFETCH(int, fetches);
        QFETCH(QString, result);
        Rig c;
        const QString id = QStringLiteral("a");
        if (fromConnect) {
            c.connect(server(id));
            // A plain disconnect, so the link stays cached together with its age.
            testsupport::await(c.proxy->disconnect());
        } else {
            testsupport::await(c.proxy->configFor(id));
        }
        c.clock = c.clock.addSecs(ageSeconds);
        // The first probe, through the old link, gets no answer; a later one does.
        c.msOf.insert(id, std::nullopt);
        // Set after the first fetch, so only the retry's fetch runs it. It makes the server answer
        // with 90 from then on and may then fail. In the failing row the result stays empty, so
        // the old link is not tried a second time.
        c.configFailure.insert(id, [&c, id, freshFailure] {
            c.msOf.insert(id, 90);
            if (freshFailure)
                freshFailure();
        });

        testsupport::await(c.proxy->ping({server(id)}));
        QCOMPARE(c.configFetches.size(), fetches);
        QCOMPARE(shown(c.proxy->pingResults().value(id)), result);
        // A 500 on a first fetch stops the run with an error, but on this retry it merely leaves
        // the server without an answer.
        QCOMPARE(shown(c.proxy->pingError()), kNone);
        QCOMPARE(c.runningCores(), 0);
    }

    void withoutTheCoreServersAreTimedByTcp()
    {
        Rig c;
        c.coreAvailable = false;
        // Listening is enough: the system completes the TCP handshake without any code here taking
        // the connection.
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost));
        // Binding and closing again yields a port number that was just free, so connecting to it
        // is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 closedPort = closed.serverPort();
        closed.close();

        testsupport::await(c.proxy->ping({server(QStringLiteral("up"), {}, QStringLiteral("127.0.0.1"),
                                                 listening.serverPort()),
                                          server(QStringLiteral("down"), {}, QStringLiteral("127.0.0.1"), closedPort)}));
        QVERIFY(!c.proxy->coreAvailable());
        // Both servers and no direct route. The refused server has an entry without a figure, so
        // it counts as measured, and neither links nor probe cores were needed.
        QCOMPARE(c.proxy->pingResults().size(), 2);
        QVERIFY(!c.proxy->pingResults().contains(kDirectRouteKey));
        QVERIFY(c.proxy->pingResults().value(QStringLiteral("up")).has_value());
        QVERIFY(c.proxy->pingResults().contains(QStringLiteral("down")));
        QVERIFY(!c.proxy->pingResults().value(QStringLiteral("down")).has_value());
        QVERIFY(c.configFetches.isEmpty());
        QVERIFY(c.probeStarts.isEmpty());
    }

    // ---- through the real core process, seal channel and sample panel ----

    void realCoreConnectPingReconnectDisconnect();
};

void TestProxyController::realCoreConnectPingReconnectDisconnect()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The linked file is this very test program; main sees the name and acts as the core. The link
    // must exist before the first connect looks for the program.
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), folder.filePath(QLatin1String(kFakeCoreName))));
    // Where the core lies and which ports it holds outlive a single controller, so the state is
    // cleared before the test and once more in cleanUp.
    ProxyCore::resetForTests();
    ProxyCore::setProgramFolderForTests(folder.path());
    ProxyApi::resetDeviceKeyRegistration();

    MemoryKeyStore keys;
    engine::LocalMessenger messenger;
    host::SealChannelHost host(messenger.hostEnd(), keys);
    engine::MethodChannel seal(messenger.clientEnd(), engine::channels::kSeal);
    // Hands over a plain pointer to a local object, so it has to be taken back before this
    // function's locals go. cleanUp does that.
    setSealChannel(&seal);

    testsupport::SamplePanel panel;
    QVERIFY(panel.listen());
    ClientFixture client(panel.server().baseUrl(), {}, ClientFixture::kTimeouts);
    client.memory->values.insert(SettingsKeys::accessToken,
                                 QString::fromLatin1(panel.createSession(QStringLiteral("09125550101"))));

    ProxyController::Backend backend;
    // The one field that is set. The functions of the backend are left as they come, which is how
    // the real core, fetches and measurements get used here.
    backend.healthPeriod = 100ms;
    auto proxy = std::make_unique<ProxyController>(*client.api, *client.settings, backend);
    // A failed QVERIFY returns from the middle of the test, so the order is fixed here: first the
    // controller, then the channel it may still use, then the core's shared state. Being declared
    // after the locals, the guard runs before they are destroyed.
    const auto cleanUp = qScopeGuard([&] {
        proxy.reset();
        setSealChannel(nullptr);
        ProxyCore::resetForTests();
    });

    ProxyApi listing(*client.api);
    const QList<ProxyServer> servers = testsupport::await(listing.fetchServers());
    QCOMPARE(servers.size(), 3);
    testsupport::await(proxy->connect(servers.first()));
    QCOMPARE(shown(proxy->error()), kNone);
    QVERIFY(proxy->connected());
    const std::optional<quint16> port = proxy->localProxyPort();
    QVERIFY(port);
    QCOMPARE(ProxyCore::mainPort(), port);
    QCOMPARE(client.api->proxyPort(), port);
    QCOMPARE(linesOf(folder.filePath(QStringLiteral("cores"))).size(), 1);
    // The main core was started first, so its process id is the first line.
    const qint64 mainPid = linesOf(folder.filePath(QStringLiteral("cores"))).first().toLongLong();

    // The client's own requests now take the core.
    testsupport::await(listing.fetchServers());
    const QString panelTarget = QStringLiteral("127.0.0.1:%1").arg(panel.server().port());
    // The file is named after the process id, so this shows that the request went through this
    // very core and not straight to the panel.
    QVERIFY(linesOf(folder.filePath(QStringLiteral("targets-%1").arg(mainPid))).contains(panelTarget));

    testsupport::await(proxy->ping(servers));
    QCOMPARE(shown(proxy->pingError()), kNone);
    QCOMPARE(proxy->pingResults().size(), 4);
    for (auto it = proxy->pingResults().cbegin(); it != proxy->pingResults().cend(); ++it)
        QVERIFY2(it.value().has_value(), qPrintable(it.key()));
    // Two probe cores for the two servers not connected, both gone, their ports free.
    const QStringList cores = linesOf(folder.filePath(QStringLiteral("cores")));
    // The main core and two probes; mid(1) leaves the main one out. The connected server adds no
    // line because it is measured through the core that already runs.
    QCOMPARE(cores.size(), 3);
    for (const QString &pid : cores.mid(1)) {
        QTRY_VERIFY(!isProcessRunning(pid.toLongLong()));
        QVERIFY(linesOf(folder.filePath(QStringLiteral("targets-") + pid)).contains(panelTarget));
    }
    QTRY_VERIFY(ProxyCore::reservedPorts().isEmpty());
    QVERIFY(isProcessRunning(mainPid));

    // The core dies; the next tick reconnects on the same port with a fresh link.
    const int configFetches = panel.server().requestCount("POST", QStringLiteral("/proxies/config"));
    ::kill(pid_t(mainPid), SIGKILL);
    QTRY_COMPARE(linesOf(folder.filePath(QStringLiteral("cores"))).size(), 4);
    QTRY_VERIFY(proxy->connected() && !proxy->busy());
    QCOMPARE(proxy->localProxyPort(), port);
    // One more fetch than before the kill: the reconnect asked the panel for a link once and did
    // not take the cached one.
    QCOMPARE(panel.server().requestCount("POST", QStringLiteral("/proxies/config")), configFetches + 1);
    QCOMPARE(client.memory->values.value(SettingsKeys::proxyOn), QStringLiteral("1"));

    testsupport::await(proxy->disconnect(true));
    QVERIFY(!proxy->connected());
    QVERIFY(!client.api->proxyPort());
    // The last line is the core from the reconnect, as the process with mainPid is long dead.
    QTRY_VERIFY(!isProcessRunning(linesOf(folder.filePath(QStringLiteral("cores"))).last().toLongLong()));
    QCOMPARE(client.memory->values.value(SettingsKeys::proxyOn), QStringLiteral("0"));
    QCOMPARE(client.memory->values.value(SettingsKeys::proxyId), servers.first().id);
}

int main(int argc, char **argv)
{
    // Decided before a QCoreApplication is made, since a process may have just one and runFakeCore
    // makes its own. It works because argv[0] holds the path the program was started by, here that
    // of the link.
    if (argc > 0 && QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == QLatin1String(kFakeCoreName))
        return runFakeCore(argc, argv);
    QCoreApplication app(argc, argv);
    TestProxyController test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxy_controller.moc"
