#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace tarovel {

struct NetworkInterfaceInfo
{
    QString name;
    bool up = false;
    bool loopback = false;
    bool hasAddress = false;
};

// Guesses from the interface names whether another VPN is running.
class VpnDetector
{
public:
    using Lister = std::function<QList<NetworkInterfaceInfo>()>;

    explicit VpnDetector(Lister lister = systemInterfaces);

    // False when the interfaces cannot be listed.
    QCoro::Task<bool> isVpnActive() const;

    static QList<NetworkInterfaceInfo> systemInterfaces();
    static bool looksLikeVpn(const QList<NetworkInterfaceInfo> &interfaces);

private:
    Lister m_lister;
};

} // namespace tarovel
