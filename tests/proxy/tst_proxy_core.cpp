/*
 * Drives ProxyCore and RunningCore against a fake core, which is this same executable run through
 * a link in a temporary folder. A test picks a behaviour, starts a core, then checks the outcome,
 * the timing, the ports held, or the record the fake core left of its arguments, environment,
 * folder and configuration. ProxyCore keeps its state in static members, so that state is reset
 * around every test function and data row, and short timings and the temporary folder are set
 * again after the reset. The two processes share files in that folder, named by process id where
 * they belong to one core.
 */
#include "client/core/api_error.h"
#include "client/core/device_public_key.h"
#include "client/proxy/core_config.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_link.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/running_core.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"

#include "tests/support/await_task.h"
#include "tests/support/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <unistd.h>

// POSIX leaves it to the program to declare this. runFakeCore() walks it to report the exact
// environment it was given.
extern char **environ;

using namespace tarovel;
using namespace std::chrono_literals;

using testsupport::isProcessRunning;

using testsupport::writeAllToStdout;

namespace {

// The test program is also the fake core: started through a link named
// TarovelCore, it does what the file "behaviour" beside that link says.
constexpr char kFakeCoreName[] = "TarovelCore";

// Compared character for character with ProxyTextError::message(), so a new wording in the client
// has to be repeated here.
const QString kCoreMissing = QStringLiteral("هستهٔ پروکسی یافت نشد");
const QString kCoreEnded = QStringLiteral("هستهٔ پروکسی اجرا نشد");
const QString kPortSilent = QStringLiteral("اتصال پروکسی محلی برقرار نشد");

// The fake core makes no connection with this link. It reads the local port from the configuration
// and hands the rest back for comparison.
const QString kLink =
    QStringLiteral("vless://27848739-7e62-4138-9fd3-098a63964b6b@127.0.0.1:443?type=tcp&security=none#main");

// Short enough for a quick run, long enough for a fake core to start.
ProxyCore::Timing shortTiming()
{
    // startOutcome_data() builds its time windows from these values. portWait has to stay well
    // below readinessWait: a ready but silent core must fail after at least 630 ms and before 1200
    // ms, which tells the two waits apart.
    ProxyCore::Timing timing;
    timing.readinessWait = 1200ms;
    timing.portWait = 700ms;
    timing.connectTry = 200ms;
    timing.retryPause = 100ms;
    timing.killWait = 1000ms;
    return timing;
}

// QTimer may fire up to 5 % early.
qint64 atLeast(std::chrono::milliseconds wait)
{
    // Nine tenths leaves more room than the timer needs: 1200 ms gives 1080 and 700 ms gives 630.
    // Multiplying first keeps the integer division from losing more than a fraction of a
    // millisecond.
    return qint64(wait.count()) * 9 / 10;
}

// Writes under a temporary name and renames at the end, so a process that waits for the final name
// never reads half a file. QFile::rename() does not overwrite, hence the remove before it. A file
// that cannot be opened is skipped silently and shows up later as a missing record or marker.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path + QStringLiteral(".part"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(data);
        file.close();
        QFile::remove(path);
        QFile::rename(file.fileName(), path);
    }
}

// Plays the core in a process of its own: reads the behaviour, takes the configuration from
// standard input, leaves a record, then listens and prints as told. The exit codes 23, 3 and 0 all
// mean an ended core to the client.
int runFakeCore(int argc, char **argv)
{
    // Copied before QCoreApplication is built, because its constructor may take arguments it knows
    // out of argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QStringList environment;
    for (char **entry = environ; *entry; ++entry)
        environment << QString::fromLocal8Bit(*entry);

    QCoreApplication app(argc, argv);
    // Taken from argv[0], not applicationDirPath(): on Linux the latter follows the link and would
    // give the test program's folder, where there is no behaviour file. absolutePath() leaves the
    // link unresolved.
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QFile behaviourFile(folder + QStringLiteral("/behaviour"));
    behaviourFile.open(QIODevice::ReadOnly);
    const QByteArray behaviour = behaviourFile.readAll().trimmed();
    const QString pid = QString::number(QCoreApplication::applicationPid());

    // Leaves before the record is written, so this behaviour produces no record file.
    if (behaviour == "exit")
        return 23;

    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    // Returns only at end of input, so the client has to close its writing end after sending the
    // configuration. Otherwise the fake core would hang here and never listen.
    const QByteArray config = in.readAll();
    // The configuration is stored as text, not as a nested object, so that a test can compare the
    // exact bytes the client sent.
    const QJsonObject record{{QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                             {QStringLiteral("environment"), QJsonArray::fromStringList(environment)},
                             {QStringLiteral("workingFolder"), QDir::currentPath()},
                             {QStringLiteral("config"), QString::fromUtf8(config)}};
    // Written before the port opens, so a test whose start has succeeded can read the record at
    // once without polling.
    writeFile(folder + QStringLiteral("/record-") + pid, QJsonDocument(record).toJson());

    const QByteArray banner = "Xray 1.8.4 (Xray, Penetrates Everything.)\n";
    const QByteArray ready = "2026/01/01 00:00:00 [Warning] core: Xray 1.8.4 started";
    const bool listens = behaviour != "ready-silent" && behaviour != "ready-then-exit";
    QTcpServer server;
    // Listening comes before the readiness line, so a client that tries the port as soon as it
    // reads that line finds it open.
    if (listens) {
        // Reads the first inbound, so the configuration has to keep the local proxy's inbound in
        // first place.
        const int port = QJsonDocument::fromJson(config)
                             .object()
                             .value(QStringLiteral("inbounds"))
                             .toArray()
                             .at(0)
                             .toObject()
                             .value(QStringLiteral("port"))
                             .toInt();
        if (!server.listen(QHostAddress::LocalHost, quint16(port)))
            return 3;
    }
    writeAllToStdout(banner);
    if (behaviour == "ready-crlf") {
        // Split inside the line, as a pipe may deliver it.
        writeAllToStdout(ready.first(30));
        // The first 30 bytes end just after "[Warning] ". The pause lets them arrive in a read of
        // their own, so the client has to join the pieces before it can judge the line.
        QThread::msleep(50);
        writeAllToStdout(ready.sliced(30) + "\r\n");
    } else if (behaviour != "listening-silent") {
        writeAllToStdout(ready + "\n");
    }
    // Exit code 0 is deliberate: a core that ends cleanly during the start is still a failed
    // start.
    if (behaviour == "ready-then-exit")
        return 0;
    if (behaviour == "flood") {
        // Far more than a pipe holds: blocks unless the client keeps reading.
        const QByteArray line(1023, 'x');
        // Each round writes 1024 bytes to stdout, 4 MiB in all, and 1023 bytes to stderr without
        // any line break. A client that drops output only at line ends would therefore let stderr
        // pile up.
        for (int i = 0; i < 4096; ++i) {
            writeAllToStdout(line + "\n");
            ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
        }
        // Reached only when both streams have taken everything, so the marker's existence proves
        // that the client kept reading.
        writeFile(folder + QStringLiteral("/flooded-") + pid, "done");
    }
    // Nothing here quits the event loop: the process stays until the client or a test ends it.
    return app.exec();
}

struct ExpectedFailure
{
    QString text;
};

using HostAnswer = std::function<void(engine::MethodResult &)>;

} // namespace

// Lets QTest carry the callback in a data column. The macro specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HostAnswer)

class TestProxyCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void executableBesideTheProgram();
    void missingCoreFailsBeforeAnythingStarts_data();
    void missingCoreFailsBeforeAnythingStarts();
    void startOutcome_data();
    void startOutcome();
    void launchFailurePropagatesAndFreesThePort();
    void linkFailurePropagatesUnchanged_data();
    void linkFailurePropagatesUnchanged();
    void commandLineConfigurationAndFolder();
    void environmentHoldsOnlySystemRoot_data();
    void environmentHoldsOnlySystemRoot();
    void hostIsAskedToAdopt_data();
    void hostIsAskedToAdopt();
    void outputIsDrainedAfterReadiness();
    void mainStartsShareThePort();
    void probePortsStayApartAndLeaveWhenTheProbeEnds();
    void pickPortRules_data();
    void pickPortRules();
    void stopNeverThrows();
    void waitForPortAnswersOrTimesOut();
    void readinessLine_data();
    void readinessLine();

private:
    void useBehaviour(const QByteArray &behaviour);
    std::shared_ptr<RunningCore> startCore(const QString &link = kLink, bool fresh = false);
    QJsonObject recordOf(qint64 pid) const;

    // Holds the link, the behaviour file, and the records and markers of the fake cores. A new one
    // for each row keeps an earlier row's records out of a "record-*" search.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The cores that cleanup() has to stop. A test may already have stopped one of them, since
    // stopping twice is allowed.
    QList<std::shared_ptr<RunningCore>> m_cores;
};

// Gives each row a fresh folder and a working default behaviour. The timing and folder are set
// after the reset, so they hold whatever the reset puts back.
void TestProxyCore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The link's name is what sends main() into runFakeCore() when the client starts it.
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), m_folder->filePath(QLatin1String(kFakeCoreName))));
    useBehaviour("ready-listening");
    ProxyCore::resetForTests();
    ProxyCore::setTimingForTests(shortTiming());
    ProxyCore::setProgramFolderForTests(m_folder->path());
}

// QTest runs this after a failed test too, so no fake core stays behind. The cores are stopped
// before the folder they run from is deleted.
void TestProxyCore::cleanup()
{
    for (const auto &core : std::as_const(m_cores))
        testsupport::await(ProxyCore::stop(core));
    m_cores.clear();
    // hostIsAskedToAdopt() sets a channel that is a local variable of its own, so the next test
    // must not inherit the pointer.
    setSealChannel(nullptr);
    ProxyCore::resetForTests();
    m_folder.reset();
}

// Affects cores started afterwards; a running fake core has already read its behaviour.
void TestProxyCore::useBehaviour(const QByteArray &behaviour)
{
    writeFile(m_folder->filePath(QStringLiteral("behaviour")), behaviour);
}

// Waits for the start and notes the core for cleanup(). When the start throws, the exception
// passes through to the test and m_cores stays as it was.
std::shared_ptr<RunningCore> TestProxyCore::startCore(const QString &link, bool fresh)
{
    auto core = testsupport::await(ProxyCore::start(link, fresh));
    m_cores << core;
    return core;
}

// The fake core names the file after its own process id, so the lookup works when the client
// launched the program directly. Without a record the result is an empty object, on which the
// comparisons fail.
QJsonObject TestProxyCore::recordOf(qint64 pid) const
{
    QFile file(m_folder->filePath(QStringLiteral("record-%1").arg(pid)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestProxyCore::executableBesideTheProgram()
{
    // An empty folder stands for the default, the folder of the running program. The temporary one
    // is set again before isAvailable(), which needs the link in it.
    ProxyCore::setProgramFolderForTests(QString());
    QCOMPARE(ProxyCore::executablePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/TarovelCore"));
    ProxyCore::setProgramFolderForTests(m_folder->path());
    QCOMPARE(ProxyCore::executablePath(), m_folder->filePath(QStringLiteral("TarovelCore")));
    QVERIFY(ProxyCore::isAvailable());
}

void TestProxyCore::missingCoreFailsBeforeAnythingStarts_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::newRow("main core") << false;
    QTest::newRow("probe core") << true;
}

void TestProxyCore::missingCoreFailsBeforeAnythingStarts()
{
    QFETCH(bool, fresh);
    // Removes the link itself, not the test program it points to.
    QVERIFY(QFile::remove(m_folder->filePath(QLatin1String(kFakeCoreName))));
    QVERIFY(!ProxyCore::isAvailable());

    try {
        startCore(kLink, fresh);
        QFAIL("the start succeeded without a core");
    } catch (const ProxyTextError &e) {
        QCOMPARE(e.message(), kCoreMissing);
    }
    // Neither kind of start may hold a port after this failure: a probe would show up in
    // reservedPorts(), a main start in mainPort().
    QVERIFY(ProxyCore::reservedPorts().isEmpty());
    QVERIFY(!ProxyCore::mainPort());
}

void TestProxyCore::startOutcome_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("failure"); // empty: the start succeeds
    QTest::addColumn<qint64>("notBeforeMs");
    QTest::addColumn<qint64>("beforeMs");

    const ProxyCore::Timing t = shortTiming();
    const qint64 readiness = t.readinessWait.count();
    const qint64 port = t.portWait.count();
    QTest::newRow("ready and listening") << QByteArray("ready-listening") << QString() << qint64(0) << readiness;
    QTest::newRow("readiness line in pieces, CRLF") << QByteArray("ready-crlf") << QString() << qint64(0) << readiness;
    // Silence is not a failure: once the readiness wait is over, the port decides. With the short
    // timing the start has to succeed between 1080 and 1900 ms.
    QTest::newRow("listening, never ready: after the readiness wait")
        << QByteArray("listening-silent") << QString() << atLeast(t.readinessWait)
        << readiness + port;
    // The lower bound, 630 ms, shows that the whole port wait was used. The upper one, 1200 ms,
    // shows that the readiness line had cut the first wait short.
    QTest::newRow("ready, never listening") << QByteArray("ready-silent") << kPortSilent << atLeast(t.portWait)
                                            << readiness;
    QTest::newRow("exits at once") << QByteArray("exit") << kCoreEnded << qint64(0) << readiness;
    // Ending below 700 ms shows that the exit broke off the port wait, and the text has to name
    // the ended core, not the silent port.
    QTest::newRow("ready, then exits during the port wait")
        << QByteArray("ready-then-exit") << kCoreEnded << qint64(0) << port;
}

void TestProxyCore::startOutcome()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, failure);
    QFETCH(qint64, notBeforeMs);
    QFETCH(qint64, beforeMs);
    useBehaviour(behaviour);

    QElapsedTimer clock;
    clock.start();
    std::optional<ExpectedFailure> failed;
    std::shared_ptr<RunningCore> core;
    try {
        // Started as a probe, so that its port appears in reservedPorts() and its release can be
        // checked after a failure.
        core = startCore(kLink, true);
    } catch (const ProxyTextError &e) {
        failed = ExpectedFailure{e.message()};
    }
    const qint64 elapsed = clock.elapsed();

    // An empty text stands for success on both sides of the comparison.
    QCOMPARE(failed ? failed->text : QString(), failure);
    QVERIFY2(elapsed >= notBeforeMs && elapsed < beforeMs, qPrintable(QString::number(elapsed)));
    if (core) {
        QVERIFY(!core->exited());
        QCOMPARE(core->process().state(), QProcess::Running);
        QCOMPARE(ProxyCore::reservedPorts(), QSet<quint16>{core->port()});
        return;
    }
    // Nothing is left running, and the probe's port is free again.
    QVERIFY(ProxyCore::reservedPorts().isEmpty());
    const QDir folder(m_folder->path());
    // "record-1234" yields process id 1234. The "exit" row leaves no record, so the loop has
    // nothing to check there.
    for (const QString &record : folder.entryList({QStringLiteral("record-*")}))
        QVERIFY(!isProcessRunning(record.section(QLatin1Char('-'), 1).toLongLong()));
}

void TestProxyCore::launchFailurePropagatesAndFreesThePort()
{
    // There, but not a program.
    const QString path = m_folder->filePath(QLatin1String(kFakeCoreName));
    QVERIFY(QFile::remove(path));
    // The new file has no execute permission, so isAvailable() accepts it and the failure comes
    // from the launch itself, after the checks that missingCoreFailsBeforeAnythingStarts() covers.
    writeFile(path, "not a program");
    QVERIFY(ProxyCore::isAvailable());

    QVERIFY_THROWS_EXCEPTION(LocalError, startCore(kLink, true));
    QVERIFY(ProxyCore::reservedPorts().isEmpty());
}

void TestProxyCore::linkFailurePropagatesUnchanged_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("unsupported kind") << QStringLiteral("trojan://secret@example.com:443");
    QTest::newRow("unreadable link") << QStringLiteral("vless://%zz@example.com:443?type=tcp");
}

// Calls buildOutbound() directly, then through a start, and compares the two failures. The prefix
// records the exception type, so a start that wraps one type in the other fails even with the same
// text.
void TestProxyCore::linkFailurePropagatesUnchanged()
{
    QFETCH(QString, link);
    QString direct;
    try {
        buildOutbound(link);
    } catch (const ProxyTextError &e) {
        direct = QStringLiteral("text:") + e.message();
    } catch (const FormatError &e) {
        direct = QStringLiteral("format:") + e.detail();
    }
    // Without this, a link that both ways accept would give two empty strings and pass.
    QVERIFY(!direct.isEmpty());

    QString viaStart;
    try {
        startCore(link, true);
    } catch (const ProxyTextError &e) {
        viaStart = QStringLiteral("text:") + e.message();
    } catch (const FormatError &e) {
        viaStart = QStringLiteral("format:") + e.detail();
    }
    QCOMPARE(viaStart, direct);
    // A record would mean that a core was launched and given a configuration in spite of the bad
    // link.
    QVERIFY(QDir(m_folder->path()).entryList({QStringLiteral("record-*")}).isEmpty());
}

void TestProxyCore::commandLineConfigurationAndFolder()
{
    const auto core = startCore();
    const QJsonObject record = recordOf(core->process().processId());

    // The order counts too. "stdin:" goes with the fake core reading its configuration from
    // standard input, so the link's user id does not appear on the command line.
    QCOMPARE(record.value(QStringLiteral("arguments")).toVariant().toStringList(),
             QStringList({QStringLiteral("run"), QStringLiteral("-format"), QStringLiteral("json"),
                          QStringLiteral("-config"), QStringLiteral("stdin:")}));
    QCOMPARE(record.value(QStringLiteral("config")).toString().toUtf8(),
             buildCoreConfig(buildOutbound(kLink), core->port()));
    QCOMPARE(record.value(QStringLiteral("workingFolder")).toString(), QDir::rootPath());
}

void TestProxyCore::environmentHoldsOnlySystemRoot_data()
{
    QTest::addColumn<QStringList>("ours");
    QTest::addColumn<QStringList>("expected");
    const QStringList proxies{QStringLiteral("http_proxy=http://127.0.0.1:9"),
                              QStringLiteral("HTTPS_PROXY=http://127.0.0.1:9")};
    QTest::newRow("no SystemRoot") << proxies << QStringList();
    QTest::newRow("SystemRoot") << proxies + QStringList{QStringLiteral("SystemRoot=C:\\Windows")}
                                << QStringList{QStringLiteral("SystemRoot=C:\\Windows")};
    // Variable names are case-sensitive on Unix, so these are two separate entries and both have
    // to reach the core.
    QTest::newRow("both spellings")
        << proxies + QStringList{QStringLiteral("SystemRoot=C:\\Windows"), QStringLiteral("SYSTEMROOT=D:\\Win")}
        << QStringList{QStringLiteral("SystemRoot=C:\\Windows"), QStringLiteral("SYSTEMROOT=D:\\Win")};
}

void TestProxyCore::environmentHoldsOnlySystemRoot()
{
    QFETCH(QStringList, ours);
    QFETCH(QStringList, expected);
    for (const QString &entry : ours)
        qputenv(entry.section(QLatin1Char('='), 0, 0).toLatin1(), entry.section(QLatin1Char('='), 1).toUtf8());
    // A failing QCOMPARE returns early; the guard still removes the variables, so later tests do
    // not run with them.
    const auto restore = qScopeGuard([&] {
        for (const QString &entry : ours)
            qunsetenv(entry.section(QLatin1Char('='), 0, 0).toLatin1());
    });

    const auto core = startCore();
    QStringList received = recordOf(core->process().processId())
                               .value(QStringLiteral("environment"))
                               .toVariant()
                               .toStringList();
    // The order of an environment block carries no meaning, so both lists are sorted before the
    // comparison.
    received.sort();
    expected.sort();
    QCOMPARE(received, expected);
}

void TestProxyCore::hostIsAskedToAdopt_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<HostAnswer>("answer");
    // The rows differ in the answer but share one expectation: the start succeeds and the core
    // keeps running, even when the host refuses or fails.
    QTest::newRow("adopted") << true << HostAnswer([](engine::MethodResult &r) { r.success(true); });
    QTest::newRow("refused") << true << HostAnswer([](engine::MethodResult &r) { r.success(false); });
    QTest::newRow("host error") << true << HostAnswer([](engine::MethodResult &r) { r.error(QStringLiteral("x")); });
    QTest::newRow("not implemented") << true << HostAnswer([](engine::MethodResult &r) { r.notImplemented(); });
    // The answer is empty because the handler is not reached; calling an empty std::function would
    // throw.
    QTest::newRow("no seal channel") << false << HostAnswer();
}

void TestProxyCore::hostIsAskedToAdopt()
{
    QFETCH(bool, channel);
    QFETCH(HostAnswer, answer);

    engine::LocalMessenger messenger;
    engine::MethodChannel host(messenger.hostEnd(), engine::channels::kSeal);
    engine::MethodChannel client(messenger.clientEnd(), engine::channels::kSeal);
    QList<engine::MethodCall> calls;
    // Keeps the call before answering, so the request can be checked whatever the row's answer
    // does.
    host.setMethodCallHandler([&](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        calls << call;
        answer(*result);
    });
    if (channel)
        setSealChannel(&client);

    const auto core = startCore();
    QVERIFY(!core->exited());
    if (!channel) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().method, engine::channels::seal::kAdopt);
    // The type is checked apart from the value, because toInt() would also convert a process id
    // sent as a 64-bit number or a string.
    QCOMPARE(calls.first().arguments.typeId(), int(QMetaType::Int));
    QCOMPARE(qint64(calls.first().arguments.toInt()), core->process().processId());
}

void TestProxyCore::outputIsDrainedAfterReadiness()
{
    useBehaviour("flood");
    const auto core = startCore();
    const QString marker = m_folder->filePath(QStringLiteral("flooded-%1").arg(core->process().processId()));
    // The client has to take in about 8 MiB over both streams first, hence a limit far above the
    // start timings.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QVERIFY(!core->exited());
    // Read and dropped, not piling up in the process's buffers.
    QTest::qWait(200);
    QCOMPARE(core->process().bytesAvailable(), 0);
    // bytesAvailable() counts the current read channel, so stderr has to be selected before it can
    // be checked.
    core->process().setReadChannel(QProcess::StandardError);
    QCOMPARE(core->process().bytesAvailable(), 0);
}

void TestProxyCore::mainStartsShareThePort()
{
    const auto first = startCore();
    QCOMPARE(ProxyCore::mainPort(), first->port());
    QVERIFY(ProxyCore::reservedPorts().isEmpty());
    testsupport::await(ProxyCore::stop(first));
    QVERIFY(first->exited());

    const auto second = startCore();
    // The main port outlives the core that used it: a stopped main core's port is neither given up
    // nor drawn again.
    QCOMPARE(second->port(), first->port());
    QCOMPARE(ProxyCore::mainPort(), first->port());
}

void TestProxyCore::probePortsStayApartAndLeaveWhenTheProbeEnds()
{
    const auto main = startCore();

    // Started together, as a latency run starts them.
    std::shared_ptr<RunningCore> probeA;
    std::shared_ptr<RunningCore> probeB;
    auto both = [&]() -> QCoro::Task<> {
        // A QCoro task runs at once up to its first suspension, so both starts are under way
        // before either is awaited. Awaiting the first before creating the second would run them
        // one after the other and miss a clash between their ports.
        auto a = ProxyCore::start(kLink, true);
        auto b = ProxyCore::start(kLink, true);
        probeA = co_await std::move(a);
        probeB = co_await std::move(b);
    };
    testsupport::await(both());
    // These did not come through startCore(), so they are added by hand for cleanup() to stop.
    m_cores << probeA << probeB;

    const QSet<quint16> ports{main->port(), probeA->port(), probeB->port()};
    // A set drops duplicates, so a size of three means that no two cores share a port.
    QCOMPARE(ports.size(), 3);
    QCOMPARE(ProxyCore::reservedPorts(), (QSet<quint16>{probeA->port(), probeB->port()}));
    QCOMPARE(ProxyCore::mainPort(), main->port());

    testsupport::await(ProxyCore::stop(probeA));
    QCOMPARE(ProxyCore::reservedPorts(), QSet<quint16>{probeB->port()});

    // An end of its own counts the same.
    QSignalSpy ended(probeB.get(), &RunningCore::processExited);
    ::kill(pid_t(probeB->process().processId()), SIGKILL);
    // The kill goes past ProxyCore::stop(), so the port's release has to hang on the process's
    // end, not on the stop call.
    QVERIFY(ended.wait(5000));
    QVERIFY(probeB->exited());
    QVERIFY(ProxyCore::reservedPorts().isEmpty());
    QVERIFY(!main->exited());
}

void TestProxyCore::pickPortRules_data()
{
    QTest::addColumn<QList<quint16>>("mainDraws"); // empty: no main port yet
    QTest::addColumn<QList<quint16>>("probeDraws"); // drawn for probes picked before
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<QList<quint16>>("draws");
    QTest::addColumn<quint16>("expected");
    QTest::addColumn<int>("drawsUsed");

    using Ports = QList<quint16>;
    QTest::newRow("first main port is drawn") << Ports() << Ports() << false << Ports{5000} << quint16(5000) << 1;
    // The offered 6000 stays unused: a main port once chosen is returned without any draw.
    QTest::newRow("main port is kept") << Ports{5000} << Ports() << false << Ports{6000} << quint16(5000) << 0;
    QTest::newRow("main port avoids probes") << Ports() << Ports{7000} << false << Ports{7000, 5000} << quint16(5000)
                                             << 2;
    QTest::newRow("probe avoids the main port") << Ports{5000} << Ports() << true << Ports{5000, 6000}
                                                << quint16(6000) << 2;
    // 6000 belongs to a probe and 5000 to the main core, so the third draw, 6001, is taken.
    QTest::newRow("probe avoids other probes") << Ports{5000} << Ports{6000} << true << Ports{6000, 5000, 6001}
                                               << quint16(6001) << 3;
    // The parentheses make thirty copies of 5000, each of which clashes with the main port. After
    // 21 draws the last value is returned although it is taken, so the search ends instead of
    // looping for ever.
    QTest::newRow("21 draws at most, then the last") << Ports{5000} << Ports() << true << Ports(30, 5000)
                                                     << quint16(5000) << 21;
}

void TestProxyCore::pickPortRules()
{
    QFETCH(QList<quint16>, mainDraws);
    QFETCH(QList<quint16>, probeDraws);
    QFETCH(bool, fresh);
    QFETCH(QList<quint16>, draws);
    QFETCH(quint16, expected);
    QFETCH(int, drawsUsed);

    QList<quint16> queue;
    // Hands out the queued numbers in order. takeFirst() needs a non-empty list, so each row has
    // to queue at least as many numbers as the rules will draw.
    ProxyCore::setPortDrawerForTests([&queue] { return queue.takeFirst(); });
    // Earlier probes are picked before the main port and get a single number each, so the numbers
    // in a row's probeDraws must differ from one another.
    for (const quint16 port : probeDraws) {
        queue = {port};
        testsupport::await(ProxyCore::pickPort(true));
    }
    if (!mainDraws.isEmpty()) {
        queue = mainDraws;
        testsupport::await(ProxyCore::pickPort(false));
    }
    // Taken after the setup picks, so the comparisons below show just what the pick under test
    // changed.
    const QSet<quint16> reservedBefore = ProxyCore::reservedPorts();

    queue = draws;
    QCOMPARE(testsupport::await(ProxyCore::pickPort(fresh)), expected);
    // The queue shrinks by one per draw: in the 21-draw row, 30 numbers less the 9 left over gives
    // 21.
    QCOMPARE(int(draws.size() - queue.size()), drawsUsed);
    if (fresh) {
        QCOMPARE(ProxyCore::reservedPorts(), reservedBefore + QSet<quint16>{expected});
    } else {
        QCOMPARE(ProxyCore::mainPort(), expected);
        QCOMPARE(ProxyCore::reservedPorts(), reservedBefore);
    }
}

void TestProxyCore::stopNeverThrows()
{
    // A null core is allowed, so a caller need not check whether its start ever produced one.
    testsupport::await(ProxyCore::stop(nullptr));

    const auto core = startCore();
    QElapsedTimer clock;
    clock.start();
    testsupport::await(ProxyCore::stop(core));
    QVERIFY(core->exited());
    // Staying under killWait, 1000 ms here, shows that the process went before that wait ran out.
    QVERIFY(clock.elapsed() < qint64(shortTiming().killWait.count()));
    // Again, on a core already gone.
    testsupport::await(ProxyCore::stop(core));
    QVERIFY(core->exited());
}

void TestProxyCore::waitForPortAnswersOrTimesOut()
{
    QTcpServer listening;
    QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
    testsupport::await(ProxyCore::waitForPort(listening.serverPort()));

    // Read before close(), after which serverPort() returns 0. A port that was open a moment ago
    // is a good choice for one that nobody answers on.
    const quint16 silent = listening.serverPort();
    listening.close();
    QElapsedTimer clock;
    clock.start();
    try {
        testsupport::await(ProxyCore::waitForPort(silent));
        QFAIL("a closed port answered");
    } catch (const ProxyTextError &e) {
        // waitForPort() has a text of its own; a start that meets a silent port reports
        // kPortSilent instead, as startOutcome() expects.
        QCOMPARE(e.message(), QStringLiteral("xray محلی بالا نیامد (timeout)"));
    }
    QVERIFY(clock.elapsed() >= atLeast(shortTiming().portWait));
}

void TestProxyCore::readinessLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ready");
    QTest::newRow("xray") << QByteArray("2026/01/01 00:00:00 [Warning] core: Xray 1.8.4 started") << true;
    // A line cut at the line feed keeps the carriage return of a CRLF ending, which must not hide
    // the match.
    QTest::newRow("carriage return") << QByteArray("[Warning] core: Xray 1.8.4 started\r") << true;
    // Ending in "started" is not enough: this form of the line does not count as ready.
    QTest::newRow("v2ray as it prints") << QByteArray("[Warning] v2ray.com/core: V2Ray 4.34.0 started") << false;
    QTest::newRow("not at the end") << QByteArray("core: Xray 1.8.4 started, then") << false;
    QTest::newRow("no core") << QByteArray("Xray 1.8.4 started") << false;
}

void TestProxyCore::readinessLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ready);
    QCOMPARE(RunningCore::isReadinessLine(line), ready);
}

int main(int argc, char **argv)
{
    // Decided before any QCoreApplication exists, since runFakeCore() builds its own and a process
    // may have one. argv[0] holds the path the program was started by, so here it still carries
    // the link's name.
    if (argc > 0 && QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == QLatin1String(kFakeCoreName))
        return runFakeCore(argc, argv);
    QCoreApplication app(argc, argv);
    TestProxyCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxy_core.moc"
