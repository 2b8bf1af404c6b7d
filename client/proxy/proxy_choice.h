#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tarovel {

class SettingsStore;

// The user's last proxy decision as the settings keep it across runs.
struct ProxyChoice
{
    bool on = false;
    std::optional<QString> proxyId;
};

// On only when "proxy_on" is exactly "1". Read failures propagate.
QCoro::Task<ProxyChoice> readProxyChoice(SettingsStore &settings);
// Writes "proxy_on", then "proxy_id" only when an id is given, so switching
// off keeps the last server. Write failures propagate.
QCoro::Task<> saveProxyChoice(SettingsStore &settings, bool on, std::optional<QString> proxyId = std::nullopt);

} // namespace tarovel
