#pragma once

#include "client/core/clock.h"
#include "client/proxy/latency.h"
#include "client/proxy/proxy_server.h"
#include "client/proxy/shell_proxy.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tarovel {

class ApiClient;
class OneShotEvent;
class ProxyApi;
class RunningCore;
class SettingsStore;

// The app-wide owner of the proxy connection: whether the client's own
// traffic goes directly or through the local proxy core. It connects,
// disconnects, watches the running core and reconnects once when it died,
// restores the last choice, and carries the latency figures of the proxy
// page. changed() follows every change of what the screens read.
class ProxyController : public ShellProxy
{
    Q_OBJECT
public:
    static inline const QString coreUnavailableText =
        QStringLiteral("اتصال با پروکسی روی این دستگاه در دسترس نیست");
    static inline const QString sealFailedText =
        QStringLiteral("دریافتِ امنِ تنظیمات ممکن نشد؛ یک بار از حساب خارج و دوباره وارد شوید.");
    static inline const QString connectFailedText = QStringLiteral("اتصال برقرار نشد؛ سرورِ دیگری را امتحان کنید.");
    static inline const QString savedServerGoneText =
        QStringLiteral("سرورِ قبلی دیگر در فهرست نیست؛ یکی دیگر انتخاب کنید");
    static inline const QString pingFailedText = QStringLiteral("پینگ کامل نشد؛ دوباره امتحان کنید.");

    static constexpr std::chrono::milliseconds kHealthPeriod{15000};
    // A probe through a link this old that gets no answer is tried once more
    // with a fresh link: the server may have rotated its credentials.
    static constexpr std::chrono::seconds kStaleLinkAge{600};

    // What the controller drives. An empty member takes the real one: the
    // panel's proxy endpoints on the controller's API client, the core beside
    // the program, the measurements of the latency run, the system clock.
    struct Backend
    {
        std::function<QCoro::Task<QList<ProxyServer>>()> fetchServers;
        // The opened link; never logged.
        std::function<QCoro::Task<QString>(QString serverId)> fetchConfig;
        std::function<bool()> isCoreAvailable;
        std::function<QCoro::Task<std::shared_ptr<RunningCore>>(QString link, bool freshPort)> startCore;
        // Never fails.
        std::function<QCoro::Task<>(std::shared_ptr<RunningCore> core)> stopCore;
        // Never fail; none is no answer.
        std::function<QCoro::Task<std::optional<int>>(std::optional<quint16> proxyPort)> measureLatency;
        std::function<QCoro::Task<std::optional<int>>(QString host, int port)> tcpConnectLatency;
        Clock now;
        std::chrono::milliseconds healthPeriod = kHealthPeriod;
    };

    // A link fetched in this run, kept for a 429 answer and for the latency probes.
    struct CachedConfig
    {
        QDateTime fetchedAt;
        QString link;
    };

    ProxyController(ApiClient &api, SettingsStore &settings, QObject *parent = nullptr);
    ProxyController(ApiClient &api, SettingsStore &settings, Backend backend, QObject *parent = nullptr);
    ~ProxyController() override;

    static ProxyController &instance();

    bool connected() const override { return m_connected; }
    // A connect or a disconnect is running.
    bool busy() const { return m_busy; }
    // A connect is running (busy is set as well).
    bool connecting() const { return m_connecting; }
    // The chosen server, also when the proxy is off.
    const std::optional<QString> &proxyId() const { return m_proxyId; }
    const std::optional<QString> &proxyLabel() const { return m_proxyLabel; }
    // The last failure of a connect or a restore, as the proxy page shows it.
    const std::optional<QString> &error() const { return m_error; }
    // Work fetched under an older generation is dropped.
    int generation() const { return m_generation; }
    // Grows with every disconnect call, so a running health check can tell.
    int opCounter() const { return m_opCounter; }
    // A disconnect asked during a connect waits for its end.
    bool disconnectPending() const { return m_disconnectPending; }
    bool pendingReset() const { return m_pendingReset; }
    bool healthTimerActive() const { return m_healthTimer != nullptr; }
    const QHash<QString, CachedConfig> &configCache() const { return m_configCache; }
    // The core's port while connected, else none.
    std::optional<quint16> localProxyPort() const;

    // The figures of the current or last latency run.
    const PingResults &pingResults() const { return m_pingMs; }
    bool pingRunning() const { return m_pingRunning; }
    int pingRunGeneration() const { return m_pingRunGeneration; }
    const std::optional<QDateTime> &lastPingAt() const { return m_lastPingAt; }
    // The last run found the core executable; without it there is no direct
    // figure and the server figures are TCP connect times.
    bool coreAvailable() const { return m_coreAvailable; }
    const std::optional<QString> &pingError() const { return m_pingError; }
    // Temporary cores measuring a server right now.
    int probeCoreCount() const { return int(m_probeCores.size()); }
    // Figures younger than a minute exist.
    bool hasFreshPing() const;

    // Failures land in error(); only a failure of the disconnect deferred to
    // its end reaches the caller. Ignored while busy.
    QCoro::Task<> connect(ProxyServer server);
    // reset also forgets the fetched links and the latency figures and stops
    // the probe cores, at once, even while another operation runs. During a
    // connect the rest waits for its end; a failure of its own steps reaches
    // the caller after busy has cleared.
    QCoro::Task<> disconnect(bool reset = false) override;
    QCoro::Task<> checkHealth() override;
    // A failure to read the saved choice propagates; the rest is never thrown.
    QCoro::Task<> restoreSaved() override;
    // The server's link: the one fetched earlier in this run unless fresh.
    QCoro::Task<QString> configFor(QString serverId, bool fresh = false);
    // Measures the direct route and every server; a second call while a run
    // of this generation goes joins it. Completes when the run has ended.
    QCoro::Task<> ping(QList<ProxyServer> servers);

    // None sends the API client's requests directly.
    void setApiProxyPort(std::optional<quint16> port);
    // (Re)starts the periodic health check.
    void startHealthTimer();

Q_SIGNALS:
    // A latency run has ended, after its last changed().
    void pingRunEnded();

private:
    QDateTime now() const;
    void stopHealthTimer();
    QCoro::Task<> runPingToEnd(QList<ProxyServer> servers);
    QCoro::Task<> runPing(QList<ProxyServer> servers);
    QCoro::Task<> measureDirect(int gen);
    QCoro::Task<> tcpProbe(ProxyServer server, int gen);
    QCoro::Task<> pingWorker(std::shared_ptr<QList<ProxyServer>> queue, int gen);
    QCoro::Task<std::optional<int>> pingServer(ProxyServer server, int gen);
    QCoro::Task<std::optional<int>> probeWithTemporaryCore(ProxyServer server, int gen, bool fresh);
    void storePing(int gen, const QString &key, std::optional<int> ms);

    ApiClient &m_api;
    SettingsStore &m_settings;
    std::unique_ptr<ProxyApi> m_proxyApi;
    Backend m_backend;

    std::shared_ptr<RunningCore> m_core;
    bool m_connected = false;
    std::optional<QString> m_proxyId;
    std::optional<QString> m_proxyLabel;
    bool m_busy = false;
    bool m_connecting = false;
    std::optional<QString> m_error;
    QHash<QString, CachedConfig> m_configCache;
    int m_generation = 0;
    bool m_disconnectPending = false;
    int m_opCounter = 0;
    bool m_pendingReset = false;
    // Owned by this object; replaced with deleteLater, since a tick may end it.
    QTimer *m_healthTimer = nullptr;

    PingResults m_pingMs;
    bool m_pingRunning = false;
    int m_pingRunGeneration = 0;
    // The running latency run's end, shared with those who wait for it.
    std::shared_ptr<OneShotEvent> m_pingRunEnd;
    std::optional<QDateTime> m_lastPingAt;
    bool m_coreAvailable = true;
    QList<std::shared_ptr<RunningCore>> m_probeCores;
    std::optional<QString> m_pingError;
};

} // namespace tarovel
