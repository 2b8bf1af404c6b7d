#include "standard_probes.h"

#include "client/store/products_service.h"
#include "client/workspace/heartbeat_service.h"

namespace tarovel {

namespace {

// The detector is a parameter so it lives in the frame, not in the callable
// that started the check.
QCoro::Task<bool> detectVpn(VpnDetector detector)
{
    co_return co_await detector.isVpnActive();
}

QCoro::Task<> sendStartupHeartbeat(ApiClient &api)
{
    HeartbeatService heartbeat(api);
    co_await heartbeat.sendHeartbeat();
}

QCoro::Task<> probeProducts(ApiClient &api)
{
    ProductsService products(api);
    co_await products.fetchProducts();
}

} // namespace

VpnCheck vpnCheckFor(VpnDetector detector)
{
    return [detector = std::move(detector)] { return detectVpn(detector); };
}

SessionProbes standardSessionProbes(VpnDetector detector)
{
    return SessionProbes{
        .vpnActive = vpnCheckFor(std::move(detector)),
        .heartbeat = sendStartupHeartbeat,
        .productsProbe = probeProducts,
    };
}

} // namespace tarovel
