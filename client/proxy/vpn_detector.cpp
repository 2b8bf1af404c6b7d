/*
 * Judges from a snapshot of the network interfaces whether a VPN seems to be up. isVpnActive
 * fetches the snapshot through the stored lister and passes it to looksLikeVpn, which depends on
 * nothing but its argument, so another lister can stand in for the system's.
 */
#include "vpn_detector.h"

#include <QLoggingCategory>
#include <QNetworkInterface>

#include <array>

namespace tarovel {

namespace {

Q_LOGGING_CATEGORY(lcVpn, "tarovel.proxy.vpn")

constexpr std::array<QLatin1StringView, 10> kVpnNameMarkers = {
    QLatin1StringView("tun"),   QLatin1StringView("tap"),      QLatin1StringView("ppp"),
    QLatin1StringView("ipsec"), QLatin1StringView("utun"),     QLatin1StringView("wg"),
    QLatin1StringView("nordlynx"), QLatin1StringView("vpn"),   QLatin1StringView("pptp"),
    QLatin1StringView("l2tp"),
};

} // namespace

// An empty function is replaced too: calling it would throw, and isVpnActive would then answer
// false every time.
VpnDetector::VpnDetector(Lister lister)
    : m_lister(lister ? std::move(lister) : Lister(&systemInterfaces))
{
}

QCoro::Task<bool> VpnDetector::isVpnActive() const
{
    // Nothing is awaited, so the listing runs on the calling thread and holds it until done.
    try {
        co_return looksLikeVpn(m_lister());
    } catch (...) {
        qCWarning(lcVpn) << "could not list the network interfaces";
        co_return false;
    }
}

QList<NetworkInterfaceInfo> VpnDetector::systemInterfaces()
{
    QList<NetworkInterfaceInfo> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    out.reserve(all.size());
    for (const QNetworkInterface &iface : all) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        out.append({iface.name(), flags.testFlag(QNetworkInterface::IsUp),
                    flags.testFlag(QNetworkInterface::IsLoopBack), !iface.addressEntries().isEmpty()});
    }
    return out;
}

bool VpnDetector::looksLikeVpn(const QList<NetworkInterfaceInfo> &interfaces)
{
    for (const NetworkInterfaceInfo &iface : interfaces) {
        // An idle tunnel device (Linux keeps tunl0 around) has no address and says nothing.
        if (!iface.up || !iface.hasAddress || iface.loopback)
            continue;
        // The markers are lower case and the search is case-sensitive, so "MyVPN" matches only
        // after lowering. A marker may stand anywhere in the name: "utun3" already matches at
        // "tun".
        const QString name = iface.name.toLower();
        for (const QLatin1StringView marker : kVpnNameMarkers) {
            if (name.contains(marker))
                return true;
        }
    }
    return false;
}

} // namespace tarovel
