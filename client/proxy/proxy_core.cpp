#include "client/proxy/proxy_core.h"

#include "client/core/api_error.h"
#include "client/core/child_process.h"
#include "client/core/device_public_key.h"
#include "client/proxy/core_config.h"
#include "client/proxy/proxy_link.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/running_core.h"
#include "engine/channels.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace tarovel {

namespace {

// What happened to a core, never what it carries or printed.
Q_LOGGING_CATEGORY(lcCore, "tarovel.proxy.core")

#ifdef Q_OS_WIN
constexpr QLatin1String kExecutableName{"TarovelCore.exe"};
#else
constexpr QLatin1String kExecutableName{"TarovelCore"};
#endif

const QString kCoreMissing = QStringLiteral("هستهٔ پروکسی یافت نشد");
const QString kCoreEnded = QStringLiteral("هستهٔ پروکسی اجرا نشد");
const QString kPortSilent = QStringLiteral("اتصال پروکسی محلی برقرار نشد");
const QString kPortTimeout = QStringLiteral("xray محلی بالا نیامد (timeout)");

// A core can take this long to be exec'd; only a wedged system gets near it.
constexpr std::chrono::milliseconds kLaunchWait{30000};

// The failures inside a start that never leave it: start maps them to its texts.
struct CoreEnded
{
};

struct State
{
    QSet<quint16> reservedPorts;
    std::optional<quint16> mainPort;
    ProxyCore::Timing timing;
    QString programFolder;
    QString panelDomain;
    std::function<quint16()> portDrawer;
};

State &state()
{
    static State instance;
    return instance;
}

quint16 drawSystemPort()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        throw LocalError(QStringLiteral("no free loopback port"));
    const quint16 port = listener.serverPort();
    listener.close();
    return port;
}

quint16 drawPort()
{
    return state().portDrawer ? state().portDrawer() : drawSystemPort();
}

QProcessEnvironment coreEnvironment()
{
    QProcessEnvironment environment;
    for (const char *name : {"SystemRoot", "SYSTEMROOT"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    return environment;
}

std::chrono::milliseconds remainingOf(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
}

// One wait for the first of several events, each connected to fire(). A fresh
// Wake per wait: destroying it drops a wake-up still queued for it, so a late
// event never resumes a wait that has already ended.
class Wake : public QObject
{
    Q_OBJECT

public:
    void fire() { emit fired(); }

Q_SIGNALS:
    void fired();
};

} // namespace

std::optional<QString> ProxyCore::executablePath()
{
    const QString folder =
        state().programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : state().programFolder;
    if (folder.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + kExecutableName);
}

bool ProxyCore::isAvailable()
{
    try {
        const std::optional<QString> path = executablePath();
        return path && QFileInfo::exists(*path);
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::shared_ptr<RunningCore>> ProxyCore::start(QString link, bool freshPort)
{
    const std::optional<QString> path = executablePath();
    if (!path || !QFileInfo::exists(*path))
        throw ProxyTextError(kCoreMissing);

    const OrderedJsonObject outbound = buildOutbound(link);
    const quint16 port = co_await pickPort(freshPort);
    const QByteArray config =
        buildCoreConfig(outbound, port, state().panelDomain.isEmpty() ? builtInPanelDomain() : state().panelDomain);

    std::unique_ptr<QProcess> process;
    try {
        process = co_await launchProcess(*path, coreEnvironment());
    } catch (...) {
        qCWarning(lcCore) << "the proxy core could not be launched";
        releasePort(port);
        throw;
    }
    // Watches the end from here on (and gives the port back then).
    auto core = std::make_shared<RunningCore>(port, std::move(process));

    bool failed = false;
    try {
        co_await adoptProcess(core->process().processId());

        if (!core->exited()) {
            core->process().write(config);
            core->process().closeWriteChannel();
        }

        if (!core->isReady() && !core->exited()) {
            Wake wake;
            QObject::connect(core.get(), &RunningCore::readinessSeen, &wake, &Wake::fire);
            QObject::connect(core.get(), &RunningCore::processExited, &wake, &Wake::fire);
            // Past the wait the core counts as ready: the port decides.
            co_await qCoro(&wake, &Wake::fired, timing().readinessWait);
        }
        if (core->exited())
            throw CoreEnded();

        co_await waitForPortUnlessEnded(port, core.get());
        if (core->exited())
            throw CoreEnded();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Taken before the kill, whose own end would blur the two failures.
        const bool endedByItself = core->exited();
        qCWarning(lcCore) << (endedByItself ? "the proxy core ended during its start"
                                            : "the proxy core's local port did not answer");
        co_await stop(core);
        throw ProxyTextError(endedByItself ? kCoreEnded : kPortSilent);
    }
    co_return core;
}

QCoro::Task<std::unique_ptr<QProcess>> ProxyCore::launchProcess(QString executable, QProcessEnvironment environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(executable);
    process->setArguments({QStringLiteral("run"), QStringLiteral("-format"), QStringLiteral("json"),
                           QStringLiteral("-config"), QStringLiteral("stdin:")});
    // Set even when empty: without it the child would inherit ours.
    process->setProcessEnvironment(environment);
    // A core started without its flags read looks for config.json in its
    // working folder; the root holds none that a user could have put there.
    process->setWorkingDirectory(QDir::rootPath());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    prepareChildProcess(*process);

    bool failedToStart = false;
    Wake wake;
    QObject::connect(process.get(), &QProcess::started, &wake, &Wake::fire);
    QObject::connect(process.get(), &QProcess::errorOccurred, &wake, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            wake.fire();
        }
    });
    process->start(QIODevice::ReadWrite);
    if (process->state() == QProcess::Starting && !failedToStart)
        co_await qCoro(&wake, &Wake::fired, kLaunchWait);
    if (failedToStart || process->state() == QProcess::Starting) {
        // Still starting after the wait: not worth keeping.
        if (process->state() != QProcess::NotRunning)
            process->kill();
        throw LocalError(QStringLiteral("the proxy core could not be started"));
    }
    // Running, or already ended: the caller tells an early end by itself.
    co_return std::move(process);
}

QCoro::Task<quint16> ProxyCore::pickPort(bool fresh)
{
    State &s = state();
    if (!fresh && s.mainPort)
        co_return quint16(*s.mainPort);

    quint16 port = drawPort();
    for (int draws = 1; draws < s.timing.portDraws; ++draws) {
        const bool taken = s.reservedPorts.contains(port) || (fresh && s.mainPort && port == *s.mainPort);
        if (!taken)
            break;
        port = drawPort();
    }
    if (fresh)
        s.reservedPorts.insert(port);
    else
        s.mainPort = port;
    co_return port;
}

QCoro::Task<> ProxyCore::waitForPort(quint16 port)
{
    co_await waitForPortUnlessEnded(port, nullptr);
}

QCoro::Task<> ProxyCore::waitForPortUnlessEnded(quint16 port, RunningCore *core)
{
    const Timing limits = timing();
    const QDeadlineTimer deadline(limits.portWait);
    while (!deadline.hasExpired()) {
        if (core && core->exited())
            throw CoreEnded();
        {
            QTcpSocket socket;
            // The application proxy may be this very core (the web views set it).
            socket.setProxy(QNetworkProxy::NoProxy);
            Wake wake;
            QObject::connect(&socket, &QTcpSocket::connected, &wake, &Wake::fire);
            QObject::connect(&socket, &QTcpSocket::errorOccurred, &wake, &Wake::fire);
            if (core)
                QObject::connect(core, &RunningCore::processExited, &wake, &Wake::fire);
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState)
                co_await qCoro(&wake, &Wake::fired, limits.connectTry);
            if (socket.state() == QAbstractSocket::ConnectedState) {
                socket.abort();
                co_return;
            }
            socket.abort();
        }
        if (core && core->exited())
            throw CoreEnded();
        Wake pause;
        if (core)
            QObject::connect(core, &RunningCore::processExited, &pause, &Wake::fire);
        co_await qCoro(&pause, &Wake::fired, qMin(limits.retryPause, remainingOf(deadline)));
    }
    throw ProxyTextError(kPortTimeout);
}

QCoro::Task<> ProxyCore::adoptProcess(qint64 pid)
{
    // The answer changes nothing here: on Linux the child is already tied to
    // this program from its start, and a host without the job cannot help.
    engine::MethodChannel *channel = sealChannel();
    if (!channel)
        co_return;
    try {
        co_await channel->invokeMethod(engine::channels::seal::kAdopt, QVariant::fromValue(qint32(pid)));
    } catch (...) {
    }
}

QCoro::Task<> ProxyCore::stop(std::shared_ptr<RunningCore> core)
{
    if (!core)
        co_return;
    try {
        if (core->exited())
            co_return;
        core->process().kill();
        if (core->exited())
            co_return;
        Wake wake;
        QObject::connect(core.get(), &RunningCore::processExited, &wake, &Wake::fire);
        co_await qCoro(&wake, &Wake::fired, timing().killWait);
    } catch (...) {
    }
}

QSet<quint16> ProxyCore::reservedPorts()
{
    return state().reservedPorts;
}

std::optional<quint16> ProxyCore::mainPort()
{
    return state().mainPort;
}

ProxyCore::Timing ProxyCore::timing()
{
    return state().timing;
}

void ProxyCore::setTimingForTests(const Timing &timing)
{
    state().timing = timing;
}

void ProxyCore::setProgramFolderForTests(const QString &folder)
{
    state().programFolder = folder;
}

void ProxyCore::setPanelDomainForTests(const QString &domain)
{
    state().panelDomain = domain;
}

void ProxyCore::setPortDrawerForTests(std::function<quint16()> drawer)
{
    state().portDrawer = std::move(drawer);
}

void ProxyCore::resetForTests()
{
    state() = State();
}

void ProxyCore::releasePort(quint16 port)
{
    state().reservedPorts.remove(port);
}

} // namespace tarovel

#include "proxy_core.moc"
