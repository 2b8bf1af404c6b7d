/*
 * Checks how VpnDetector decides from a list of network interfaces whether a VPN is on. Each table
 * row goes both to the static rule and, through a lister handed to a detector, to the awaited
 * isVpnActive, and both must give the expected answer. Further tests cover a lister that throws
 * and the real list of the system.
 */
#include "client/proxy/vpn_detector.h"

#include <QCoroTask>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace tarovel;

using Interfaces = QList<NetworkInterfaceInfo>;
Q_DECLARE_METATYPE(Interfaces)

namespace {

NetworkInterfaceInfo active(const QString &name)
{
    // The flags are up, loopback and hasAddress, in that order.
    return {name, true, false, true};
}

const NetworkInterfaceInfo kLoopback{QStringLiteral("lo"), true, true, true};
const NetworkInterfaceInfo kEthernet = active(QStringLiteral("eth0"));

} // namespace

class TestVpnDetector : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeVpn_data();
    void looksLikeVpn();
    void listerThrowingMeansNoVpn();
    void systemInterfacesAreListed();
};

void TestVpnDetector::looksLikeVpn_data()
{
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<bool>("expected");

    QTest::newRow("plain ethernet and wifi") << Interfaces{kLoopback, kEthernet, active("wlan0")} << false;
    QTest::newRow("nothing") << Interfaces{} << false;
    const char *markers[] = {"tun0", "tap1", "ppp0", "ipsec0", "utun3", "wg0", "nordlynx", "myvpn", "pptp0", "l2tp0"};
    for (const char *name : markers)
        QTest::newRow(name) << Interfaces{kLoopback, kEthernet, active(name)} << true;
    QTest::newRow("marker in capitals") << Interfaces{active("TUN0")} << true;
    QTest::newRow("wireguard adapter") << Interfaces{active("WireGuard WG-Home")} << true;
    QTest::newRow("windows adapter name") << Interfaces{active("OpenVPN Data Channel Offload")} << true;
    QTest::newRow("marker inside a word") << Interfaces{active("MyTunnel")} << true;
    QTest::newRow("tunnel down") << Interfaces{kEthernet, {"tun0", false, false, true}} << false;
    // Being up is not enough: a tunnel interface without an address does not count. The last row
    // shows that such entries do not end the search before wg1 is reached.
    QTest::newRow("idle tunl0 without address") << Interfaces{kEthernet, {"tunl0", true, false, false}} << false;
    QTest::newRow("loopback named tun") << Interfaces{{"tun", true, true, true}} << false;
    QTest::newRow("vpn after idle ones")
        << Interfaces{{"tunl0", true, false, false}, {"gre0", true, false, false}, active("wg1")} << true;
}

void TestVpnDetector::looksLikeVpn()
{
    QFETCH(Interfaces, interfaces);
    QFETCH(bool, expected);

    QCOMPARE(VpnDetector::looksLikeVpn(interfaces), expected);
    // The lister captures its own copy of the row, so the answer does not depend on the machine
    // running the test.
    const VpnDetector detector([interfaces] { return interfaces; });
    QCOMPARE(QCoro::waitFor(detector.isVpnActive()), expected);
}

void TestVpnDetector::listerThrowingMeansNoVpn()
{
    // The return type is spelled out because a body that only throws would be deduced as void.
    const VpnDetector throwsStd([]() -> Interfaces { throw std::runtime_error("no netlink"); });
    QCOMPARE(QCoro::waitFor(throwsStd.isVpnActive()), false);
    // An int is no std::exception, so catching that type alone would let it through.
    const VpnDetector throwsAnything([]() -> Interfaces { throw 7; });
    QCOMPARE(QCoro::waitFor(throwsAnything.isVpnActive()), false);
}

void TestVpnDetector::systemInterfacesAreListed()
{
    // Every machine has a loopback that is up; it must be marked as one.
    const Interfaces all = VpnDetector::systemInterfaces();
    const bool loopbackFound = std::any_of(all.begin(), all.end(), [](const NetworkInterfaceInfo &i) {
        return i.loopback && i.up && i.hasAddress;
    });
    QVERIFY(loopbackFound);
}

QTEST_GUILESS_MAIN(TestVpnDetector)
#include "tst_vpn_detector.moc"
