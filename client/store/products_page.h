#pragma once

#include "checkout_flow.h"
#include "instant.h"
#include "product.h"
#include "subscription.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tarovel {

class ApiClient;
class EmptyState;
class ErrorState;
class PageBody;
class ProductCard;
class ResponsiveGrid;
class SectionHeader;

// What the user holds of each product, from their subscriptions in server order.
struct ProductOwnership
{
    // The first subscription of the product that is waiting for an account.
    QHash<QString, Subscription> waitingSubscription;
    // Tiers of the product with any waiting subscription.
    QHash<QString, QSet<QString>> waitingTierIds;
    QHash<QString, int> activeCount;

    // An active or a waiting subscription.
    bool owns(const QString &productId) const;
};

ProductOwnership deriveOwnership(const QList<Product> &products, const QList<Subscription> &subscriptions);

// The catalogue: the products on sale (and those the user owns) in one grid,
// those still to come in a second. Reloads silently on every refreshTick.
class ProductsPage : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        InstantClock clock = currentInstant;
        // The checkout's payment poll waits with this; empty = real timers.
        CheckoutFlow::Sleep sleep;
    };

    ProductsPage(ApiClient &api, std::function<void()> onOpenMySubscriptions, QWidget *parent = nullptr);
    ProductsPage(ApiClient &api, std::function<void()> onOpenMySubscriptions, Options options,
                 QWidget *parent = nullptr);
    ~ProductsPage() override;

    // Pull-to-refresh, F5 and the error look's retry load with silent false.
    QCoro::Task<> loadProducts(bool silent = false);
    // The card's star: the stored review, then the dialog.
    QCoro::Task<> openReviewDialog(Product product);

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<Product> &products() const { return m_products; }
    const ProductOwnership &ownership() const { return m_ownership; }
    const QSet<QString> &reviewedProductIds() const { return m_reviewedProductIds; }
    CheckoutFlow *checkout() const { return m_checkout; }
    PageBody *body() const { return m_body; }
    // The cards as shown, in order.
    QList<ProductCard *> mainCards() const;
    QList<ProductCard *> comingSoonCards() const;

signals:
    // After every change of the look.
    void changed();

private:
    void redraw();
    void showGrid();
    void dropCards();
    ProductCard *cardFor(const Product &product);
    void buy(const QString &productId);
    void review(const QString &productId);
    void reviewed(const QString &productId);
    void reloadFully();

    ApiClient &m_api;
    std::function<void()> m_onOpenMySubscriptions;
    InstantClock m_clock;
    CheckoutFlow *m_checkout;

    bool m_loading = true;
    std::optional<QString> m_error;
    QList<Product> m_products;
    ProductOwnership m_ownership;
    QSet<QString> m_reviewedProductIds;
    int m_loadGeneration = 0;

    QStackedLayout *m_stack;
    QWidget *m_spinnerBlock;
    PageBody *m_body;
    QWidget *m_grids;
    ResponsiveGrid *m_mainGrid;
    QWidget *m_soonSection;
    ResponsiveGrid *m_soonGrid;
    QPointer<QWidget> m_notice; // the error or empty look
    QHash<QString, ProductCard *> m_cards;
};

} // namespace tarovel
