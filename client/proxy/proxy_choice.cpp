/*
 * Keeps the proxy switch and the last server as two separate settings, read and written one after
 * the other, so a failing second write leaves the new switch value beside the old server id.
 */
#include "client/proxy/proxy_choice.h"

#include "client/core/settings_store.h"

namespace tarovel {

QCoro::Task<ProxyChoice> readProxyChoice(SettingsStore &settings)
{
    ProxyChoice choice;
    const std::optional<QString> on = co_await settings.read(SettingsKeys::proxyOn);
    choice.on = on == QStringLiteral("1");
    choice.proxyId = co_await settings.read(SettingsKeys::proxyId);
    co_return choice;
}

QCoro::Task<> saveProxyChoice(SettingsStore &settings, bool on, std::optional<QString> proxyId)
{
    co_await settings.write(SettingsKeys::proxyOn, on ? QStringLiteral("1") : QStringLiteral("0"));
    if (proxyId)
        co_await settings.write(SettingsKeys::proxyId, *proxyId);
}

} // namespace tarovel
