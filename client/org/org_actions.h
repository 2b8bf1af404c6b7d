#pragma once

#include "invite_text.h"
#include "org_view.h"

#include "client/core/ordered_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tarovel {

// The bodies of the POST "/org" actions: "action" first, then the action's
// keys in the order the panel documents. Ids and dates go back as received.
namespace orgaction {

// fields: the request form's keys and trimmed texts, in form order.
OrderedJsonObject apply(const QList<std::pair<QString, QString>> &fields);
OrderedJsonObject respond(const QString &inviteId, bool accept);
OrderedJsonObject leave(const QString &membershipId);
OrderedJsonObject invite(const QList<InvitePerson> &people);
OrderedJsonObject removeMember(const QString &memberId);
OrderedJsonObject renameMember(const QString &memberId, const QString &name);
OrderedJsonObject setFeatures(const QString &memberId, const QStringList &denied, bool all);
OrderedJsonObject requestAccount(const OrgPlan &plan, const QString &label);
OrderedJsonObject renewAccount(const OrgAccount &account);
OrderedJsonObject renameAccount(const QString &accountId, const QString &label);
// Turns the account's automatic renewal the other way.
OrderedJsonObject autoRenewAccount(const OrgAccount &account);
OrderedJsonObject cancelRequest(const QString &accountId);
OrderedJsonObject addSeat(const OrgAccount &account, const QString &memberId);
OrderedJsonObject extendSeat(const OrgSeat &seat, const OrgAccount &account);
OrderedJsonObject autoRenewSeat(const OrgSeat &seat);
OrderedJsonObject revokeSeat(const QString &seatId);
OrderedJsonObject restoreSeat(const QString &seatId);

} // namespace orgaction

} // namespace tarovel
