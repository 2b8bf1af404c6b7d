#pragma once

#include "client/ui/panel_card.h"

#include <QString>

#include <optional>

namespace tarovel {

class IconBox;
class KitLabel;
class LoadingSpinner;
class PanelSwitch;

// The head of the proxy page: whether the proxy is on and through which
// server, and the switch that turns it on or off.
class ProxyStatusCard : public PanelCard
{
    Q_OBJECT
public:
    explicit ProxyStatusCard(QWidget *parent = nullptr);

    void setState(bool connected, bool busy, const std::optional<QString> &proxyLabel, bool switchEnabled);

    QString statusText() const;
    IconBox *iconBox() const { return m_icon; }
    KitLabel *statusLabel() const { return m_status; }
    LoadingSpinner *ring() const { return m_ring; }
    PanelSwitch *proxySwitch() const { return m_switch; }

signals:
    void switchRequested(bool on);

private:
    IconBox *m_icon;
    KitLabel *m_status;
    LoadingSpinner *m_ring;
    PanelSwitch *m_switch;
};

} // namespace tarovel
