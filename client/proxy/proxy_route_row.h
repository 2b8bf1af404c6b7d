#pragma once

#include "client/proxy/latency.h"
#include "client/ui/icons.h"
#include "client/ui/panel_card.h"

#include <QString>

#include <functional>

namespace tarovel {

class IconBox;
class KitLabel;
class ProxyPingBadge;

// One route of the proxy page's list, the direct one or a server: an icon,
// a one-line title over an optional small line, and the route's latency. The
// route in use has a brand border and a brand-tinted icon.
class ProxyRouteRow : public PanelCard
{
    Q_OBJECT
public:
    // key: the route's key in the latency figures.
    ProxyRouteRow(Icon icon, const QString &key, const QString &title, const QString &subtitle = {},
                  QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QString title() const;
    QString subtitle() const;

    // Repaints only when the state changes.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // An empty function leaves the row untappable.
    void setTapAction(std::function<void()> action);
    void setReading(const PingResults &results, bool runGoing);

    // Both lines are cut, never wrapped, so the height never depends on the
    // width; saying so lets the list lay out from the rows' cached size hints
    // instead of asking every row again whenever one of them changes.
    bool hasHeightForWidth() const override { return false; }

    IconBox *iconBox() const { return m_icon; }
    ProxyPingBadge *pingBadge() const { return m_badge; }

private:
    void applySelectedLook();

    QString m_key;
    bool m_selected = false;
    IconBox *m_icon;
    KitLabel *m_title;
    KitLabel *m_subtitle = nullptr;
    ProxyPingBadge *m_badge;
};

} // namespace tarovel
