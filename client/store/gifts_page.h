#pragma once

#include "gift.h"
#include "gifts_service.h"

#include "client/core/app_lifecycle.h"
#include "client/core/timers.h"
#include "client/ui/offer_card.h"
#include "client/ui/section_page.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace tarovel {

class ApiClient;
class CheckoutFlow;
class EmptyState;
class ErrorState;
class GiftForm;
class GiftHistoryRow;
class GiftPlanTile;
class InboxCounts;
class LazyColumn;
class PageBody;
class RefreshTick;
class ResponsiveGrid;
class SectionHeader;
class TwoColumnLayout;

// The gifts section: offers of gifts waiting for this user, the form that
// buys a plan as a gift for another number, and the history of gifts sent
// and claimed. It reloads without its loading look whenever refreshTick or
// the inbox counts change, and on a return to the app some time after its
// last read.
class GiftsPage : public SectionPage
{
    Q_OBJECT
public:
    // lifecycle: the resume that may reload the page. timers: the clock of
    // that check and the waits of the gateway payment's poll.
    GiftsPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, AppLifecycle &lifecycle = appLifecycle(),
              Timers &timers = systemTimers(), QWidget *parent = nullptr);
    ~GiftsPage() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<GiftsOverview> &overview() const { return m_overview; }
    const std::optional<QString> &selectedPlanId() const { return m_selectedPlanId; }
    // The offered plan with the selected id, or none.
    const GiftPlan *selectedPlan() const;
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &formError() const { return m_formError; }
    int pollGeneration() const { return m_pollGeneration; }
    const std::optional<QDateTime> &lastLoadedAt() const { return m_lastLoadedAt; }

    PageBody *body() const { return m_body; }
    ErrorState *errorState() const { return m_errorState; }
    EmptyState *noPlansState() const { return m_noPlans; }
    GiftForm *form() const { return m_form; }
    QLineEdit *phoneField() const;
    QLineEdit *nameField() const;
    // One per waiting received gift, in server order.
    QList<OfferCard *> offerCards() const { return m_offerCards; }
    QList<GiftPlanTile *> planTiles() const { return m_planTiles; }
    // Sent gifts, then claimed received ones; rows are made as they come into view.
    LazyColumn *history() const { return m_history; }
    GiftHistoryRow *historyRow(int index) const;
    CheckoutFlow *checkout() const { return m_checkout; }

    // Pull-to-refresh, F5 and the error look's retry; silent keeps what is
    // shown and drops a failure.
    QCoro::Task<> loadGifts(bool silent = false);
    void selectPlan(const QString &planId);
    // The form's pay button.
    QCoro::Task<> sendGift();
    // Reloads every 5 seconds, 40 times at most, until the gift shows among
    // the sent ones. A newer poll ends this one at its next attempt. An
    // empty id starts nothing: any sent gift without an id would match it.
    QCoro::Task<> pollGiftPayment(QString giftId, QString phone);
    QCoro::Task<> confirmCancelGift(Gift gift);
    QCoro::Task<> confirmClaimGift(Gift gift, bool extend);
    // Reloads silently when the app became active long enough after the last read.
    void onAppResumed(Qt::ApplicationState state);

signals:
    // After every change of the look: loading, an overview or an error shown,
    // busy, the form's error, the selected plan.
    void changed();

private:
    struct HistoryEntry
    {
        Gift gift;
        bool sent = false;
    };

    void startLoad(bool silent);
    void reloadSilently();
    void showOverview();
    void showOffers();
    void showPlans();
    void showHistory();
    void refreshLook();
    void refreshBusy();
    void setBusy(bool busy);
    void setFormError(std::optional<QString> error);
    // A cancel or claim that failed: the panel's message, else failedText.
    void tellActionFailure(const std::exception_ptr &failure, const QString &failedText);
    void refreshSelection();
    OfferCard::Content offerContent(const Gift &gift);
    void applyHistoryRow(GiftHistoryRow *row, int index);

    GiftsService m_service;
    ApiClient &m_api;
    RefreshTick &m_tick;
    InboxCounts &m_inbox;
    Timers &m_timers;
    CheckoutFlow *m_checkout;

    bool m_loading = true;
    std::optional<QString> m_loadError;
    std::optional<GiftsOverview> m_overview;
    std::optional<QString> m_selectedPlanId;
    bool m_busy = false;
    std::optional<QString> m_formError;
    int m_pollGeneration = 0;
    // None: long past.
    std::optional<QDateTime> m_lastLoadedAt;
    // What the offer cards and the history rows show, in their order.
    QList<Gift> m_waitingGifts;
    QList<HistoryEntry> m_historyEntries;

    QStackedLayout *m_stack;
    PageBody *m_body;
    ErrorState *m_errorState;
    ResponsiveGrid *m_offerGrid;
    QList<OfferCard *> m_offerCards;
    QWidget *m_offerGap;
    SectionHeader *m_giveHeader;
    TwoColumnLayout *m_giveColumns;
    QList<GiftPlanTile *> m_planTiles;
    GiftForm *m_form;
    EmptyState *m_noPlans;
    QWidget *m_historyGap;
    SectionHeader *m_historyHeader;
    LazyColumn *m_history;
};

} // namespace tarovel
