#pragma once

#include "client/shell/shell_proxy.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace tarovel {

class ApiClient;
class SettingsStore;

// The app-wide owner of the proxy connection: whether the client's own
// traffic goes directly or through the local proxy core.
class ProxyController : public ShellProxy
{
    Q_OBJECT
public:
    ProxyController(ApiClient &api, SettingsStore &settings, QObject *parent = nullptr);
    ~ProxyController() override;

    static ProxyController &instance();

    bool connected() const override { return m_connected; }
    bool busy() const { return m_busy; }
    // The chosen server, also when the proxy is off.
    const std::optional<QString> &proxyId() const { return m_proxyId; }
    // The last failure of a connect or a restore, as the proxy page shows it.
    const std::optional<QString> &error() const { return m_error; }
    // Work fetched under an older generation is dropped.
    int generation() const { return m_generation; }
    // Grows with every disconnect call, so a running health check can tell.
    int opCounter() const { return m_opCounter; }
    bool healthTimerActive() const { return bool(m_healthTimer); }
    // The core's port while connected, else none.
    std::optional<quint16> localProxyPort() const;

    QCoro::Task<> restoreSaved() override;
    QCoro::Task<> checkHealth() override;
    QCoro::Task<> disconnect(bool reset = false) override;

    // None sends the API client's requests directly.
    void setApiProxyPort(std::optional<quint16> port);

private:
    void stopHealthTimer();

    ApiClient &m_api;
    SettingsStore &m_settings;
    bool m_connected = false;
    bool m_busy = false;
    std::optional<QString> m_proxyId;
    std::optional<QString> m_error;
    int m_generation = 0;
    int m_opCounter = 0;
    std::unique_ptr<QTimer> m_healthTimer;
};

} // namespace tarovel
