// The proxy connection with every real part: the client's controller starts
// the real core program with a link the sample panel sealed for the device
// key of the host's real seal channel, and the client's own requests then
// travel through a v2ray server core on loopback.
#include "client/core/api_client.h"
#include "client/core/device_public_key.h"
#include "client/core/settings_store.h"
#include "client/proxy/core_config.h"
#include "client/proxy/latency.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_controller.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_server.h"
#include "client/proxy/running_core.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "host/platform/device_key_store.h"
#include "host/seal_channel_host.h"
#include "tests/support/await_task.h"
#include "tests/support/processes.h"
#include "tests/support/memory_key_store.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/sample_panel.h"
#include "tests/support/skip_or_fail.h"
#include "tests/support/test_panel_server.h"
#include "tests/support/v2ray_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

using namespace tarovel;
using testsupport::SamplePanel;
using testsupport::V2rayServer;

using testsupport::MemoryKeyStore;

using testsupport::isProcessRunning;

namespace {

const QString kPhone = QStringLiteral("09125550177");
const QString kServerId = QStringLiteral("de-1");
// The test program runs itself with this argument to play the host: it starts
// a core, has it adopted over the seal channel, prints its id and waits.
constexpr char kHostMode[] = "--act-as-host";
constexpr int kGoneWithinMs = 2000;

// The host's seal channel over an in-process messenger, set as the client's own.
struct SealHost
{
    explicit SealHost(host::DeviceKeyStore &store)
        : host(messenger.hostEnd(), store)
        , channel(messenger.clientEnd(), engine::channels::kSeal)
    {
        setSealChannel(&channel);
    }
    ~SealHost() { setSealChannel(nullptr); }

    engine::LocalMessenger messenger;
    host::SealChannelHost host;
    engine::MethodChannel channel;
};

QString coreFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../out"));
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// Every process below pid, its children's children included.
QList<qint64> descendantsOf(qint64 pid)
{
    QList<qint64> all;
    QList<qint64> parents{pid};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        for (const QString &entry : entries) {
            bool number = false;
            const qint64 candidate = entry.toLongLong(&number);
            if (number && parentOf(candidate) == parent && isProcessRunning(candidate)) {
                all << candidate;
                parents << candidate;
            }
        }
    }
    return all;
}

// The program of a process, as its link in /proc names it.
QString programOf(qint64 pid)
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
}

bool waitUntilGone(const QList<qint64> &pids, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    for (qint64 pid : pids) {
        while (isProcessRunning(pid)) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(10);
        }
    }
    return true;
}

bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(300);
}

// The client's core: the child of ours, besides the server core, that runs
// v2ray (the core program becomes it).
qint64 clientCorePid(qint64 serverPid)
{
    for (qint64 pid : descendantsOf(QCoreApplication::applicationPid())) {
        if (pid != serverPid && parentOf(pid) == QCoreApplication::applicationPid()
            && programOf(pid) == QStringLiteral("v2ray"))
            return pid;
    }
    return 0;
}

const QString kPanelHost = QStringLiteral("localhost");

// A signed-in client against the sample panel, with the panel's proxy
// servers led to one loopback server core.
struct Rig
{
    SamplePanel panel;
    SealHost seal;
    std::unique_ptr<V2rayServer> server;
    testsupport::MemorySecureStore *memory = nullptr;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ProxyController> controller;

    // healthPeriod: none keeps the controller's own.
    Rig(host::DeviceKeyStore &keys, V2rayServer::Kind kind,
        std::optional<std::chrono::milliseconds> healthPeriod = std::nullopt)
        : seal(keys)
    {
        if (!panel.listen())
            return;
        server = std::make_unique<V2rayServer>(kind, panel.server().port());
        if (!server->start()) {
            server.reset();
            return;
        }
        for (const QString &id : SamplePanel::sampleProxyIds())
            panel.setProxyLink(id, server->link(id).toUtf8());

        auto store = std::make_unique<testsupport::MemorySecureStore>();
        memory = store.get();
        memory->values.insert(SettingsKeys::accessToken, QString::fromLatin1(panel.createSession(kPhone)));
        settings = std::make_unique<SettingsStore>(std::move(store));
        const QString base = QStringLiteral("http://%1:%2/api/app").arg(kPanelHost).arg(panel.server().port());
        api = std::make_unique<ApiClient>(*settings, ApiClient::Options{base, {}, {std::chrono::milliseconds(3000),
                                                                                   std::chrono::milliseconds(3000)}});
        // Every other part of the backend stays the real one.
        ProxyController::Backend backend;
        if (healthPeriod)
            backend.healthPeriod = *healthPeriod;
        controller = std::make_unique<ProxyController>(*api, *settings, std::move(backend));
    }

    bool ready() const { return controller != nullptr; }

    ProxyServer proxyServer(const QString &id = kServerId) const
    {
        return ProxyServer{id, QStringLiteral("آلمان"), QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("DE")};
    }

    // What the server core logs for a connection it carried to the panel.
    QByteArray carriedToPanel()
    {
        return "accepted tcp:" + kPanelHost.toLatin1() + ':' + QByteArray::number(panel.server().port());
    }

    // One of the client's own requests; true when the panel answered.
    bool listServers()
    {
        try {
            return !testsupport::await(ProxyApi(*api).fetchServers()).isEmpty();
        } catch (...) {
            return false;
        }
    }
};

// Plays the host: the real seal channel adopts the core the client starts.
int actAsHost(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MemoryKeyStore keys;
    SealHost seal(keys);
    ProxyCore::setProgramFolderForTests(coreFolder());
    std::shared_ptr<RunningCore> core;
    try {
        // Nothing is sent through it, so the server need not exist.
        core = testsupport::await(ProxyCore::start(
            QStringLiteral("vless://%1@127.0.0.1:9?type=tcp&security=none#x").arg(V2rayServer::kUserId)));
    } catch (...) {
        return 2;
    }
    std::printf("%lld %d\n", static_cast<long long>(core->process().processId()), int(core->port()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

Q_DECLARE_METATYPE(testsupport::V2rayServer::Kind)

class TestProxyEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientRequestsTravelThroughTheServer_data();
    void clientRequestsTravelThroughTheServer();
    void latencyRunMeasuresDirectAndEveryServer();
    void killedCoreIsReconnectedOnTheNextHealthCheck();
    void unknownTransportEndsTheCoreAtOnce();
    void noCoreOutlivesTheHost();

private:
    MemoryKeyStore m_keys;
};

void TestProxyEndToEnd::initTestCase()
{
    if (!V2rayServer::isInstalled())
        TAROVEL_SKIP_OR_FAIL("v2ray is not installed (apt-get install v2ray)");
    if (!QFileInfo::exists(coreFolder() + QStringLiteral("/TarovelCore")))
        TAROVEL_SKIP_OR_FAIL("TarovelCore is not built beside the program");
    // One device key for the whole run: making an RSA key takes a while.
    SealHost seal(m_keys);
    QVERIFY(testsupport::await(readDevicePublicKey(seal.channel)));
}

void TestProxyEndToEnd::init()
{
    ProxyApi::resetDeviceKeyRegistration();
    ProxyCore::resetForTests();
    ProxyCore::setProgramFolderForTests(coreFolder());
    // The core sends only the panel's own domain through the remote server.
    ProxyCore::setPanelDomainForTests(kPanelHost);
}

void TestProxyEndToEnd::cleanup()
{
    ProxyCore::resetForTests();
}

void TestProxyEndToEnd::clientRequestsTravelThroughTheServer_data()
{
    QTest::addColumn<V2rayServer::Kind>("kind");
    QTest::newRow("vless over tcp") << V2rayServer::Kind::vlessTcp;
    QTest::newRow("vmess over ws") << V2rayServer::Kind::vmessWs;
}

void TestProxyEndToEnd::clientRequestsTravelThroughTheServer()
{
    QFETCH(V2rayServer::Kind, kind);
    Rig rig(m_keys, kind);
    QVERIFY(rig.ready());

    testsupport::await(rig.controller->connect(rig.proxyServer()));

    QCOMPARE(rig.controller->error(), std::nullopt);
    QVERIFY(rig.controller->connected());
    QVERIFY(rig.controller->localProxyPort());
    QCOMPARE(rig.api->proxyPort(), rig.controller->localProxyPort());
    QCOMPARE(rig.memory->values.value(SettingsKeys::proxyOn), QStringLiteral("1"));
    QCOMPARE(rig.memory->values.value(SettingsKeys::proxyId), kServerId);
    // The link came sealed for the key the host made, and the host opened it.
    QVERIFY(!rig.panel.deviceKey(kPhone).isEmpty());
    QCOMPARE(rig.panel.server().requestCount("POST", QStringLiteral("/proxies/config")), 1);

    rig.server->clearOutput();
    const int before = rig.panel.server().requestCount("GET", QStringLiteral("/proxies"));
    QVERIFY(rig.listServers());
    QCOMPARE(rig.panel.server().requestCount("GET", QStringLiteral("/proxies")), before + 1);
    QVERIFY2(rig.server->waitForOutput(rig.carriedToPanel()), rig.server->output().constData());

    testsupport::await(rig.controller->disconnect());

    QVERIFY(!rig.controller->connected());
    QCOMPARE(rig.api->proxyPort(), std::nullopt);
    QCOMPARE(rig.memory->values.value(SettingsKeys::proxyOn), QStringLiteral("0"));
    rig.server->clearOutput();
    QVERIFY(rig.listServers());
    QCOMPARE(rig.panel.server().requestCount("GET", QStringLiteral("/proxies")), before + 2);
    QTest::qWait(200);
    QVERIFY2(!rig.server->output().contains(rig.carriedToPanel()), "a direct request went through the server");
}

void TestProxyEndToEnd::latencyRunMeasuresDirectAndEveryServer()
{
    Rig rig(m_keys, V2rayServer::Kind::vlessTcp);
    QVERIFY(rig.ready());
    QList<ProxyServer> servers;
    for (const QString &id : SamplePanel::sampleProxyIds())
        servers << rig.proxyServer(id);

    rig.server->clearOutput();
    testsupport::await(rig.controller->ping(servers));

    const PingResults results = rig.controller->pingResults();
    QCOMPARE(rig.controller->pingError(), std::nullopt);
    QVERIFY(rig.controller->coreAvailable());
    QVERIFY2(results.value(kDirectRouteKey).has_value(), "no figure for the direct route");
    for (const ProxyServer &server : servers)
        QVERIFY2(results.value(server.id).has_value(), qPrintable(server.id));
    QCOMPARE(rig.controller->probeCoreCount(), 0);
    QVERIFY(!rig.controller->pingRunning());
    // Each server was measured through the server core, not around it.
    QVERIFY(rig.server->output().count(rig.carriedToPanel()) >= servers.size());
    // The probes' own cores have gone, and the client stayed direct.
    QCOMPARE(rig.api->proxyPort(), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(clientCorePid(rig.server->pid()), 0, kGoneWithinMs);
}

void TestProxyEndToEnd::killedCoreIsReconnectedOnTheNextHealthCheck()
{
    constexpr std::chrono::milliseconds kPeriod{300};
    Rig rig(m_keys, V2rayServer::Kind::vlessTcp, kPeriod);
    QVERIFY(rig.ready());
    testsupport::await(rig.controller->connect(rig.proxyServer()));
    QVERIFY(rig.controller->connected());
    QVERIFY(rig.controller->healthTimerActive());
    const quint16 port = *rig.controller->localProxyPort();
    const qint64 first = clientCorePid(rig.server->pid());
    QVERIFY(first > 0);
    int changes = 0;
    QObject::connect(rig.controller.get(), &ProxyController::changed, rig.controller.get(), [&changes] { ++changes; });

    ::kill(pid_t(first), SIGKILL);

    // The periodic check notices and starts a core again.
    QTRY_VERIFY_WITH_TIMEOUT(clientCorePid(rig.server->pid()) != 0
                                 && clientCorePid(rig.server->pid()) != first && !rig.controller->busy(),
                             5000);
    QVERIFY(!isProcessRunning(first));
    QVERIFY(changes > 0);
    QCOMPARE(rig.controller->error(), std::nullopt);
    QVERIFY(rig.controller->connected());
    QVERIFY(rig.controller->healthTimerActive());
    // The main port is chosen once per run.
    QCOMPARE(rig.controller->localProxyPort(), std::optional<quint16>(port));
    QCOMPARE(rig.api->proxyPort(), std::optional<quint16>(port));
    QTRY_VERIFY_WITH_TIMEOUT(answers(port), 2000);
    rig.server->clearOutput();
    QVERIFY(rig.listServers());
    QVERIFY(rig.server->waitForOutput(rig.carriedToPanel()));
}

void TestProxyEndToEnd::unknownTransportEndsTheCoreAtOnce()
{
    Rig rig(m_keys, V2rayServer::Kind::vlessTcp);
    QVERIFY(rig.ready());
    rig.panel.setProxyLink(
        kServerId,
        QStringLiteral("vless://%1@127.0.0.1:%2?type=grpc&serviceName=edge&security=none#grpc")
            .arg(V2rayServer::kUserId)
            .arg(rig.server->port())
            .toUtf8());

    QElapsedTimer clock;
    clock.start();
    testsupport::await(rig.controller->connect(rig.proxyServer()));

    QCOMPARE(rig.controller->error(), std::optional<QString>(QStringLiteral("هستهٔ پروکسی اجرا نشد")));
    // Ended by itself, well before the readiness wait would have run out.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!rig.controller->connected());
    QCOMPARE(rig.api->proxyPort(), std::nullopt);
    QVERIFY(!rig.memory->values.contains(SettingsKeys::proxyOn));
    QCOMPARE(clientCorePid(rig.server->pid()), 0);
}

void TestProxyEndToEnd::noCoreOutlivesTheHost()
{
    QProcess host;
    host.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHostMode)});
    QDeadlineTimer deadline(15000);
    while (!host.canReadLine() && !deadline.hasExpired() && host.state() != QProcess::NotRunning)
        host.waitForReadyRead(100);
    const QList<QByteArray> fields = host.readLine().trimmed().split(' ');
    QVERIFY2(fields.size() == 2, "the host did not report its core");
    const qint64 core = fields.at(0).toLongLong();
    const quint16 port = quint16(fields.at(1).toUInt());
    QVERIFY(isProcessRunning(core));
    QCOMPARE(parentOf(core), host.processId());
    QVERIFY(answers(port));
    // The core and whatever it started itself.
    const QList<qint64> tree = QList<qint64>{core} + descendantsOf(core);

    ::kill(pid_t(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished(5000));

    const bool gone = waitUntilGone(tree, kGoneWithinMs);
    if (!gone) {
        for (qint64 pid : tree)
            ::kill(pid_t(pid), SIGKILL);
    }
    QVERIFY2(gone, "a core outlived its host");
    QVERIFY(!answers(port));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kHostMode) == 0)
        return actAsHost(argc, argv);
    QCoreApplication app(argc, argv);
    TestProxyEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxy_end_to_end.moc"
