#pragma once

#include "instant.h"
#include "product.h"
#include "subscription.h"

#include "client/ui/icons.h"
#include "client/ui/panel_card.h"
#include "client/ui/tone.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace tarovel {

class IconAction;
class KitLabel;
class PanelButton;
class StatusBadge;

// What a product card shows besides the product.
struct ProductCardInputs
{
    Product product;
    // The product's first waiting subscription, if any.
    std::optional<Subscription> waiting;
    int activeCount = 0;
    // Only for a product with two or more tiers.
    QSet<QString> waitingTierIds;
    // The star button shows only when a review is offered.
    bool offersReview = false;
};

struct ProductCardActions
{
    std::function<void()> onBuy;
    std::function<void()> onManage;
    std::function<void()> onReview;
    // A full reload of the page.
    std::function<void()> onReload;
};

// The card's one action button.
struct ProductButtonLook
{
    QString label;
    bool enabled = true; // enabled buttons are primary and buy; the others are ghost
    Icon icon = Icon::none;

    friend bool operator==(const ProductButtonLook &, const ProductButtonLook &) = default;
};

struct ProductBadgeLook
{
    QString label;
    Tone tone = Tone::neutral;
    bool dot = false;
    Icon icon = Icon::none;

    friend bool operator==(const ProductBadgeLook &, const ProductBadgeLook &) = default;
};

struct PriceCellLook
{
    QString label;
    QString value;
    // Struck through after the value.
    std::optional<qint64> listPrice;

    friend bool operator==(const PriceCellLook &, const PriceCellLook &) = default;
};

// The first rule of the card's button table that holds.
ProductButtonLook productActionButton(const ProductCardInputs &inputs, bool presaleOpen);
// The first rule of the badge table that holds; none for no badge.
std::optional<ProductBadgeLook> productStatusBadge(const ProductCardInputs &inputs, bool presaleOpen);
PriceCellLook productPriceCell(const Product &product, bool presaleOpen);
// Days (when there is one or more), hours, minutes and seconds of a remaining
// time in whole seconds; a negative time counts as zero.
QString presaleCountdownText(qint64 seconds);

// A catalogue item: logo, name and badge, price and duration, the notices
// that apply and one action button. Rebuilt in place by update(); the
// presale countdown starts again only when the presale's end changes.
class ProductCard : public PanelCard
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCountdownStep{1000};

    ProductCard(ProductCardInputs inputs, ProductCardActions actions, InstantClock clock = currentInstant,
                QWidget *parent = nullptr);
    ~ProductCard() override;

    void update(ProductCardInputs inputs, ProductCardActions actions);

    const ProductCardInputs &inputs() const { return m_inputs; }
    const Product &product() const { return m_inputs.product; }

    bool isCountdownRunning() const;
    std::chrono::microseconds remaining() const { return m_remaining; }
    bool reloadedOnce() const { return m_reloadedOnce; }

    // The parts a reader (or a test) looks at; nullptr when not shown.
    PanelButton *actionButton() const { return m_button; }
    StatusBadge *statusBadge() const { return m_badge; }
    IconAction *reviewButton() const { return m_review; }
    KitLabel *countdownLabel() const { return m_countdown; }
    QWidget *presaleStrip() const { return m_strip; }

private:
    void rebuild();
    void startCountdown();
    void tick();
    void showRemaining();

    ProductCardInputs m_inputs;
    ProductCardActions m_actions;
    InstantClock m_clock;
    QWidget *m_holder;
    QWidget *m_content = nullptr;
    QTimer *m_timer;
    std::chrono::microseconds m_remaining{0};
    bool m_reloadedOnce = false;

    PanelButton *m_button = nullptr;
    StatusBadge *m_badge = nullptr;
    IconAction *m_review = nullptr;
    KitLabel *m_countdown = nullptr;
    QWidget *m_strip = nullptr;
};

} // namespace tarovel
