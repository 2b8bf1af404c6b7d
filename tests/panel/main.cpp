// tarovel-test-panel: the sample panel API on 127.0.0.1, for scripts/run and for people.

#include "client/core/child_process.h"
#include "tests/support/sample_panel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// An absolute path, so the search path plays no part in which program is started.
constexpr char kV2ray[] = "/usr/bin/v2ray";
// How long the core may take to say that it started. The timeout message divides by 1000 and so
// says 5 s.
constexpr int kCoreStartMs = 5000;

// Flushed after each line, since output to a pipe is otherwise held back in a buffer and a script
// waiting for the line would not see it.
void printLine(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// v2ray listens with SO_REUSEPORT, so a second core on a taken port starts
// happily and the two share its connections. A plain listen tells.
bool isPortFree(quint16 port)
{
    // The probe closes when it goes out of scope, which leaves the port free again for the core to
    // take.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// The sample servers' core port: the usual one when it is free, so links stay
// the same from run to run, else any free one, so two panels never share a core.
quint16 pickProxyCorePort()
{
    if (isPortFree(testsupport::SamplePanel::kDefaultProxyCorePort))
        return testsupport::SamplePanel::kDefaultProxyCorePort;
    QTcpServer probe;
    // Port 0 lets the system choose. The number has to be read while the probe still listens.
    if (probe.listen(QHostAddress::LocalHost, 0))
        return probe.serverPort();
    // No port could be had at all. The usual one is returned anyway; startProxyServerCore() tests
    // it again and prints why the core is not running.
    return testsupport::SamplePanel::kDefaultProxyCorePort;
}

// vless over tcp without security on loopback. Its one outbound sends every
// connection to the panel itself, so the sample proxy relays nothing beyond
// this machine.
QByteArray serverCoreConfig(quint16 port, quint16 panelPort)
{
    // Bound to loopback because the inbound uses no encryption. The user id is the SamplePanel
    // constant, and a client has to present the same one to be let in.
    const QJsonObject inbound{
        {QStringLiteral("listen"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("protocol"), QStringLiteral("vless")},
        {QStringLiteral("settings"),
         QJsonObject{{QStringLiteral("clients"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"),
                                              QLatin1String(testsupport::SamplePanel::kProxyCoreUserId)}}}},
                     {QStringLiteral("decryption"), QStringLiteral("none")}}},
        {QStringLiteral("streamSettings"),
         QJsonObject{{QStringLiteral("network"), QStringLiteral("tcp")}, {QStringLiteral("security"), QStringLiteral("none")}}},
    };
    const QJsonObject outbound{
        {QStringLiteral("protocol"), QStringLiteral("freedom")},
        {QStringLiteral("settings"),
         QJsonObject{{QStringLiteral("redirect"), QStringLiteral("127.0.0.1:%1").arg(panelPort)}}},
    };
    // The start is recognised by a line in this log, so the level must not be set so strict that
    // the line disappears.
    const QJsonObject config{
        {QStringLiteral("log"), QJsonObject{{QStringLiteral("loglevel"), QStringLiteral("warning")}}},
        {QStringLiteral("inbounds"), QJsonArray{inbound}},
        {QStringLiteral("outbounds"), QJsonArray{outbound}},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Starts the one proxy server core the sample servers lead to, and prints one
// line once it is known whether it runs. It ends with this program, however
// this program ends; its output is read and dropped, or the core would block
// on a full pipe after a few hundred connections.
void startProxyServerCore(QCoreApplication &app, quint16 port, quint16 panelPort)
{
    // One wording for all the ways to fail, with the reason put in at %1. The handlers below keep
    // copies of it, because they run long after this function has returned.
    const QString notRunning = QStringLiteral("proxy server core not running: %1; connecting through a sample server fails");
    // Without the program the panel still serves everything else, so this prints a line and
    // returns instead of ending the process.
    if (!QFileInfo(QString::fromLatin1(kV2ray)).isExecutable()) {
        printLine(notRunning.arg(QStringLiteral("%1 is not installed (apt-get install v2ray)").arg(QLatin1String(kV2ray))));
        return;
    }
    if (!isPortFree(port)) {
        printLine(notRunning.arg(QStringLiteral("port %1 is already in use").arg(port)));
        return;
    }

    // Owned by the application object, which keeps the core alive after this function returns and
    // destroys it at the end.
    auto *core = new QProcess(&app);
    core->setProgram(QString::fromLatin1(kV2ray));
    core->setArguments({QStringLiteral("-config"), QStringLiteral("stdin:"), QStringLiteral("-format"),
                        QStringLiteral("json")});
    // An empty environment, so nothing set in the shell that started the panel reaches the core.
    core->setProcessEnvironment(QProcessEnvironment());
    // Errors go to the null device, which leaves standard output as the one pipe to keep empty.
    core->setStandardErrorFile(QProcess::nullDevice());
    tarovel::prepareChildProcess(*core);

    // What the handlers share: the text of a line not yet complete, and whether the outcome has
    // been printed. It is held by a shared pointer because the handlers outlive this function.
    struct State
    {
        QByteArray pending;
        bool reported = false;
    };
    auto state = std::make_shared<State>();
    auto *deadline = new QTimer(core);
    deadline->setSingleShot(true);
    // The first outcome wins and later ones are dropped, which keeps the promise of a single line.
    // A core that started and exits an hour later prints nothing more.
    const auto report = [state, deadline](const QString &line) {
        if (state->reported)
            return;
        state->reported = true;
        state->pending.clear();
        deadline->stop();
        printLine(line);
    };

    QObject::connect(core, &QProcess::readyReadStandardOutput, core, [core, state, report, port] {
        // The read has to stay ahead of the check below: after the report it is what still empties
        // the pipe.
        const QByteArray chunk = core->readAllStandardOutput();
        if (state->reported)
            return;
        // Output arrives in arbitrary pieces: "V2Ray 4.34.0 sta" and "rted" may come separately.
        // Text is therefore collected and judged one whole line at a time, and a piece without its
        // newline waits for the next read.
        state->pending += chunk;
        // v2ray prints "... V2Ray 4.34.0 started" once its inbound listens.
        qsizetype end = 0;
        while ((end = state->pending.indexOf('\n')) >= 0) {
            const QByteArray line = state->pending.left(end).trimmed();
            // Drops the line together with its newline, so the next search begins at the following
            // line. The trimmed copy above is not affected.
            state->pending.remove(0, end + 1);
            if (line.endsWith(" started")) {
                report(QStringLiteral("proxy server core running on 127.0.0.1:%1 (v2ray, vless over tcp); "
                                      "every sample server leads to it")
                           .arg(port));
                return;
            }
        }
    });
    // Covers a core that starts as a process but gives up, for instance over its configuration.
    // After a successful start, report() ignores it.
    QObject::connect(core, &QProcess::finished, core, [report, notRunning](int exitCode) {
        report(notRunning.arg(QStringLiteral("v2ray exited with code %1").arg(exitCode)));
    });
    QObject::connect(core, &QProcess::errorOccurred, core, [report, notRunning](QProcess::ProcessError error) {
        // A process that never started sends no finished signal, so this is the one error to
        // report here. A crash arrives through finished as well.
        if (error == QProcess::FailedToStart)
            report(notRunning.arg(QStringLiteral("v2ray did not start")));
    });
    // Only reports; the core is not stopped, and a start message that comes later is read and
    // dropped.
    QObject::connect(deadline, &QTimer::timeout, core, [report, notRunning] {
        report(notRunning.arg(QStringLiteral("v2ray did not say it started within %1 s").arg(kCoreStartMs / 1000)));
    });

    deadline->start(kCoreStartMs);
    // Started after all handlers are connected and the timer runs, so that even an immediate
    // failure is reported.
    core->start();
    // The configuration goes in through standard input and needs no file. QProcess holds the bytes
    // until the process can take them, and closing the channel afterwards marks the end of the
    // input the core is reading.
    core->write(serverCoreConfig(port, panelPort));
    core->closeWriteChannel();
}

// False, after saying why, when the option holds no port; out keeps its
// default when the option is not given.
bool readPort(const QCommandLineParser &parser, const QCommandLineOption &option, const char *what, quint16 &out)
{
    // Not given counts as success and leaves out untouched, so the caller puts the default there
    // beforehand.
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    // The range is checked before narrowing to 16 bits: 65537 would otherwise turn into port 1.
    // Zero is refused because it would mean any free port, and main() uses it for a proxy port
    // that was not given.
    if (!ok || value == 0 || value > 65535) {
        std::fprintf(stderr, "invalid %s \"%s\": expected a number from 1 to 65535\n", what,
                     qPrintable(parser.value(option)));
        return false;
    }
    out = quint16(value);
    return true;
}

} // namespace

// Goes from checks to side effects: options first, then the log, the two listening ports, the
// certificate and the printed lines, and last the proxy core. Exit code 1 means a bad option or a
// file that cannot be written, 2 a port that cannot be had.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarovel-test-panel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the sample panel API over plain HTTP on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default %1).")
                                                                    .arg(testsupport::SamplePanel::kDefaultPort),
                                        QStringLiteral("N"));
    parser.addOption(portOption);
    const QCommandLineOption latestOption(
        QStringLiteral("latest-version"),
        QStringLiteral("Client version \"/version\" reports (default %1, the client's own: no update notice).")
            .arg(QString::fromLatin1(testsupport::SamplePanel::kDefaultLatestVersion)),
        QStringLiteral("V"));
    parser.addOption(latestOption);
    const QCommandLineOption proxyPortOption(
        QStringLiteral("proxy-port"),
        QStringLiteral("Port of the loopback proxy server core every sample proxy server leads to "
                       "(default %1 when free, else any free port).")
            .arg(testsupport::SamplePanel::kDefaultProxyCorePort),
        QStringLiteral("N"));
    parser.addOption(proxyPortOption);
    const QCommandLineOption servicePortOption(
        QStringLiteral("service-port"),
        QStringLiteral("Port of the HTTPS service site the sample workspaces point at (default %1).")
            .arg(testsupport::SamplePanel::kDefaultServicePort),
        QStringLiteral("N"));
    parser.addOption(servicePortOption);
    const QCommandLineOption serviceCaOption(
        QStringLiteral("service-ca"),
        QStringLiteral("Write the service site's CA certificate (PEM) to FILE, for a web view to trust."),
        QStringLiteral("FILE"));
    parser.addOption(serviceCaOption);
    const QCommandLineOption presaleOption(
        QStringLiteral("presale-minutes"),
        QStringLiteral("Minutes after start at which the sample presale ends (default %1).")
            .arg(testsupport::SampleStore::kDefaultPresaleMinutes),
        QStringLiteral("N"));
    parser.addOption(presaleOption);
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Write the request log to FILE, emptied first (default: standard output)."),
        QStringLiteral("FILE"));
    parser.addOption(logOption);
    // Ends the program by itself for --help or an unknown option, so the code below sees only
    // options it knows.
    parser.process(app);

    quint16 port = testsupport::SamplePanel::kDefaultPort;
    // Zero means not given. readPort() never stores a zero, so the test near the end cannot
    // mistake a given port for a missing one.
    quint16 proxyPort = 0;
    quint16 servicePort = testsupport::SamplePanel::kDefaultServicePort;
    // Stops at the first bad port, so one message is printed even if several are wrong.
    if (!readPort(parser, portOption, "port", port) || !readPort(parser, proxyPortOption, "proxy port", proxyPort)
        || !readPort(parser, servicePortOption, "service port", servicePort))
        return 1;

    int presaleMinutes = testsupport::SampleStore::kDefaultPresaleMinutes;
    if (parser.isSet(presaleOption)) {
        bool ok = false;
        presaleMinutes = parser.value(presaleOption).toInt(&ok);
        // Zero is allowed and puts the end of the presale at the start of the program. A number
        // too large for an int fails the conversion and is refused.
        if (!ok || presaleMinutes < 0) {
            std::fprintf(stderr, "invalid presale minutes \"%s\": expected a whole number of minutes, 0 or more\n",
                         qPrintable(parser.value(presaleOption)));
            return 1;
        }
    }

    // Opened before listening: a log that cannot be written is known before
    // anyone connects.
    FILE *log = stdout;
    // Made absolute because the path is printed later, for readers who may be in another
    // directory.
    const QString logPath = parser.isSet(logOption) ? QFileInfo(parser.value(logOption)).absoluteFilePath() : QString();
    if (!logPath.isEmpty()) {
        log = std::fopen(QFile::encodeName(logPath).constData(), "w");
        if (!log) {
            std::fprintf(stderr, "cannot write the request log %s: %s\n", qPrintable(logPath), std::strerror(errno));
            return 1;
        }
    }

    testsupport::SamplePanel panel;
    if (parser.isSet(latestOption))
        panel.setLatestVersion(parser.value(latestOption));
    // The version and the presale time are set before the panel listens, so the first client
    // already meets them.
    panel.setPresaleMinutes(presaleMinutes);
    // Like the proxy core's port: the usual one when free, unless asked for.
    const bool serviceListens = panel.listenServiceSite(servicePort)
                                || (!parser.isSet(servicePortOption) && panel.listenServiceSite(0));
    // With --service-port given there is no second try on a free port: whoever asked for that port
    // expects the site there.
    if (!serviceListens) {
        std::fprintf(stderr, "service port %u is already in use\n", unsigned(servicePort));
        return 2;
    }
    // The panel's own port has no fallback, given or not, because clients need to know it
    // beforehand.
    if (!panel.listen(port)) {
        std::fprintf(stderr, "port %u is already in use\n", unsigned(port));
        return 2;
    }
    const QString caPath =
        parser.isSet(serviceCaOption) ? QFileInfo(parser.value(serviceCaOption)).absoluteFilePath() : QString();
    // Written before the listening line is printed. The file is closed at the end of this block,
    // so a script that waits for that line finds the certificate complete.
    if (!caPath.isEmpty()) {
        QFile caFile(caPath);
        if (!caFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || caFile.write(panel.serviceSite().ca().cert.toPem()) < 0) {
            std::fprintf(stderr, "cannot write the service CA %s: %s\n", qPrintable(caPath),
                         qPrintable(caFile.errorString()));
            return 1;
        }
    }
    // One line per request, without bodies or secret headers: those carry codes and tokens.
    QObject::connect(&panel.server(), &testsupport::TestPanelServer::requestReceived, &app,
                     [log](const testsupport::RecordedRequest &request) {
                         std::fprintf(log, "%s %s  [%s]\n", request.method.constData(), qPrintable(request.path),
                                      request.rawHeader("user-agent").constData());
                         // Flushed for each request, so the log can be followed live and keeps its
                         // last lines when the program is killed.
                         std::fflush(log);
                     });
    // The listening line comes first: scripts and tests wait for it.
    std::fprintf(stdout, "test panel listening on %s\n", qPrintable(panel.server().baseUrl()));
    // The port is asked from the site, not taken from the option, because it may have fallen back
    // to a free one.
    std::fprintf(stdout, "service site listening on 127.0.0.1:%u for https://*.%s:%u\n",
                 unsigned(panel.serviceSite().port()), testsupport::SampleServiceSite::kDomain.data(),
                 unsigned(panel.serviceSite().port()));
    if (!caPath.isEmpty())
        std::fprintf(stdout, "service site CA: %s\n", qPrintable(caPath));
    if (!logPath.isEmpty())
        std::fprintf(stdout, "request log: %s\n", qPrintable(logPath));
    std::fprintf(stdout, "sign in with code %s or password \"%s\"; sample accounts:\n",
                 testsupport::SamplePanel::kValidCode, testsupport::SamplePanel::kValidPassword);
    // Phones are padded to 12 characters so that the descriptions line up; an 11-digit phone gets
    // one extra space.
    for (const testsupport::SamplePanel::SampleAccount &account : testsupport::SamplePanel::sampleAccounts())
        std::fprintf(stdout, "  %-12s %s\n", qPrintable(account.phone), qPrintable(account.shows));
    std::fprintf(stdout, "the sample presale ends at %s (in %d minutes)\n",
                 qPrintable(panel.store().presaleUntil().toLocalTime().toString(Qt::ISODate)), presaleMinutes);
    // Sends the lines above out before the proxy core is dealt with, so a waiting script does not
    // depend on the core.
    std::fflush(stdout);

    // Chosen right before the core starts, which leaves little time for another program to take
    // the port.
    if (proxyPort == 0)
        proxyPort = pickProxyCorePort();
    // Told to the panel before the event loop runs, because the sample servers must name the port
    // the core really uses.
    panel.setProxyCorePort(proxyPort);
    startProxyServerCore(app, proxyPort, panel.server().port());
    // The core's start, output and failure are handled in this loop, so its one line appears after
    // the lines above, unless a check already failed.
    return app.exec();
}
