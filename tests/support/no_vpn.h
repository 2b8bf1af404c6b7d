#pragma once

#include "client/app/standard_probes.h"

namespace testsupport {

// A detector that sees no network interface at all, so no VPN.
inline tarovel::VpnDetector noVpnDetector()
{
    return tarovel::VpnDetector([] { return QList<tarovel::NetworkInterfaceInfo>{}; });
}

// The shipped start-up probes with no VPN in the way.
inline tarovel::SessionProbes probesWithoutVpn()
{
    return tarovel::standardSessionProbes(noVpnDetector());
}

} // namespace testsupport
