#pragma once

#include "client/core/session_probes.h"
#include "client/proxy/vpn_detector.h"

namespace tarovel {

// The VPN check as the proxy subsystem's detector answers it.
VpnCheck vpnCheckFor(VpnDetector detector = VpnDetector());

// The start-up check's probes as the shipped client answers them: the proxy
// subsystem's VPN detector, the workspace's heartbeat and the store's product list.
SessionProbes standardSessionProbes(VpnDetector detector = VpnDetector());

} // namespace tarovel
