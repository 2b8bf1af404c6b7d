#pragma once

#include "product.h"
#include "subscription.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace tarovel {

class ApiClient;

// How a purchase, renewal or gift is paid.
enum class PayMethod { gateway, wallet };

// The purchase, renewal and payment-polling behaviour shared by the pages that
// take money. A page makes one as a child of its own widget:
//
//     m_checkout = new CheckoutFlow(api, this);
//
// The page widget is the context: sheets, dialogs and loaders open over its
// window (its WindowLayers), and "mounted" means that widget still exists.
// Every step checks it before showing anything; a loader opened before the
// page went is still closed. The tasks may be started detached: each one
// guards itself against the flow going away with the page.
class CheckoutFlow : public QObject
{
    Q_OBJECT
public:
    // What the payment poll waits between attempts with; tests pass one that
    // records the wait and returns at once.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // page: the widget the flow works for, and its parent. sleep: empty means
    // a real timer.
    CheckoutFlow(ApiClient &api, QWidget *page, Sleep sleep = {});
    ~CheckoutFlow() override;

    // A purchase or renewal handler is running; another one does nothing.
    bool busy() const { return m_busy; }
    // Bumped by every poll that starts; a poll stops once it sees another value.
    int pollGeneration() const { return m_pollGeneration; }
    bool isMounted() const { return !m_page.isNull(); }
    QWidget *page() const { return m_page; }

    // A message with one "باشه" button; returns at once. Nothing once the page is gone.
    void showInfo(const QString &message);

    // The pay-method sheet for this amount and balance; none when dismissed.
    QCoro::Task<std::optional<PayMethod>> showPayMethodSheet(qint64 amount, qint64 balance, QString title);
    // Gateway at once for a free amount or an empty (or unreadable) wallet,
    // else the sheet. None when dismissed or the page went during the look-up.
    QCoro::Task<std::optional<PayMethod>> choosePayMethod(qint64 amount, QString title);

    // The products page's pickers.
    QCoro::Task<std::optional<int>> pickPlan(Product product);
    QCoro::Task<std::optional<ProductTier>> pickTier(Product product, QSet<QString> waitingTierIds);
    // True only on "ادامه پیش‌خرید".
    QCoro::Task<bool> confirmPreorder(ProductTier tier);

    // Reads the checkout answer: success, the gateway with its poll (started,
    // not awaited), or the order-registered text. Throws FormatError for a
    // field of the wrong type.
    QCoro::Task<> handleCheckoutResult(QJsonObject answer, qint64 fallbackAmount);
    // Follows the order until it settles, 128 attempts at most.
    QCoro::Task<> pollOrderPayment(QString orderId);
    // Bumps refreshTick (also once the page is gone) and tells the outcome.
    void showPaymentDone(std::optional<QString> delivery = std::nullopt);

    // The product card's buy button.
    QCoro::Task<> buyProduct(Product product, QSet<QString> waitingTierIds);
    // The subscription card's renew button.
    QCoro::Task<> renewSubscription(Subscription subscription);

private:
    ApiClient &m_api;
    QPointer<QWidget> m_page;
    Sleep m_sleep;
    bool m_busy = false;
    int m_pollGeneration = 0;
};

} // namespace tarovel
