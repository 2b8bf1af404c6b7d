/*
 * Runs a proxy core as a child process for one test object. start() picks a loopback port, passes
 * the JSON configuration through the child's standard input and polls the port until it accepts.
 * The port is chosen there, so link() and configuration() are useful only afterwards, and a
 * restart makes earlier links stale. Output arrives through a signal and through explicit reads.
 * Both append to one buffer, which outlives stop() and restarts until clearOutput() empties it.
 */
#include "v2ray_server.h"

#include "client/core/child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace testsupport {

namespace {

// Port 0 lets the system choose an unused port. The listener closes on return, which leaves the
// number for the core to bind; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return 0;
    return listener.serverPort();
}

// A probe only: it waits up to 200 ms, and the socket closes as it goes out of scope.
bool takesConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

bool V2rayServer::isInstalled()
{
    return QFileInfo(kProgram).isExecutable();
}

V2rayServer::V2rayServer(Kind kind, quint16 redirectPort)
    : m_kind(kind)
    , m_redirectPort(redirectPort)
{
}

// Defined here because the header only declares QProcess, and destroying the unique_ptr needs the
// full type.
V2rayServer::~V2rayServer()
{
    stop();
}

// One inbound on m_port and one outbound. The user id, transport and path must match what link()
// hands out, or the client cannot connect.
QByteArray V2rayServer::configuration() const
{
    QJsonObject inbound{{QStringLiteral("listen"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), m_port}};
    if (m_kind == Kind::vlessTcp) {
        inbound.insert(QStringLiteral("protocol"), QStringLiteral("vless"));
        const QJsonObject client{{QStringLiteral("id"), kUserId}};
        inbound.insert(QStringLiteral("settings"), QJsonObject{{QStringLiteral("clients"), QJsonArray{client}},
                                                               {QStringLiteral("decryption"), QStringLiteral("none")}});
        inbound.insert(QStringLiteral("streamSettings"),
                       QJsonObject{{QStringLiteral("network"), QStringLiteral("tcp")},
                                   {QStringLiteral("security"), QStringLiteral("none")}});
    } else {
        inbound.insert(QStringLiteral("protocol"), QStringLiteral("vmess"));
        const QJsonObject client{{QStringLiteral("id"), kUserId}, {QStringLiteral("alterId"), 0}};
        inbound.insert(QStringLiteral("settings"), QJsonObject{{QStringLiteral("clients"), QJsonArray{client}}});
        inbound.insert(QStringLiteral("streamSettings"),
                       QJsonObject{{QStringLiteral("network"), QStringLiteral("ws")},
                                   {QStringLiteral("security"), QStringLiteral("none")},
                                   {QStringLiteral("wsSettings"), QJsonObject{{QStringLiteral("path"), kWsPath}}}});
    }
    QJsonObject freedom{{QStringLiteral("protocol"), QStringLiteral("freedom")}};
    if (m_redirectPort != 0) {
        freedom.insert(QStringLiteral("settings"),
                       QJsonObject{{QStringLiteral("redirect"), QStringLiteral("127.0.0.1:%1").arg(m_redirectPort)}});
    }
    // "warning" still prints the access log, one line per connection.
    const QJsonObject config{
        {QStringLiteral("log"), QJsonObject{{QStringLiteral("loglevel"), QStringLiteral("warning")}}},
        {QStringLiteral("inbounds"), QJsonArray{inbound}},
        {QStringLiteral("outbounds"), QJsonArray{freedom}}};
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

QString V2rayServer::link(const QString &name) const
{
    if (m_kind == Kind::vlessTcp) {
        // The name goes in last because its percent-encoding can look like a place marker: "a b"
        // becomes "a%20b", and a later arg() could replace the "%20".
        return QStringLiteral("vless://%1@127.0.0.1:%2?type=tcp&security=none&encryption=none#%3")
            .arg(kUserId)
            .arg(m_port)
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)));
    }
    // The vmess link is base64 of this JSON, so the name needs no percent-encoding. The port is a
    // string here, though configuration() writes it as a number.
    const QJsonObject payload{{QStringLiteral("v"), QStringLiteral("2")},
                              {QStringLiteral("ps"), name},
                              {QStringLiteral("add"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("port"), QString::number(m_port)},
                              {QStringLiteral("id"), kUserId},
                              {QStringLiteral("aid"), QStringLiteral("0")},
                              {QStringLiteral("scy"), QStringLiteral("auto")},
                              {QStringLiteral("net"), QStringLiteral("ws")},
                              {QStringLiteral("path"), kWsPath},
                              {QStringLiteral("tls"), QString()}};
    return QStringLiteral("vmess://") +
           QString::fromLatin1(QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64());
}

// limitMs is used twice, once for the process to start and again for the port to open, so the
// default can take about 20 seconds. If the core was launched but never became ready, the process
// object stays until the next stop(), so output() can still show what it printed.
bool V2rayServer::start(int limitMs)
{
    stop();
    m_port = freePort();
    if (m_port == 0)
        return false;
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(kProgram);
    m_process->setArguments({QStringLiteral("-config"), QStringLiteral("stdin:"), QStringLiteral("-format"),
                             QStringLiteral("json")});
    m_process->setProcessEnvironment(QProcessEnvironment());
    // A config.json in the working folder would win over stdin.
    m_process->setWorkingDirectory(QDir::rootPath());
    // Errors and the access log come through one channel, so waitForOutput() sees both.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    tarovel::prepareChildProcess(*m_process);
    // The process is also the context object, so the connection ends when stop() destroys it.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this] { readAvailable(); });
    m_process->start();
    if (!m_process->waitForStarted(limitMs))
        return false;
    m_process->write(configuration());
    // The channel closes once the queued configuration is written. The core then sees the end of
    // its input and can parse it.
    m_process->closeWriteChannel();

    QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        // A core that exits early, for instance over a bad configuration, ends the wait at once
        // instead of using up the limit.
        if (m_process->state() == QProcess::NotRunning)
            return false;
        if (takesConnections(m_port))
            return true;
        // Runs the event loop between probes, which also sends pending input, collects output and
        // updates the process state.
        QTest::qWait(20);
    }
    return false;
}

void V2rayServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
    // Read after the process has ended and before it is destroyed, so its last lines are kept.
    readAvailable();
    m_process.reset();
}

qint64 V2rayServer::pid() const
{
    return m_process ? m_process->processId() : 0;
}

void V2rayServer::readAvailable()
{
    if (m_process)
        m_output += m_process->readAll();
}

QByteArray V2rayServer::output()
{
    readAvailable();
    return m_output;
}

bool V2rayServer::waitForOutput(const QByteArray &needle, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    // The output is checked before the deadline, so text already in the buffer succeeds even with
    // a limit of 0. Text from before the call counts too; clearOutput() first if only new lines
    // matter.
    while (!output().contains(needle)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void V2rayServer::clearOutput()
{
    // Pulls in what was printed but not yet read; otherwise it would turn up later as new output.
    readAvailable();
    m_output.clear();
}

} // namespace testsupport
