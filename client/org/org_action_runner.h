#pragma once

#include "org_view.h"

#include "client/core/ordered_json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace tarovel {

// A priced or destructive action: the wallet rule first, then the question.
struct OrgConfirmedAction
{
    OrderedJsonObject body;
    QString title;
    QString message;
    QString confirmLabel;
    std::optional<QString> successText;
    bool danger = false;
    qint64 price = 0;   // whole toman; below 1 skips the wallet rule
};

// What the parts of the organisation page ask of the page that owns the view
// and runs every action. Each part keeps no view of its own beyond what it
// was last given.
class OrgActionRunner
{
public:
    virtual ~OrgActionRunner() = default;

    // An action is on its way: every action control is disabled.
    virtual bool isBusy() const = 0;
    // Where sheets, dialogs and snack bars of the page open; null once the
    // page is gone.
    virtual QWidget *context() const = 0;

    // Sent at once. True when the panel answered, whatever came after; false
    // at once while another action runs.
    virtual QCoro::Task<bool> sendOrgAction(OrderedJsonObject body, std::optional<QString> successText = {}) = 0;
    // The wallet rule (the shortfall dialog instead of the action), then the
    // confirmation, then sendOrgAction.
    virtual QCoro::Task<> confirmOrgAction(OrgConfirmedAction action) = 0;
    // The wallet page prefilled with amount (0 leaves it empty); a silent
    // reload when it closes.
    virtual QCoro::Task<> openWallet(qint64 amount) = 0;
    // One of the user's subscriptions in the workspace, at the default path.
    virtual QCoro::Task<> openSubscription(QString subscriptionId) = 0;
    // Pushes the organisation's conversation history.
    virtual void openHistory() = 0;
};

} // namespace tarovel
