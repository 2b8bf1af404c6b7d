#pragma once

#include "client/ui/panel_card.h"

#include <functional>

namespace tarovel {

class KitLabel;
class PanelButton;

// The last tile of the subscriptions grid: it leads to the products, worded
// for a first purchase or for one more.
class BuySubscriptionCard : public PanelCard
{
    Q_OBJECT
public:
    explicit BuySubscriptionCard(std::function<void()> onOpenProducts, QWidget *parent = nullptr);

    void setHasSubscriptions(bool has);
    QString title() const;
    QString text() const;
    PanelButton *button() const { return m_button; }

private:
    KitLabel *m_title;
    KitLabel *m_text;
    PanelButton *m_button;
};

} // namespace tarovel
