/*
 * Runs the built TarovelCore program as a child process and checks its behaviour from outside:
 * what it refuses, what it reports when ready, whether it carries traffic, and what remains after
 * a kill. A configuration is put together by vlessOutbound and clientConfig, fed to standard input
 * by startProcess, and judged by waitForReadiness together with the exit code or with requests
 * sent through the inbound port. The last test takes the client's own route instead, giving
 * ProxyCore a link and expecting either a working core or an error text. Rows that expect a
 * refusal by the program's own check run without v2ray installed, while tests that need a live
 * core first go through REQUIRE_V2RAY.
 */
#include "client/core/child_process.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/running_core.h"

#include "tests/support/await_task.h"
#include "tests/support/processes.h"

#include "tests/support/skip_or_fail.h"
#include "tests/support/test_panel_server.h"
#include "tests/support/v2ray_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

using testsupport::isProcessRunning;

namespace {

// Only looked up for existence here; the program under test is the one adapterPath names.
const QString kV2ray = QStringLiteral("/usr/bin/v2ray");

// A macro, not a function: the skip has to return from the test itself.
#define REQUIRE_V2RAY() \
    do { \
        if (!QFileInfo::exists(kV2ray)) \
            TAROVEL_SKIP_OR_FAIL("v2ray is not installed (scripts/setup installs it)"); \
    } while (false)

// The user the loopback server core accepts.
const QString kUuid = testsupport::V2rayServer::kUserId;
// The one command line the adapter accepts, order included: the same five arguments with the flags
// swapped end in exit code 2. The configuration comes from standard input, so the writer has to
// close that channel to mark its end.
const QStringList kCommandLine{QStringLiteral("run"), QStringLiteral("-format"), QStringLiteral("json"),
                               QStringLiteral("-config"), QStringLiteral("stdin:")};
// The panel's domain in these configurations: it resolves nowhere, so a
// request for it only arrives by the proxy server's redirect.
const QString kPanelDomain = QStringLiteral("panel.test");
// Milliseconds. Used separately for starting, for readiness, for the exit and for an HTTP answer,
// so one test can wait several times this long.
constexpr int kStartLimitMs = 10000;

// Found relative to the test binary, not to the working directory: a test in /b/tests gives
// /b/out/TarovelCore. cleanPath folds the ".." in the text alone and does not look at the disk.
QString adapterPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../out/TarovelCore"));
}

// Binding port 0 makes the system pick an unused port. The listener closes on return, which is
// what lets the core bind that number afterwards.
quint16 freePort()
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    return listener.serverPort();
}

// Builds an outbound with one server and one user. Rows that only look at starting or refusing
// pass port 1, as they send no traffic through it.
QJsonObject vlessOutbound(quint16 serverPort, const QJsonObject &stream, const QJsonObject &userExtra = {})
{
    QJsonObject user{{QStringLiteral("id"), kUuid}, {QStringLiteral("encryption"), QStringLiteral("none")}};
    // insert replaces a key that is already there, so userExtra can override the id or the
    // encryption as well as add fields such as flow.
    for (auto it = userExtra.begin(); it != userExtra.end(); ++it)
        user.insert(it.key(), it.value());
    const QJsonObject server{{QStringLiteral("address"), QStringLiteral("127.0.0.1")},
                             {QStringLiteral("port"), serverPort},
                             {QStringLiteral("users"), QJsonArray{user}}};
    // The tag has to stay "proxy", because the first routing rule in clientConfig picks the
    // outbound by that name.
    return {{QStringLiteral("protocol"), QStringLiteral("vless")},
            {QStringLiteral("settings"), QJsonObject{{QStringLiteral("vnext"), QJsonArray{server}}}},
            {QStringLiteral("streamSettings"), stream},
            {QStringLiteral("tag"), QStringLiteral("proxy")}};
}

// The security value is written exactly as given: QString() produces an empty string in the JSON,
// not a missing key. The rows rely on that difference.
QJsonObject tcpStream(const QString &security = QStringLiteral("none"))
{
    return {{QStringLiteral("network"), QStringLiteral("tcp")}, {QStringLiteral("security"), security}};
}

// The client's layout: an HTTP inbound, the link's outbound for the panel's
// domain, direct for the rest.
QByteArray clientConfig(quint16 inboundPort, const QJsonObject &outbound, const QJsonObject &extra = {})
{
    const QJsonObject inbound{{QStringLiteral("listen"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("port"), inboundPort},
                              {QStringLiteral("protocol"), QStringLiteral("http")},
                              {QStringLiteral("settings"), QJsonObject()}};
    const QJsonObject direct{{QStringLiteral("protocol"), QStringLiteral("freedom")},
                             {QStringLiteral("tag"), QStringLiteral("direct")}};
    const QJsonArray rules{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("field")},
                    {QStringLiteral("domain"), QJsonArray{QStringLiteral("domain:") + kPanelDomain}},
                    {QStringLiteral("outboundTag"), QStringLiteral("proxy")}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("field")},
                    {QStringLiteral("network"), QStringLiteral("tcp,udp")},
                    {QStringLiteral("outboundTag"), QStringLiteral("direct")}}};
    QJsonObject config{
        {QStringLiteral("log"), QJsonObject{{QStringLiteral("loglevel"), QStringLiteral("warning")}}},
        {QStringLiteral("inbounds"), QJsonArray{inbound}},
        {QStringLiteral("outbounds"), QJsonArray{outbound, direct}},
        {QStringLiteral("routing"),
         QJsonObject{{QStringLiteral("domainStrategy"), QStringLiteral("AsIs")}, {QStringLiteral("rules"), rules}}}};
    // Extra keys land at the top level and replace a section of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        config.insert(it.key(), it.value());
    // Compact output has no spaces and QJsonObject writes its keys sorted. The text edits in
    // readsTheTextAsWritten_data search for exact pieces such as "security":"none" and would stop
    // matching in the indented format.
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Kills what still runs when a test is done with it.
struct KillOnRelease
{
    // Also runs when a failed check returns early from a test, so a core does not outlive the row
    // that started it.
    void operator()(QProcess *process) const
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // kill only sends the signal; waiting collects the ended process before its QProcess
            // is deleted.
            process->waitForFinished();
        }
        delete process;
    }
};
using Process = std::unique_ptr<QProcess, KillOnRelease>;

// A process as the client starts its core: empty environment, tied to us.
Process startProcess(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    Process process(new QProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(QProcessEnvironment());
    process->setWorkingDirectory(QDir::rootPath());
    // What is set on a QProcess takes effect at start(), so all the preparation comes before it.
    tarovel::prepareChildProcess(*process);
    process->start();
    // A program that could not be started is still returned. It is in the NotRunning state, so
    // hasEnded gives true and waitForReadiness gives none without waiting.
    if (!process->waitForStarted(kStartLimitMs))
        return process;
    process->write(input);
    // The channel closes only after the buffered input has been written, and the reader then sees
    // the end of the configuration. Input larger than the pipe is pushed on while the later wait
    // calls run.
    process->closeWriteChannel();
    return process;
}

// The state is looked at first because waitForFinished returns false for a process that has
// already finished.
bool hasEnded(QProcess &process, int limitMs)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(limitMs);
}

// Takes a copy so that a trailing '\r' can be dropped for the comparison. Both conditions must
// hold: "core: Xray 4.34 started" passes, while a line with the marker but another ending does
// not. The caller's line keeps its '\r'.
bool isReadiness(QByteArray line, const QByteArray &marker)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line.contains(marker) && line.endsWith(" started");
}

// The first line of standard output that says the core is ready, or none
// when the process ends first or the time is up.
std::optional<QByteArray> waitForReadiness(QProcess &process, const QByteArray &marker = "core: Xray",
                                           int limitMs = kStartLimitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        // Whole lines are drained before the state is checked, so a readiness line printed just
        // before the process ended is still found.
        while (process.canReadLine()) {
            // canReadLine guarantees a complete line, so the one byte removed is the newline.
            const QByteArray line = process.readLine().chopped(1);
            if (isReadiness(line, marker))
                return line;
        }
        if (process.state() == QProcess::NotRunning)
            return std::nullopt;
        // Waits in slices of 50 ms so that the deadline and the process state are looked at again.
        // The result is not needed, since the loop tests both itself.
        process.waitForReadyRead(50);
    }
    return std::nullopt;
}

// Lists direct children only, by comparing the parent pid of each process under /proc.
// Grandchildren are not followed.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        // /proc also holds directories that are not processes; only wholly numeric names are pids.
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(candidate));
        // A process may end between the listing and this open, in which case it is passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may itself contain spaces or parentheses, so splitting starts
        // after the last ')'. From "812 (a b) S 700 1" the rest is "S 700 1": field 0 is the state
        // and field 1 the parent pid, 700.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children << candidate;
    }
    return children;
}

// Status of a GET through the HTTP proxy on proxyPort; 0 without an answer.
int getThroughProxy(quint16 proxyPort, const QUrl &url)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
    // Declared after the manager, so the reply is destroyed before the manager that created it.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The wait runs the event loop that the request needs. isFinished is asked first because the
    // spy would wait in vain for a signal emitted before it was attached.
    if (!reply->isFinished() && !finished.wait(kStartLimitMs))
        return 0;
    // A request that failed without an HTTP status has no such attribute, and the invalid value
    // converts to 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row; QFETCH looks columns up by name
// and type, so both must match addColumn.
class TestTarovelCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void refusesAnyOtherCommandLine_data();
    void refusesAnyOtherCommandLine();
    void refusesWhatV2rayWouldIgnore_data();
    void refusesWhatV2rayWouldIgnore();
    void readsTheTextAsWritten_data();
    void readsTheTextAsWritten();
    void carriesTheConfigurationAndAnswersOnItsPort_data();
    void carriesTheConfigurationAndAnswersOnItsPort();
    void unknownTransportEndsAtOnce();
    void killingTheCoreLeavesNothingBehind();
    void clientStartsItBesideTheProgram_data();
    void clientStartsItBesideTheProgram();

private:
};

// Qt Test runs this first, and a failure here stops the remaining tests, which could only fail for
// the same reason.
void TestTarovelCore::initTestCase()
{
    QVERIFY2(QFileInfo::exists(adapterPath()), "TarovelCore is not built");
}

void TestTarovelCore::refusesAnyOtherCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("only run") << QStringList{QStringLiteral("run")};
    // The same five arguments as kCommandLine, so the order alone is the reason for the refusal.
    QTest::newRow("flags in another order")
        << QStringList{QStringLiteral("run"), QStringLiteral("-config"), QStringLiteral("stdin:"),
                       QStringLiteral("-format"), QStringLiteral("json")};
    QTest::newRow("one more") << kCommandLine + QStringList{QStringLiteral("-test")};
    // Differs from kCommandLine by the missing "run" as well as by the order.
    QTest::newRow("v2ray's own") << QStringList{QStringLiteral("-config"), QStringLiteral("stdin:"),
                                                QStringLiteral("-format"), QStringLiteral("json")};
    QTest::newRow("another file") << QStringList{QStringLiteral("run"), QStringLiteral("-format"),
                                                 QStringLiteral("json"), QStringLiteral("-config"),
                                                 QStringLiteral("/etc/v2ray/config.json")};
}

void TestTarovelCore::refusesAnyOtherCommandLine()
{
    QFETCH(QStringList, arguments);
    // The configuration is one that the core starts with elsewhere, which leaves the command line
    // as the only ground for refusing.
    auto process = startProcess(adapterPath(), arguments, clientConfig(freePort(), vlessOutbound(1, tcpStream())));
    QVERIFY(hasEnded(*process, kStartLimitMs));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    // Code 2 stands for a refused command line; a refused configuration gives 1 in
    // readsTheTextAsWritten.
    QCOMPARE(process->exitCode(), 2);
    QCOMPARE(process->readAllStandardOutput(), QByteArray());
}

// With runs set, the row expects a readiness line; otherwise it expects an exit with a non-zero
// code. The accepted rows matter as much as the refused ones, as they show that the check does not
// turn away usable configurations.
void TestTarovelCore::refusesWhatV2rayWouldIgnore_data()
{
    QTest::addColumn<QJsonObject>("outbound");
    QTest::addColumn<bool>("runs");

    const QJsonObject reality{{QStringLiteral("network"), QStringLiteral("tcp")},
                              {QStringLiteral("security"), QStringLiteral("reality")},
                              {QStringLiteral("realitySettings"),
                               QJsonObject{{QStringLiteral("serverName"), QStringLiteral("example.com")},
                                           {QStringLiteral("publicKey"), QStringLiteral("abc")}}}};
    const QJsonObject vision{{QStringLiteral("flow"), QStringLiteral("xtls-rprx-vision")}};
    QTest::newRow("REALITY") << vlessOutbound(1, reality) << false;
    QTest::newRow("xtls") << vlessOutbound(1, tcpStream(QStringLiteral("xtls"))) << false;
    // An empty string is refused although a missing key is accepted in "no security". For flow it
    // is different: the empty value in "empty flow" passes.
    QTest::newRow("empty security") << vlessOutbound(1, tcpStream(QString())) << false;
    QTest::newRow("flow") << vlessOutbound(1, tcpStream(), vision) << false;
    // TLS alone is accepted in the "tls" row, so here the flow is what causes the refusal.
    QTest::newRow("flow with tls") << vlessOutbound(1, tcpStream(QStringLiteral("tls")), vision) << false;
    QTest::newRow("tls") << vlessOutbound(1, tcpStream(QStringLiteral("tls"))) << true;
    QTest::newRow("no security") << vlessOutbound(1, QJsonObject{{QStringLiteral("network"), QStringLiteral("ws")}})
                                 << true;
    QTest::newRow("empty flow") << vlessOutbound(1, tcpStream(), QJsonObject{{QStringLiteral("flow"), QString()}})
                                << true;

    // v2ray finds a key's field whatever its case; a value other than "tls"
    // it ignores in any case.
    const auto renamed = [](QJsonObject object, const QString &from, const QString &to) {
        // take removes the old key, leaving the value under the new spelling only. The object is
        // passed by value, so the original stays usable for the next row.
        const QJsonValue value = object.take(from);
        object.insert(to, value);
        return object;
    };
    const QJsonObject realityUpper = renamed(reality, QStringLiteral("security"), QStringLiteral("Security"));
    QTest::newRow("Security: reality") << vlessOutbound(1, realityUpper) << false;
    QTest::newRow("SECURITY: reality")
        << vlessOutbound(1, renamed(reality, QStringLiteral("security"), QStringLiteral("SECURITY"))) << false;
    QTest::newRow("security: REALITY")
        << vlessOutbound(1, tcpStream(QStringLiteral("REALITY"))) << false;
    QTest::newRow("security: Reality")
        << vlessOutbound(1, tcpStream(QStringLiteral("Reality"))) << false;
    QTest::newRow("StreamSettings")
        << renamed(vlessOutbound(1, reality), QStringLiteral("streamSettings"), QStringLiteral("StreamSettings"))
        << false;
    QTest::newRow("Flow") << vlessOutbound(1, tcpStream(), QJsonObject{{QStringLiteral("Flow"),
                                                                        QStringLiteral("xtls-rprx-vision")}})
                          << false;
    // An unusual spelling of the key is no reason to refuse in itself; the value decides.
    QTest::newRow("Security: none") << vlessOutbound(1, renamed(tcpStream(), QStringLiteral("security"),
                                                                QStringLiteral("Security")))
                                    << true;
}

void TestTarovelCore::refusesWhatV2rayWouldIgnore()
{
    QFETCH(QJsonObject, outbound);
    QFETCH(bool, runs);
    // The refused rows go on without v2ray, since the adapter must turn them away before it is
    // needed.
    if (runs)
        REQUIRE_V2RAY();

    auto process = startProcess(adapterPath(), kCommandLine, clientConfig(freePort(), outbound));
    // For a refused row this returns as soon as the process has ended, not after the full limit.
    const std::optional<QByteArray> ready = waitForReadiness(*process);
    QCOMPARE(bool(ready), runs);
    if (runs)
        return;
    QVERIFY(hasEnded(*process, kStartLimitMs));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QVERIFY(process->exitCode() != 0);
    // v2ray prints its banner first thing; nothing at all means it never ran.
    QCOMPARE(process->readAllStandardOutput(), QByteArray());
}

// The check reads the text itself, so escapes, repeated keys and text that
// is no configuration at all must come out as v2ray would read them.
void TestTarovelCore::readsTheTextAsWritten_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("runs");

    const QJsonObject vision{{QStringLiteral("flow"), QStringLiteral("xtls-rprx-vision")}};
    // The base text of most rows. "security":"none" occurs in it once, so an edit of that piece
    // touches only the outbound.
    const QByteArray plain = clientConfig(freePort(), vlessOutbound(1, tcpStream()));
    const auto edited = [](QByteArray config, const QByteArray &from, const QByteArray &to) {
        // A row whose edit misses would quietly test the plain text.
        if (!config.contains(from))
            qFatal("the configuration has no %s", from.constData());
        // replace changes every occurrence, so the piece searched for has to be unique when a
        // single change is meant.
        return config.replace(from, to);
    };
    QTest::newRow("escaped flow key")
        << edited(clientConfig(freePort(), vlessOutbound(1, tcpStream(), vision)), "\"flow\"", "\"fl\\u006fw\"")
        << false;
    QTest::newRow("escaped security")
        << edited(plain, "\"security\":\"none\"", "\"security\":\"re\\u0061lity\"") << false;
    // Taking only the first of the two values would see "none" and let the configuration through.
    QTest::newRow("repeated security")
        << edited(plain, "\"security\":\"none\"", "\"security\":\"none\",\"security\":\"xtls\"") << false;
    QTest::newRow("text after the object") << plain + " {}" << false;
    QTest::newRow("not JSON") << QByteArray("outbounds: []") << false;
    // Only the inbound has empty settings, so the hundred nested arrays land there and leave the
    // outbound as it was.
    QTest::newRow("nested past any configuration")
        << edited(plain, "\"settings\":{}", "\"settings\":{\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}")
        << false;
    // The counterpart of the escaped refusals: the escape decodes to "none", and an escape alone
    // must not cause a refusal.
    QTest::newRow("escaped none") << edited(plain, "\"security\":\"none\"", "\"security\":\"n\\u006fne\"") << true;
    const QByteArray reality = edited(plain, "\"security\":\"none\"", "\"security\":\"reality\"");
    QTest::newRow("Outbounds") << edited(reality, "\"outbounds\"", "\"Outbounds\"") << false;
    // The edits apply from the inside out, and each one searches for text that the earlier ones
    // left alone.
    QTest::newRow("Settings, Vnext, Users and FLOW")
        << edited(edited(edited(clientConfig(freePort(), vlessOutbound(1, tcpStream(), vision)),
                                "\"settings\":{\"vnext\"", "\"Settings\":{\"Vnext\""),
                         "\"users\"", "\"Users\""),
                  "\"flow\"", "\"FLOW\"")
        << false;
    // Go's folding takes U+017F (long s) for "s", escaped or written out.
    QTest::newRow("long s, escaped") << edited(reality, "\"security\"", "\"\\u017fecurity\"") << false;
    // The bytes C5 BF are U+017F in UTF-8. The literal is split because "e" and "c" are hex digits
    // and would otherwise be read as part of the \xBF escape.
    QTest::newRow("long s, in UTF-8") << edited(reality, "\"security\"", "\"\xC5\xBF" "ecurity\"") << false;
    // Both values are harmless, so the two spellings of one key are themselves the reason to
    // refuse.
    QTest::newRow("one key in two cases")
        << edited(plain, "\"security\":\"none\"", "\"security\":\"none\",\"Security\":\"none\"") << false;
    // v2ray merges a repeated object into the first: REALITY stays set.
    QTest::newRow("repeated streamSettings")
        << edited(reality, "\"tag\":\"proxy\"", "\"tag\":\"proxy\",\"streamSettings\":{\"network\":\"tcp\"}")
        << false;
    // The email is only a place to put the escape. The two halves form a single character, and
    // reading them as a pair must not fail.
    const QJsonObject email{{QStringLiteral("email"), QStringLiteral("x")}};
    QTest::newRow("surrogate pair")
        << edited(clientConfig(freePort(), vlessOutbound(1, tcpStream(), email)), "\"email\":\"x\"",
                  "\"email\":\"\\ud83d\\ude00\"")
        << true;
}

void TestTarovelCore::readsTheTextAsWritten()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, runs);
    if (runs)
        REQUIRE_V2RAY();

    auto process = startProcess(adapterPath(), kCommandLine, config);
    QCOMPARE(bool(waitForReadiness(*process)), runs);
    if (runs)
        return;
    QVERIFY(hasEnded(*process, kStartLimitMs));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    // Stricter than refusesWhatV2rayWouldIgnore, which accepts any non-zero code: here it must be
    // exactly 1.
    QCOMPARE(process->exitCode(), 1);
    QCOMPARE(process->readAllStandardOutput(), QByteArray());
}

void TestTarovelCore::carriesTheConfigurationAndAnswersOnItsPort_data()
{
    QTest::addColumn<int>("padding");
    QTest::newRow("as the client writes it") << 0;
    // More than a pipe holds at once: written from a separate writer.
    QTest::newRow("larger than the pipe buffer") << 300 * 1024;
}

void TestTarovelCore::carriesTheConfigurationAndAnswersOnItsPort()
{
    QFETCH(int, padding);
    REQUIRE_V2RAY();

    testsupport::TestPanelServer panel;
    QVERIFY(panel.listen());
    panel.on("GET", QStringLiteral("/ping"), testsupport::ScriptedAnswer::json(200, QByteArray("{}")));

    // The panel has to be listening already, because the server is given its port at construction.
    testsupport::V2rayServer server(testsupport::V2rayServer::Kind::vlessTcp, panel.port());
    QVERIFY(server.start());
    const quint16 serverPort = server.port();

    QJsonObject extra;
    // An unknown top-level key adds bulk without changing the routing, and the core must still
    // start with it.
    if (padding)
        extra.insert(QStringLiteral("padding"), QString(padding, QLatin1Char('x')));
    const quint16 inboundPort = freePort();
    auto core = startProcess(adapterPath(), kCommandLine,
                             clientConfig(inboundPort, vlessOutbound(serverPort, tcpStream()), extra));
    const std::optional<QByteArray> ready = waitForReadiness(*core);
    // On a failure the core's standard error becomes the message, which tells why it did not
    // start.
    QVERIFY2(ready, core->readAllStandardError().constData());
    QVERIFY(ready->contains("core: Xray 4.34"));
    QVERIFY(ready->endsWith(" started"));

    // The panel's domain goes through the vless server, the rest directly.
    QCOMPARE(getThroughProxy(inboundPort, QUrl(QStringLiteral("http://%1/api/app/ping").arg(kPanelDomain))), 200);
    // The count shows that the answer came from this panel and not from something on the way. It
    // accumulates, so the direct request below brings it to 2.
    QCOMPARE(panel.requestCount(QStringLiteral("/ping")), 1);
    QCOMPARE(getThroughProxy(inboundPort, panel.url(QStringLiteral("/ping"))), 200);
    QCOMPARE(panel.requestCount(QStringLiteral("/ping")), 2);
}

void TestTarovelCore::unknownTransportEndsAtOnce()
{
    REQUIRE_V2RAY();
    const QJsonObject grpc{{QStringLiteral("network"), QStringLiteral("grpc")},
                           {QStringLiteral("security"), QStringLiteral("none")}};
    auto process = startProcess(adapterPath(), kCommandLine, clientConfig(freePort(), vlessOutbound(1, grpc)));
    // A shorter limit than the default, since the core is expected to end by itself.
    QVERIFY(!waitForReadiness(*process, "core: Xray", 3000));
    // waitForReadiness gives none both for an ended process and for a timeout; this tells the two
    // apart.
    QCOMPARE(process->state(), QProcess::NotRunning);
    QVERIFY(process->exitCode() != 0);
}

void TestTarovelCore::killingTheCoreLeavesNothingBehind()
{
    REQUIRE_V2RAY();
    const quint16 inboundPort = freePort();
    auto process = startProcess(adapterPath(), kCommandLine, clientConfig(inboundPort, vlessOutbound(1, tcpStream())));
    QVERIFY(waitForReadiness(*process));
    // Taken while the process runs, as processId gives 0 once it has ended.
    const qint64 pid = process->processId();

    // The process the client holds is v2ray itself.
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    QVERIFY(name.open(QIODevice::ReadOnly));
    // The program started was TarovelCore, yet the same pid now carries the name v2ray. The kill
    // below therefore reaches v2ray directly and not a parent in front of it.
    QCOMPARE(name.readAll().trimmed(), QByteArray("v2ray"));
    // Has to be read before the kill: orphaned children get a new parent, and childrenOf would no
    // longer find them under this pid.
    const QList<qint64> helpers = childrenOf(pid);
    // Without at least one helper the loop below would check nothing and still pass.
    QVERIFY(!helpers.isEmpty());

    process->kill();
    QVERIFY(process->waitForFinished(3000));
    for (const qint64 helper : helpers)
        QTRY_VERIFY_WITH_TIMEOUT(!isProcessRunning(helper), 2000);
    QTcpServer again;
    // Listening succeeds only if no process still holds the inbound port.
    QVERIFY(again.listen(QHostAddress::LocalHost, inboundPort));
}

void TestTarovelCore::clientStartsItBesideTheProgram_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("failure"); // empty: it starts
    // One text serves all three failing rows, whether the transport or a setting is what ended the
    // core.
    const QString ended = QStringLiteral("هستهٔ پروکسی اجرا نشد");
    QTest::newRow("tcp") << QStringLiteral("type=tcp&security=none") << QString();
    QTest::newRow("grpc") << QStringLiteral("type=grpc&security=none&serviceName=s") << ended;
    QTest::newRow("REALITY") << QStringLiteral("type=tcp&security=reality&pbk=abc&sni=example.com") << ended;
    QTest::newRow("flow") << QStringLiteral("type=tcp&security=tls&sni=example.com&flow=xtls-rprx-vision") << ended;
}

void TestTarovelCore::clientStartsItBesideTheProgram()
{
    QFETCH(QString, query);
    QFETCH(QString, failure);
    REQUIRE_V2RAY();

    testsupport::TestPanelServer panel;
    QVERIFY(panel.listen());
    panel.on("GET", QStringLiteral("/ping"), testsupport::ScriptedAnswer::json(200, QByteArray("{}")));
    testsupport::V2rayServer server(testsupport::V2rayServer::Kind::vlessTcp, panel.port());
    QVERIFY(server.start());
    const quint16 serverPort = server.port();

    tarovel::ProxyCore::resetForTests();
    // Points the client at the folder of the built adapter, which is not the folder of this test
    // binary.
    tarovel::ProxyCore::setProgramFolderForTests(QFileInfo(adapterPath()).absolutePath());
    // Resets again on every way out, including a failed check, so the folder set above does not
    // reach the next row.
    const auto reset = qScopeGuard([] { tarovel::ProxyCore::resetForTests(); });
    const QString link = QStringLiteral("vless://%1@127.0.0.1:%2?%3").arg(kUuid).arg(serverPort).arg(query);

    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<tarovel::RunningCore> core;
    QString failed;
    try {
        // A failed start arrives as an exception from await. It is caught to compare its text, and
        // core then stays null.
        core = testsupport::await(tarovel::ProxyCore::start(link));
    } catch (const tarovel::ProxyTextError &e) {
        failed = e.message();
    }
    // Well inside the readiness wait: the rewritten line was recognised, or
    // the refusal ended the core at once.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    // An empty text stands for success on both sides, so this also catches a start that should
    // have failed but did not.
    QCOMPARE(failed, failure);
    if (!core)
        return;
    QCOMPARE(getThroughProxy(core->port(), panel.url(QStringLiteral("/ping"))), 200);
    // Waits for the stop to complete, because the check below expects the core to have exited by
    // then.
    testsupport::await(tarovel::ProxyCore::stop(core));
    QVERIFY(core->exited());
}

int main(int argc, char **argv)
{
    // Must exist before the tests run: applicationDirPath in adapterPath and the event loop behind
    // the waits both depend on it.
    QCoreApplication app(argc, argv);
    TestTarovelCore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tarovel_core.moc"
