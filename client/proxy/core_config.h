#pragma once

#include "client/core/ordered_json.h"

#include <QByteArray>
#include <QString>

namespace tarovel {

// The panel's own domain, fixed when the client is built.
QString builtInPanelDomain();

// The core's whole configuration, compact: one HTTP inbound on the loopback
// port, the outbound of the proxy link for the panel's domain, and direct
// for everything else that reaches the local proxy.
QByteArray buildCoreConfig(const OrderedJsonObject &outbound, quint16 port,
                           const QString &panelDomain = builtInPanelDomain());

} // namespace tarovel
