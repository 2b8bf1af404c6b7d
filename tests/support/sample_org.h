#pragma once

#include "tests/support/recorded_request.h"
#include "tests/support/sample_store.h"
#include "tests/support/scripted_answer.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

class TestPanelServer;

// The organisation half of the sample panel: "/org" and "/org/history" per
// account, in memory. Every action changes the account's state and answers
// with the new view, so what a person does shows at once. The organisation's
// charges and refunds are kept here, beside the store's wallet: the view's
// wallet is the store balance plus them.
class SampleOrg
{
public:
    // Invitations from two organisations and two memberships, one with
    // denied features and a paused seat; no organisation of its own.
    static constexpr const char *kMemberPhone = SampleStore::kStorePhone;
    // The approved organisation with every kind of account, member and seat;
    // its accounts open through the workspace account's subscriptions.
    static constexpr const char *kOwnerPhone = SampleStore::kWorkspacePhone;
    // Applications are closed.
    static constexpr char kClosedPhone[] = "09120000006";
    // May apply, but the wallet holds less than the minimum.
    static constexpr char kLowWalletPhone[] = "09120000007";
    static constexpr char kPendingPhone[] = "09120000008";
    // Rejected with a reason; the last form has a number and a null in it.
    static constexpr char kRejectedPhone[] = "09120000009";
    // Suspended: its accounts' seats are paused.
    static constexpr char kSuspendedPhone[] = "09120000010";
    // Approved with a wallet below zero, and an account holding many chats.
    static constexpr char kNegativeWalletPhone[] = "09120000011";

    static constexpr qint64 kMinWallet = 500000;
    static constexpr qint64 kPanelFee = 2000000;
    static constexpr qint64 kNegativeWallet = -150000;
    static constexpr int kHistoryPageSize = 50;
    static constexpr int kManyChats = 10000;
    // "restoreSeat" answers this late, so a second action meets a busy page.
    static constexpr int kSlowActionMs = 3000;
    // A "renameAccount" to this label is carried out and answered without a view.
    static constexpr char kWrongShapeLabel[] = "?";
    // An "addSeat" on a full account is refused with this text.
    static constexpr char kFullAccountText[] = "ظرفیت این اکانت تکمیل است.";

    using PhoneOf = std::function<QString(const RecordedRequest &)>;
    using BalanceOf = std::function<qint64(const QString &phone)>;

    // phoneOf gives the account of a request's session, or empty; balanceOf
    // the account's store wallet.
    SampleOrg(TestPanelServer &server, PhoneOf phoneOf, BalanceOf balanceOf = {});

    void installRoutes();

    // The view "/org" answers for phone, as the panel would send it.
    QJsonObject view(const QString &phone);
    // Invitations waiting for phone.
    int waitingInvites(const QString &phone);

private:
    struct Seat
    {
        QString id;
        QString memberId;
        QString status;   // active, paused, revoked
        QDateTime endAt;
        bool autoRenew = false;
    };

    struct Account
    {
        QString id;
        QString label;
        QString planId;
        QString productName;
        QString type;
        QString status;   // requested, active, expired, rejected
        std::optional<QString> reason;
        qint64 seats = 0;
        qint64 price = 0;   // what renewing it, or cancelling its request, moves
        qint64 memberPrice = 0;
        std::optional<QDateTime> paidUntil;
        QDateTime requestedAt;
        bool autoRenew = true;
        std::optional<QString> openSub;
        QList<Seat> members;
    };

    struct Member
    {
        QString id;
        QString phone;
        std::optional<QString> name;
        QString status;   // active, invited, declined
        bool isOwner = false;
        QStringList denied;
    };

    struct Chat
    {
        QString id;
        QString title;
        QDateTime at;
        QString memberId;
        QString accountId;
        QString path;
    };

    struct Org
    {
        QString name;
        QString status;
        std::optional<QString> reason;
        QDateTime appliedAt;
        QJsonObject form;
    };

    struct State
    {
        bool enabled = true;
        qint64 walletDelta = 0;
        std::optional<Org> org;
        QList<Account> accounts;
        QList<Member> members;
        QList<QJsonObject> invites;       // {id, orgName}
        QList<QJsonObject> memberships;   // as the view sends them
        QList<Chat> chats;                // newest first
    };

    void seed();
    // An account of a sample plan, with the plan's product, capacity and prices.
    Account planAccount(const char *planId, const QString &id, const QString &label, const QString &status);
    void seedOwner();
    void seedMember();
    void seedApplicants();
    void seedNegativeWallet();
    void seedSuspended();
    State &state(const QString &phone);
    qint64 wallet(const QString &phone);

    ScriptedAnswer getOrg(const RecordedRequest &request);
    ScriptedAnswer postOrg(const RecordedRequest &request);
    ScriptedAnswer history(const RecordedRequest &request);
    // nullopt: carried out; else the refusal to send.
    std::optional<ScriptedAnswer> apply(const QString &phone, const QJsonObject &body, QJsonObject &invite);

    QJsonObject accountJson(const State &s, const Account &account) const;
    Account *findAccount(State &s, const QString &id);
    std::pair<Account *, Seat *> findSeat(State &s, const QString &id);
    Member *findMember(State &s, const QString &id);
    QString memberName(const State &s, const QString &memberId) const;
    // Accounts of a suspended organisation pause their seats; requested
    // ones become active a while after the request.
    void settle(State &s);

    TestPanelServer &m_server;
    PhoneOf m_phoneOf;
    BalanceOf m_balanceOf;
    QDateTime m_startedAt = QDateTime::currentDateTimeUtc();
    QHash<QString, State> m_states;
    int m_nextId = 1000;
};

} // namespace testsupport
