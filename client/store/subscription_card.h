#pragma once

#include "subscription.h"

#include "client/ui/panel_card.h"

#include <optional>

namespace tarovel {

class KitLabel;
class NoticeBox;
class PanelButton;
class ServiceLogo;
class StatusBadge;
class ValidityBar;

// One of the user's subscriptions: its service, status, remaining validity,
// queue or pause notice, and the buttons that open or renew it. A reload
// hands the same card the fresh subscription, so focus and place survive.
class SubscriptionCard : public PanelCard
{
    Q_OBJECT
public:
    explicit SubscriptionCard(QWidget *parent = nullptr);
    ~SubscriptionCard() override;

    // number: its place among the subscriptions of the same product and plan
    // name, when there are two or more of them.
    void setSubscription(const Subscription &subscription, std::optional<int> number);
    const Subscription &subscription() const { return m_subscription; }
    std::optional<int> number() const { return m_number; }

    // Active with five days or fewer left.
    static bool isEndingSoon(const Subscription &subscription);
    static bool isPaused(const Subscription &subscription);
    // The share of the product's duration left, as the bar fills it.
    static qreal validityFraction(const Subscription &subscription);

signals:
    // "ورود"
    void openRequested();
    // "تمدید"
    void renewRequested();

private:
    void refresh();

    Subscription m_subscription;
    std::optional<int> m_number;

    ServiceLogo *m_logo;
    KitLabel *m_title;
    QWidget *m_meta;
    KitLabel *m_typeLabel;
    StatusBadge *m_orgBadge;
    StatusBadge *m_numberBadge;
    StatusBadge *m_status;
    QWidget *m_validity;
    KitLabel *m_validityLabel;
    KitLabel *m_daysLeft;
    ValidityBar *m_bar;
    QWidget *m_waitingBlock;
    NoticeBox *m_waitingNotice;
    QWidget *m_pausedBlock;
    PanelButton *m_waitButton;
    PanelButton *m_openButton;
    PanelButton *m_renewButton;
};

} // namespace tarovel
