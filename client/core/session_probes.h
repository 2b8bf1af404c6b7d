#pragma once

#include <QCoroTask>

#include <functional>

namespace tarovel {

class ApiClient;

// Whether another VPN is running; never throws. The proxy subsystem answers it.
using VpnCheck = std::function<QCoro::Task<bool>()>;

// What the start-up check asks of subsystems above the core. Each call runs
// on the API client it is given, so it shares the session's headers and
// error mapping. The composition root fills them; unset, the VPN check
// answers no and the two requests count as unanswered.
struct SessionProbes
{
    VpnCheck vpnActive;
    // One heartbeat without a subscription; fails as the API client does.
    std::function<QCoro::Task<>(ApiClient &)> heartbeat;
    // One read of the product list; fails as the API client does.
    std::function<QCoro::Task<>(ApiClient &)> productsProbe;
};

// The probes AuthController::instance() is made with.
SessionProbes &sessionProbes();

} // namespace tarovel
