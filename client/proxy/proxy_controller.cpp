/*
 * Runs the proxy core the client is routed through and measures how fast the routes are. connect
 * fetches a link, swaps the core and points the API client at its port; disconnect undoes this.
 * m_busy lets one of them work at a time, and a disconnect asked during a connect runs at its end.
 * A timer calls checkHealth, which reconnects after the core has exited. ping shares one run among
 * its callers, measuring servers mostly through temporary cores. A reset raises m_generation,
 * which outdates links and figures still on their way, and a QPointer tells a coroutine after a
 * wait whether the controller still exists.
 */
#include "client/proxy/proxy_controller.h"

#include "client/core/api_client.h"
#include "client/core/api_error.h"
#include "client/core/one_shot_event.h"
#include "client/core/settings_store.h"
#include "client/core/start_detached.h"
#include "client/proxy/proxy_api.h"
#include "client/proxy/proxy_choice.h"
#include "client/proxy/proxy_core.h"
#include "client/proxy/proxy_text_error.h"
#include "client/proxy/running_core.h"
#include "client/proxy/seal_channel_error.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace tarovel {

namespace {

// What the connection did, never the links, configurations or sealed data it handled.
Q_LOGGING_CATEGORY(lcProxy, "tarovel.proxy.controller")

// Three servers are measured at once, each through its own probe core.
constexpr int kPingWorkers = 3;

// The waiter holds the event: its resumption is queued on it, so it must not
// go with the controller before that has run.
QCoro::Task<> awaitRunEnd(std::shared_ptr<OneShotEvent> end)
{
    // A wait begun after the firing would miss the signal and never end.
    if (!end->hasFired())
        co_await qCoro(end.get(), &OneShotEvent::fired);
}

// Rethrows the stored exception because its type can only be told in a catch. ApiError and
// ProxyTextError bring their own text for the user; a host error and anything unknown get a fixed
// one, so their details are not shown.
QString connectFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.message();
    } catch (const SealChannelError &) {
        return ProxyController::sealFailedText;
    } catch (const ProxyTextError &e) {
        return e.message();
    } catch (...) {
        return ProxyController::connectFailedText;
    }
}

// Fills only the operations left empty, so a caller can replace single ones. The defaults hold api
// and proxyApi by reference and must not outlive them.
ProxyController::Backend withDefaults(ProxyController::Backend backend, ApiClient &api, ProxyApi &proxyApi)
{
    if (!backend.fetchServers)
        backend.fetchServers = [&proxyApi] { return proxyApi.fetchServers(); };
    if (!backend.fetchConfig)
        backend.fetchConfig = [&proxyApi](QString serverId) { return proxyApi.fetchConfig(std::move(serverId)); };
    if (!backend.isCoreAvailable)
        backend.isCoreAvailable = [] { return ProxyCore::isAvailable(); };
    if (!backend.startCore)
        backend.startCore = [](QString link, bool freshPort) { return ProxyCore::start(std::move(link), freshPort); };
    if (!backend.stopCore)
        backend.stopCore = [](std::shared_ptr<RunningCore> core) { return ProxyCore::stop(std::move(core)); };
    if (!backend.measureLatency)
        backend.measureLatency = [&api](std::optional<quint16> port) { return tarovel::measureLatency(api, port); };
    if (!backend.tcpConnectLatency)
        backend.tcpConnectLatency = [](QString host, int port) { return tarovel::tcpConnectLatency(host, port); };
    if (!backend.now)
        backend.now = systemNow;
    return backend;
}

} // namespace

ProxyController::ProxyController(ApiClient &api, SettingsStore &settings, QObject *parent)
    : ProxyController(api, settings, Backend(), parent)
{
}

// withDefaults takes a reference to the ProxyApi, so m_proxyApi has to be initialised before
// m_backend. The order of the members in the class decides that, not the order of this list.
ProxyController::ProxyController(ApiClient &api, SettingsStore &settings, Backend backend, QObject *parent)
    : ShellProxy(parent)
    , m_api(api)
    , m_settings(settings)
    , m_proxyApi(std::make_unique<ProxyApi>(api))
    , m_backend(withDefaults(std::move(backend), api, *m_proxyApi))
{
}

ProxyController::~ProxyController()
{
    // Whoever waits for a run that can no longer end hears of it; once, as a
    // second wake-up queued for the same wait would resume an ended frame.
    if (m_pingRunEnd && !m_pingRunEnd->hasFired())
        m_pingRunEnd->fire();
}

ProxyController &ProxyController::instance()
{
    // Never destroyed: the shell, the workspace and the web views read it until the process ends.
    static auto *controller = new ProxyController(ApiClient::instance(), SettingsStore::instance());
    return *controller;
}

std::optional<quint16> ProxyController::localProxyPort() const
{
    // m_connected can be true without a core while connect swaps cores or checkHealth has dropped
    // an exited one; no port is reported then.
    if (m_connected && m_core)
        return m_core->port();
    return std::nullopt;
}

bool ProxyController::hasFreshPing() const
{
    return tarovel::hasFreshPing(m_lastPingAt, m_pingMs, now());
}

QDateTime ProxyController::now() const
{
    return m_backend.now();
}

void ProxyController::setApiProxyPort(std::optional<quint16> port)
{
    m_api.setProxyPort(port);
}

void ProxyController::startHealthTimer()
{
    // A repeated connect thus leaves a single timer, and its first check comes a full period
    // later.
    stopHealthTimer();
    m_healthTimer = new QTimer(this);
    m_healthTimer->setInterval(m_backend.healthPeriod);
    QObject::connect(m_healthTimer, &QTimer::timeout, this,
                     [this] { startDetached(checkHealth(), lcProxy, "the health check's reconnect"); });
    m_healthTimer->start();
}

void ProxyController::stopHealthTimer()
{
    if (!m_healthTimer)
        return;
    // The timer's own tick may be what stops it.
    m_healthTimer->stop();
    QObject::disconnect(m_healthTimer, nullptr, this, nullptr);
    m_healthTimer->deleteLater();
    m_healthTimer = nullptr;
}

// A failed connect ends as text in m_error and not as an exception. The caller hears only of a
// failure in handling that one, or of the disconnect carried out at the end.
QCoro::Task<> ProxyController::connect(ProxyServer server)
{
    // Ignored, and its server not remembered, while anything else runs.
    if (m_busy)
        co_return;
    QPointer self(this);
    // Set before the first wait, so that a second call finds the controller taken. m_connecting
    // tells disconnect that this work will hand its request on.
    m_busy = true;
    m_connecting = true;
    m_error.reset();
    emit changed();

    std::exception_ptr failure;
    try {
        if (!m_backend.isCoreAvailable())
            throw ProxyTextError(coreUnavailableText);

        QString link;
        // Kept instead of handled in the catch, because the cache may be read only once the
        // controller is known to exist.
        std::exception_ptr fetchFailure;
        std::optional<int> fetchStatus;
        try {
            // Asks the panel even when a link is cached; the cache is only the fallback below.
            link = co_await configFor(server.id, true);
        } catch (const ApiError &e) {
            fetchStatus = e.statusCode();
            fetchFailure = std::current_exception();
        } catch (...) {
            fetchFailure = std::current_exception();
        }
        if (!self)
            co_return;
        if (fetchFailure) {
            // Rate limited: the link fetched earlier in this run still serves.
            const auto cached = m_configCache.constFind(server.id);
            // Status 429 with a cached link goes on with that link; 429 without one, or 500 with
            // one, fails the connect.
            if (fetchStatus != 429 || cached == m_configCache.constEnd())
                std::rethrow_exception(fetchFailure);
            link = cached->link;
        }

        // Up to here a failure leaves the old connection as it was.
        if (m_core) {
            co_await m_backend.stopCore(m_core);
            if (!self)
                co_return;
            m_core.reset();
        }
        std::shared_ptr<RunningCore> core = co_await m_backend.startCore(link, false);
        if (!self)
            co_return;
        if (!core)
            throw LocalError(QStringLiteral("no core was started"));
        m_core = std::move(core);
        setApiProxyPort(m_core->port());
        m_connected = true;
        m_proxyId = server.id;
        m_proxyLabel = server.label;
        // Watched before the choice is saved: a refused write must not leave
        // a working core without its health check.
        startHealthTimer();
        co_await saveProxyChoice(m_settings, true, server.id);
        if (!self)
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    std::exception_ptr handlingFailure;
    if (failure) {
        try {
            // A core can still be there after an early failure, which left the old one, or after a
            // refused save, which left the new one. Only without a core does the client go direct.
            // m_proxyId is not touched, so the last server stays chosen.
            if (!m_core) {
                setApiProxyPort(std::nullopt);
                m_connected = false;
                m_proxyLabel.reset();
            }
            m_error = connectFailureText(failure);
            qCInfo(lcProxy) << "connecting failed;" << (m_core ? "a core still runs" : "the client is direct");
        } catch (...) {
            // Held back until the flags are cleared and a pending disconnect has run; thrown from
            // here, it would leave m_busy set and block later connects.
            handlingFailure = std::current_exception();
        }
    }

    // Cleared before the pending disconnect is called, which would otherwise find m_busy set and
    // return without doing anything.
    m_busy = false;
    m_connecting = false;
    emit changed();
    if (m_disconnectPending) {
        m_disconnectPending = false;
        // A reset asked during the connect cleared the caches at once; passed on here, it clears
        // them again and raises m_generation a second time.
        const bool reset = std::exchange(m_pendingReset, false);
        co_await disconnect(reset);
    }
    if (handlingFailure)
        std::rethrow_exception(handlingFailure);
}

QCoro::Task<> ProxyController::disconnect(bool reset)
{
    QPointer self(this);
    // Counted even when the work is left to others, so that checkHealth can tell that a disconnect
    // was asked.
    ++m_opCounter;
    if (reset) {
        // Requests under way compare this number after their wait, so a link or figure begun
        // before the reset is not stored.
        ++m_generation;
        m_configCache.clear();
        m_pingMs.clear();
        m_pingError.reset();
        m_lastPingAt.reset();
        // The member is emptied first, so the loop runs over a list of its own while
        // probeWithTemporaryCore may change the member.
        const QList<std::shared_ptr<RunningCore>> probes = std::exchange(m_probeCores, {});
        for (const std::shared_ptr<RunningCore> &probe : probes)
            startDetached(m_backend.stopCore(probe), lcProxy, "stopping a probe core");
    }

    if (m_busy) {
        if (reset)
            emit changed();
        // A running disconnect does the rest; a running connect hands it on at its end.
        if (m_connecting) {
            m_disconnectPending = true;
            // Only ever set here: a later disconnect without a reset does not take back an earlier
            // one that asked for it.
            if (reset)
                m_pendingReset = true;
        }
        co_return;
    }

    stopHealthTimer();
    m_busy = true;
    emit changed();
    std::exception_ptr failure;
    try {
        // The API client leaves the port before the core behind it stops, so requests begun during
        // the wait do not go to a closing proxy.
        setApiProxyPort(std::nullopt);
        if (m_core) {
            co_await m_backend.stopCore(m_core);
            if (!self)
                co_return;
        }
        m_core.reset();
        m_connected = false;
        m_proxyLabel.reset();
        m_error.reset();
        // m_proxyId stays as well, so the last server is still the chosen one after switching off.
        co_await saveProxyChoice(m_settings, false);
        if (!self)
            co_return;
    } catch (...) {
        // If it was the save that failed, the core is already gone and the client direct; only the
        // stored switch may keep its old value.
        failure = std::current_exception();
    }
    // Listeners see the end of the work before the caller hears of a failure.
    m_busy = false;
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ProxyController::checkHealth()
{
    // Acts only on a core that has exited while nothing else is at work. A tick that finds m_busy
    // set does nothing, and the next one looks again.
    if (!m_connected || !m_core || !m_core->exited() || m_busy)
        co_return;
    QPointer self(this);
    const std::optional<QString> id = m_proxyId;
    const QString label = m_proxyLabel.value_or(QString());
    qCInfo(lcProxy) << "the proxy core has ended; reconnecting once";
    // Not passed to stopCore, as it has exited already. With m_core empty, connect skips its own
    // stop and its failure path takes the client direct.
    m_core.reset();
    const int op = m_opCounter;
    // Until the reconnect succeeds, requests go direct instead of to a port the exited core no
    // longer serves.
    setApiProxyPort(std::nullopt);
    // A disconnect asked since then wins over the reconnect.
    if (m_opCounter != op)
        co_return;

    // connect reads only the id and label of a server, so the other fields can stay blank.
    if (id) {
        // Named, not a braced temporary inside the co_await: g++ 12 destroys those twice.
        const ProxyServer again{*id, label, QString(), 0, std::nullopt};
        co_await connect(again);
        if (!self)
            co_return;
    }
    // Covers a failed reconnect as well as a missing id. With the timer stopped, no further try
    // follows by itself.
    if (!m_core) {
        m_connected = false;
        stopHealthTimer();
        emit changed();
    }
}

// Takes over the saved server even when the switch is off, so that it shows as chosen, but
// connects only with the switch on and an id. Failing to read the settings reaches the caller; a
// failure to get the server list is only logged.
QCoro::Task<> ProxyController::restoreSaved()
{
    QPointer self(this);
    const ProxyChoice choice = co_await readProxyChoice(m_settings);
    if (!self)
        co_return;
    if (m_proxyId != choice.proxyId) {
        m_proxyId = choice.proxyId;
        emit changed();
    }
    if (!choice.on || !choice.proxyId)
        co_return;

    const QString id = *choice.proxyId;
    try {
        const QList<ProxyServer> servers = co_await m_backend.fetchServers();
        if (!self)
            co_return;
        // The fresh list shows whether the saved server still exists and gives its present label.
        const auto found = std::find_if(servers.cbegin(), servers.cend(),
                                        [&id](const ProxyServer &server) { return server.id == id; });
        if (found == servers.cend()) {
            m_error = savedServerGoneText;
            // "proxy_id" stays: only the switch goes off.
            try {
                co_await saveProxyChoice(m_settings, false);
            } catch (...) {
                qCWarning(lcProxy) << "saving the proxy as off failed";
            }
            if (!self)
                co_return;
            emit changed();
            co_return;
        }
        // connect saves its choice only after a core has started, so a failure before that leaves
        // the saved switch on and the next restore tries again.
        co_await connect(*found);
    } catch (...) {
        qCWarning(lcProxy) << "restoring the saved proxy failed";
    }
}

// Serves the cached link unless fresh is set. A newly fetched link replaces the cached one
// together with its time, from which pingServer later tells its age.
QCoro::Task<QString> ProxyController::configFor(QString serverId, bool fresh)
{
    if (!fresh) {
        const auto cached = m_configCache.constFind(serverId);
        if (cached != m_configCache.constEnd())
            co_return QString(cached->link);
    }
    QPointer self(this);
    const int gen = m_generation;
    QString link = co_await m_backend.fetchConfig(serverId);
    // A reset since the request started forgets links, this one included.
    if (self && gen == m_generation)
        m_configCache.insert(serverId, CachedConfig{now(), link});
    // Handed out even after a reset, only not cached; probeWithTemporaryCore compares the
    // generation itself before using it.
    co_return link;
}

// The first call starts a run; calls that come during it wait for the same end, and their own
// lists are not used. After a reset a call first waits for the outdated run and then asks again,
// which starts a new run or joins one that another waiter has started.
QCoro::Task<> ProxyController::ping(QList<ProxyServer> servers)
{
    QPointer self(this);
    if (!m_pingRunning) {
        m_pingRunning = true;
        m_pingRunGeneration = m_generation;
        // Each run gets its own event, as one fires only once.
        m_pingRunEnd = std::make_shared<OneShotEvent>();
        startDetached(runPingToEnd(std::move(servers)), lcProxy, "the latency run");
    } else if (m_pingRunGeneration != m_generation) {
        // The run going on measures for a generation a reset has ended.
        co_await awaitRunEnd(m_pingRunEnd);
        if (!self)
            co_return;
        co_await ping(std::move(servers));
        co_return;
    }
    // A run that never had to wait may have ended inside startDetached, leaving nothing to wait
    // for.
    if (m_pingRunning)
        co_await awaitRunEnd(m_pingRunEnd);
}

QCoro::Task<> ProxyController::runPingToEnd(QList<ProxyServer> servers)
{
    QPointer self(this);
    // Held here because a listener of the signals below may start the next run, which replaces
    // m_pingRunEnd before this run has fired its event.
    const std::shared_ptr<OneShotEvent> end = m_pingRunEnd;
    bool failed = false;
    try {
        co_await runPing(std::move(servers));
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // A text set by a worker is more exact and stays.
    if (failed && !m_pingError)
        m_pingError = pingFailedText;
    // Cleared before the event fires, so a waiter that then calls ping again starts a new run
    // instead of waiting for this one.
    m_pingRunning = false;
    m_lastPingAt = now();
    emit changed();
    emit pingRunEnded();
    end->fire();
}

QCoro::Task<> ProxyController::runPing(QList<ProxyServer> servers)
{
    const int gen = m_generation;
    m_pingMs.clear();
    m_pingError.reset();
    emit changed();

    // A QCoro task starts running when it is created, so filling the vector sets them all going at
    // once. The loop at the end only waits for them in turn.
    std::vector<QCoro::Task<>> running;
    if (m_backend.isCoreAvailable()) {
        m_coreAvailable = true;
        running.push_back(measureDirect(gen));
        // The workers draw from one shared list, so a slow server holds up only its own worker. Of
        // five servers three are begun at once, and the other two go to the workers that finish
        // first.
        const auto queue = std::make_shared<QList<ProxyServer>>(std::move(servers));
        for (int i = 0; i < kPingWorkers; ++i)
            running.push_back(pingWorker(queue, gen));
    } else {
        // Without a core only the servers' own ports can be timed, all at once.
        m_coreAvailable = false;
        for (const ProxyServer &server : std::as_const(servers))
            running.push_back(tcpProbe(server, gen));
    }
    for (QCoro::Task<> &task : running)
        co_await std::move(task);
}

// Drops figures of an outdated generation here, so the measuring methods can hand over their
// result without comparing first.
void ProxyController::storePing(int gen, const QString &key, std::optional<int> ms)
{
    if (gen != m_generation)
        return;
    m_pingMs.insert(key, ms);
    emit changed();
}

QCoro::Task<> ProxyController::measureDirect(int gen)
{
    QPointer self(this);
    // Stays empty when the measurement throws: a failure on the direct route counts as no answer
    // and does not end the run.
    std::optional<int> ms;
    try {
        ms = co_await m_backend.measureLatency(std::nullopt);
    } catch (...) {
    }
    if (self)
        storePing(gen, kDirectRouteKey, ms);
}

// Times the opening of the server's own port, not a request through its proxy. The figure is
// stored under the same key as a proxied one, and m_coreAvailable tells the two kinds apart.
QCoro::Task<> ProxyController::tcpProbe(ProxyServer server, int gen)
{
    QPointer self(this);
    std::optional<int> ms;
    try {
        ms = co_await m_backend.tcpConnectLatency(server.host, server.port);
    } catch (...) {
    }
    if (self)
        storePing(gen, server.id, ms);
}

QCoro::Task<> ProxyController::pingWorker(std::shared_ptr<QList<ProxyServer>> queue, int gen)
{
    QPointer self(this);
    while (!queue->isEmpty()) {
        // An error reported by one worker ends the others at their next look too. Servers still in
        // the list then get no entry, unlike those measured without an answer.
        if (m_generation != gen || m_pingError)
            co_return;
        // No wait lies between the check for an empty list and this line, so two workers cannot
        // take the same server or draw from an empty list.
        const ProxyServer server = queue->takeFirst();

        std::optional<int> ms;
        // Handled only after the check that the controller still exists, because the handling
        // writes its members.
        std::exception_ptr failure;
        try {
            ms = co_await pingServer(server, gen);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            storePing(gen, server.id, ms);
            continue;
        }
        // Back to the head of the loop, where the outdated generation ends this worker without
        // reporting its error.
        if (m_generation != gen)
            continue;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError &e) {
            // A server the panel no longer knows only has no figure.
            if (e.statusCode() == 404) {
                storePing(gen, server.id, std::nullopt);
            } else if (!m_pingError) {
                // Other statuses, such as 500, concern the whole run and stop it. The first text
                // is kept; a worker that fails later does not replace it.
                m_pingError = e.message();
                emit changed();
            }
        } catch (...) {
            if (!m_pingError) {
                m_pingError = sealFailedText;
                emit changed();
            }
        }
    }
}

// Makes up to three tries: through the running core if this server is connected, through a
// temporary core with the cached link, and through another with a fresh link when the cached one
// is old.
QCoro::Task<std::optional<int>> ProxyController::pingServer(ProxyServer server, int gen)
{
    QPointer self(this);
    // The connected server is measured through the core already running.
    if (!m_connecting && m_connected && m_proxyId == server.id && m_core && !m_core->exited()) {
        // The shared pointer keeps this core in existence during the wait, even if a connect
        // replaces it meanwhile.
        const std::shared_ptr<RunningCore> core = m_core;
        const std::optional<int> ms = co_await m_backend.measureLatency(core->port());
        if (!self)
            co_return std::nullopt;
        // The figure counts only if the same core is still in use and running and no connect or
        // disconnect is at work; otherwise a temporary core measures again.
        if (ms && m_core == core && !core->exited() && !m_busy && m_proxyId == server.id)
            co_return ms;
    }

    const std::optional<int> ms = co_await probeWithTemporaryCore(server, gen, false);
    if (!self)
        co_return std::nullopt;
    // No answer may be due to an outdated link, so an old one is worth a second try. A link the
    // first try has just fetched is not old enough to be fetched again.
    if (!ms && m_generation == gen) {
        const auto cached = m_configCache.constFind(server.id);
        const qint64 staleAfterMs = std::chrono::milliseconds(kStaleLinkAge).count();
        if (cached != m_configCache.constEnd() && cached->fetchedAt.msecsTo(now()) > staleAfterMs) {
            try {
                // Awaited inside the try, so that a failed fetch is caught here. What is not an
                // ApiError goes on to pingWorker and ends the run.
                co_return co_await probeWithTemporaryCore(server, gen, true);
            } catch (const ApiError &) {
                // Only the fresh link's fetch failed: still just no answer.
            }
            co_return std::nullopt;
        }
    }
    co_return ms;
}

// A failed fetch of the link reaches the caller, while a core that does not start and a
// measurement that throws both count as no answer.
QCoro::Task<std::optional<int>> ProxyController::probeWithTemporaryCore(ProxyServer server, int gen, bool fresh)
{
    QPointer self(this);
    const QString link = co_await configFor(server.id, fresh);
    if (!self || m_generation != gen)
        co_return std::nullopt;

    std::shared_ptr<RunningCore> core;
    try {
        core = co_await m_backend.startCore(link, true);
    } catch (...) {
    }
    if (!self || !core)
        co_return std::nullopt;
    // Listed for the time of the measurement, so that a reset can find and stop it.
    m_probeCores.append(core);

    std::optional<int> ms;
    // A reset during the start came before the core was listed and could not stop it. The
    // measurement is then skipped and the core goes straight to its stop below.
    if (m_generation == gen) {
        try {
            ms = co_await m_backend.measureLatency(core->port());
        } catch (...) {
        }
    }
    // Gone with the controller, the core goes with its last owner.
    if (!self)
        co_return ms;
    // Finds nothing when a reset has already emptied the list.
    m_probeCores.removeOne(core);
    // A reset may have stopped it already; a second stop is harmless.
    co_await m_backend.stopCore(core);
    co_return ms;
}

} // namespace tarovel
