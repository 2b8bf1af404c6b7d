#pragma once

#include "org_action_runner.h"
#include "org_service.h"
#include "org_view.h"

#include "client/core/app_lifecycle.h"
#include "client/core/timers.h"
#include "client/ui/section_page.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace tarovel {

class ApiClient;
class EmptyState;
class ErrorState;
class InboxCounts;
class KitLabel;
class NoticeBox;
class OfferCard;
class OrgAdminSection;
class OrgRequestForm;
class PageBody;
class PageHeader;
class PanelButton;
class RefreshTick;
class ResponsiveGrid;
class TwoColumnLayout;

// The invite answer's counts as one sentence: the counts above 0, in order,
// then a full stop (all 0 gives the full stop alone).
QString orgInviteSummary(const InviteResult &result);
// A seat of one of the user's memberships, as its line names it.
QString membershipSeatText(const MembershipSeat &seat);

// The organisation section: invitations to answer, the application for a
// panel with its steps, the owner's administration, and the organisations
// the user belongs to. It owns the view and runs every organisation action,
// one at a time; after each accepted one the app's refresh tick and the
// inbox counts move on, and the page reloads without its loading look.
class OrgPanelPage : public SectionPage, public OrgActionRunner
{
    Q_OBJECT
public:
    // What the page opens outside itself; tests hold these.
    struct Links
    {
        // The wallet page with an amount; ends when that page closes. By
        // default openWalletPage over this page.
        std::function<QCoro::Task<>(qint64 amount)> openWallet;
        // By default openSubscriptionInWorkspace over this page.
        std::function<QCoro::Task<>(QString subscriptionId)> openSubscription;
        // Pushes the conversation history; by default an OrgHistoryPage route.
        std::function<void()> openHistory;
    };

    OrgPanelPage(ApiClient &api, RefreshTick &tick, InboxCounts &inbox, Links links = {},
                 AppLifecycle &lifecycle = appLifecycle(), Timers &timers = systemTimers(), QWidget *parent = nullptr);
    ~OrgPanelPage() override;

    const std::optional<OrgView> &view() const { return m_view; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &loadError() const { return m_error; }
    const QDateTime &lastLoadedAt() const { return m_lastLoadedAt; }

    PageBody *body() const { return m_body; }
    PageHeader *header() const { return m_header; }
    ErrorState *errorState() const { return m_errorState; }
    QList<OfferCard *> inviteCards() const { return m_inviteCards; }
    EmptyState *pendingNotice() const { return m_pending; }
    NoticeBox *rejectedNotice() const { return m_rejected; }
    NoticeBox *suspendedNotice() const { return m_suspended; }
    EmptyState *closedNotice() const { return m_closed; }
    QWidget *stepsCard() const { return m_steps; }
    QWidget *planPricesCard() const { return m_planPrices; }
    // Null while the intro is not shown.
    OrgRequestForm *requestForm() const { return m_form; }
    OrgAdminSection *adminSection() const { return m_admin; }
    // One per membership the user does not own, in order.
    QList<QWidget *> membershipCards() const { return m_membershipCards; }
    QList<PanelButton *> leaveButtons() const { return m_leaveButtons; }

    // Silent keeps what is shown and drops a failure. True when it read a view.
    QCoro::Task<bool> loadOrg(bool silent = false);
    // A silent load, unless an action runs or the page went away.
    void reloadIfIdle();

    bool isBusy() const override { return m_busy; }
    QWidget *context() const override;
    QCoro::Task<bool> sendOrgAction(OrderedJsonObject body, std::optional<QString> successText = {}) override;
    QCoro::Task<> confirmOrgAction(OrgConfirmedAction action) override;
    QCoro::Task<> openWallet(qint64 amount) override;
    QCoro::Task<> openSubscription(QString subscriptionId) override;
    void openHistory() override;

    // The dialog that leads to the wallet with what the action lacks.
    QCoro::Task<> showWalletShortfall(qint64 price, qint64 balance);

signals:
    // After every change of the look: loading, a view or an error shown, busy.
    void changed();

private:
    void startLoad(bool silent);
    QCoro::Task<> openWalletPageFor(qint64 amount);
    void onResumed();
    void refreshLook();
    void showView();
    void showInvites();
    void showStatusNotices();
    void showIntro();
    void showPlanPrices();
    void showMemberships();
    void setBusy(bool busy);
    void refreshBusy();
    void showSnack(const QString &text);
    // The key of the focused control, to find its like after a rebuild.
    QString focusedKey() const;
    void restoreFocus(const QString &key);

    OrgService m_service;
    ApiClient &m_api;
    RefreshTick &m_tick;
    InboxCounts &m_inbox;
    Timers &m_timers;
    Links m_links;

    std::optional<OrgView> m_view;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    QDateTime m_lastLoadedAt;

    QStackedLayout *m_stack;
    PageBody *m_body;
    PageHeader *m_header;
    ErrorState *m_errorState;
    ResponsiveGrid *m_inviteGrid;
    QList<OfferCard *> m_inviteCards;
    QList<OrgInvite> m_shownInvites;
    QWidget *m_inviteGap;
    EmptyState *m_pending;
    NoticeBox *m_rejected;
    QWidget *m_rejectedGap;
    NoticeBox *m_suspended;
    QWidget *m_suspendedGap;
    EmptyState *m_closed;
    TwoColumnLayout *m_introColumns;
    QWidget *m_steps;
    QList<KitLabel *> m_stepTexts;
    QWidget *m_planPrices = nullptr;
    QList<OrgPlan> m_shownPlans;
    qint64 m_shownTermDays = -1;
    qint64 m_shownPanelFee = -1;
    OrgRequestForm *m_form = nullptr;
    std::optional<QDateTime> m_formAppliedAt;
    OrgAdminSection *m_admin;
    QVBoxLayout *m_membershipColumn;
    QList<QWidget *> m_membershipCards;
    QList<PanelButton *> m_leaveButtons;
    QList<OrgMembership> m_shownMemberships;
};

} // namespace tarovel
