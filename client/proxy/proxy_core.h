#pragma once

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace tarovel {

class RunningCore;

// Starts, watches and stops the proxy core `TarovelCore` that lies beside the
// program. Only static state: the main core's port, chosen once per run, and
// the ports of the probe cores that still run. Everything runs on the GUI
// thread.
class ProxyCore
{
public:
    // How long each wait of a start may take. Tests shorten them.
    struct Timing
    {
        std::chrono::milliseconds readinessWait{9000};
        std::chrono::milliseconds portWait{3000};
        std::chrono::milliseconds connectTry{400};
        std::chrono::milliseconds retryPause{200};
        std::chrono::milliseconds killWait{3000};
        int portDraws = 21;
    };

    ProxyCore() = delete;

    // The core beside the running program; none when the program's folder is unknown.
    static std::optional<QString> executablePath();
    static bool isAvailable();

    // A core on the main port, or on a port of its own with freshPort, ready
    // and answering on its HTTP inbound. Fails with ProxyTextError: core
    // missing, the link's own text, core ended, port not answering; a core
    // that could not be launched fails with that launch failure (LocalError).
    static QCoro::Task<std::shared_ptr<RunningCore>> start(QString link, bool freshPort = false);

    // The core's command line with exactly this environment and piped streams.
    static QCoro::Task<std::unique_ptr<QProcess>> launchProcess(QString executable,
                                                                QProcessEnvironment environment);
    static QCoro::Task<quint16> pickPort(bool fresh = false);
    // Completes when 127.0.0.1:port takes a connection; fails with ProxyTextError.
    static QCoro::Task<> waitForPort(quint16 port);
    // Hands the process to the host, whose job ends it with the host. Never fails.
    static QCoro::Task<> adoptProcess(qint64 pid);
    // Kills the core and waits a little for its end. Never fails, also when
    // called twice or for a core that has already ended.
    static QCoro::Task<> stop(std::shared_ptr<RunningCore> core);

    static QSet<quint16> reservedPorts();
    static std::optional<quint16> mainPort();

    static Timing timing();
    static void setTimingForTests(const Timing &timing);
    // The folder the core is looked for in; empty goes back to the program's own.
    static void setProgramFolderForTests(const QString &folder);
    // The domain routed through the remote server; empty goes back to the built-in one.
    static void setPanelDomainForTests(const QString &domain);
    // Replaces the system's choice of a free port; empty goes back to it.
    static void setPortDrawerForTests(std::function<quint16()> drawer);
    // Forgets the main port and the reserved ports and undoes the test settings.
    static void resetForTests();

private:
    friend class RunningCore;
    static void releasePort(quint16 port);
    // Also ends early, failing, when core ends first.
    static QCoro::Task<> waitForPortUnlessEnded(quint16 port, RunningCore *core);
};

} // namespace tarovel
