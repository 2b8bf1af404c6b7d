#include "client/proxy/proxy_controller.h"

#include "client/core/api_client.h"
#include "client/core/settings_store.h"
#include "client/proxy/proxy_choice.h"

#include <QTimer>

#include <exception>

namespace tarovel {

ProxyController::ProxyController(ApiClient &api, SettingsStore &settings, QObject *parent)
    : ShellProxy(parent)
    , m_api(api)
    , m_settings(settings)
{
}

ProxyController::~ProxyController() = default;

ProxyController &ProxyController::instance()
{
    // Never destroyed: the shell, the workspace and the web views read it until the process ends.
    static auto *controller = new ProxyController(ApiClient::instance(), SettingsStore::instance());
    return *controller;
}

std::optional<quint16> ProxyController::localProxyPort() const
{
    // Only a running core has a port, and none is started yet.
    return std::nullopt;
}

void ProxyController::setApiProxyPort(std::optional<quint16> port)
{
    m_api.setProxyPort(port);
}

void ProxyController::stopHealthTimer()
{
    m_healthTimer.reset();
}

QCoro::Task<> ProxyController::restoreSaved()
{
    const ProxyChoice choice = co_await readProxyChoice(m_settings);
    if (m_proxyId != choice.proxyId) {
        m_proxyId = choice.proxyId;
        emit changed();
    }
    // Reconnecting to a saved server that is still listed comes with the
    // connection itself; until then the choice is only remembered.
}

QCoro::Task<> ProxyController::checkHealth()
{
    // Acts only on a core that has exited while connected; without a core
    // there is nothing to watch.
    co_return;
}

QCoro::Task<> ProxyController::disconnect(bool reset)
{
    ++m_opCounter;
    if (reset)
        ++m_generation;
    // A disconnect already running finishes the job; the reset above still counts.
    if (m_busy)
        co_return;

    stopHealthTimer();
    m_busy = true;
    emit changed();
    std::exception_ptr failure;
    try {
        setApiProxyPort(std::nullopt);
        m_connected = false;
        m_error.reset();
        co_await saveProxyChoice(m_settings, false);
    } catch (...) {
        failure = std::current_exception();
    }
    // Listeners see the end of the work before the caller hears of a failure.
    m_busy = false;
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tarovel
