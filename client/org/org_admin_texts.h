#pragma once

#include "org_action_runner.h"
#include "org_view.h"

#include "client/ui/tone.h"

#include <QList>
#include <QString>

namespace tarovel {

// What the owner's section shows and asks, worked out from the view alone.
// Every text that carries a name or label of the panel's has it cut to a line.
namespace orgadmin {

struct BadgeLook
{
    QString label;
    Tone tone = Tone::neutral;

    bool operator==(const BadgeLook &) const = default;
};

QString displayName(const OrgMember &member);
// The seat's member name, or its phone when the panel sent no name.
QString seatName(const OrgSeat &seat);
// Active members other than the owner, in the view's order.
QList<OrgMember> eligibleMembers(const OrgView &view);
// The eligible members without a seat of any status on the account.
QList<OrgMember> candidatesFor(const OrgAccount &account, const QList<OrgMember> &eligible);

bool accountShowsSeats(const OrgAccount &account);
bool accountWarns(const OrgAccount &account);
bool accountFull(const OrgAccount &account);
bool lowBalance(const OrgView &view);

// The stat cards' figures.
qint64 activeAccountCount(const OrgView &view);
qint64 activeMemberCount(const OrgView &view);
// Empty without invitations waiting.
QString membersHint(const OrgView &view);
QString renewalsHint(const OrgView &view);

BadgeLook accountBadge(const OrgAccount &account);
// The line under the head; empty where the status has none but "rejected",
// whose line is kept even when blank.
QString accountStatusLine(const OrgAccount &account);
QString expiredNoticeText(const OrgAccount &account);
QString seatUsageText(const OrgAccount &account);
// used / seats in 0..1, and 0 for an account without capacity.
qreal seatUsageFraction(const OrgAccount &account);
BadgeLook seatBadge(const OrgSeat &seat);
bool seatHasOptions(const OrgSeat &seat, const OrgAccount &account);

QString memberTitle(const OrgMember &member);
QString memberSecondLine(const OrgMember &member);
BadgeLook memberBadge(const OrgMember &member);

QString addMemberTitle(const OrgAccount &account);
QString addMemberSubtitle(const OrgAccount &account);
QString candidateLine(const OrgMember &member);
QString accessTitle(const OrgMember &member);

OrgConfirmedAction renewConfirmation(const OrgAccount &account);
OrgConfirmedAction cancelRequestConfirmation(const OrgAccount &account);
OrgConfirmedAction removeMemberConfirmation(const OrgMember &member);
OrgConfirmedAction extendSeatConfirmation(const OrgSeat &seat, const OrgAccount &account);
OrgConfirmedAction revokeSeatConfirmation(const OrgSeat &seat);
OrgConfirmedAction addSeatConfirmation(const OrgAccount &account, const OrgMember &member);
OrgConfirmedAction requestAccountConfirmation(const OrgPlan &plan, const QString &label);

// The at-once actions' snack texts.
QString autoRenewSuccess(bool turningOn);
extern const QString kSavedText;
extern const QString kAccessSavedText;
extern const QString kRestoredText;

enum class OrgOption {
    memberAccess,
    memberRename,
    memberReinvite,
    memberRemove,
    accountRename,
    accountAutoRenew,
    accountCancel,
    seatExtend,
    seatAutoRenew,
    seatRevoke,
    seatRestore,
};

struct OrgOptionEntry
{
    OrgOption option;
    QString label;

    bool operator==(const OrgOptionEntry &) const = default;
};

QList<OrgOptionEntry> memberOptions(const OrgMember &member, bool hasFeatures);
QList<OrgOptionEntry> accountOptions(const OrgAccount &account);
QList<OrgOptionEntry> seatOptions(const OrgSeat &seat, const OrgAccount &account);

} // namespace orgadmin

} // namespace tarovel
