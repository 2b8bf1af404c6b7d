/*
 * Builds the JSON body of one organisation action per function and sends nothing. Each body starts
 * from action(), which writes the "action" key, and the function then adds its own keys in a fixed
 * order. The functions keep no state, so the caller is free to build a body early and send it
 * after a confirmation.
 */
#include "org_actions.h"

namespace tarovel::orgaction {

namespace {

// The same key carries the id of a member, of an invitation in respond() and of a membership in
// leave().
const QString kMemberId = QStringLiteral("memberId");
const QString kAccountId = QStringLiteral("accountId");
const QString kSeatId = QStringLiteral("seatId");
const QString kPrice = QStringLiteral("price");

// The callers chain add() on the returned object, so "action" stays the first key. The name is
// read as Latin-1, which suits the plain ASCII names used here.
OrderedJsonObject action(const char *name)
{
    return OrderedJsonObject{{QStringLiteral("action"), QLatin1String(name)}};
}

} // namespace

// The fields are nested under "data": the pair city, X gives
// {"action":"apply","data":{"city":"X"}}.
OrderedJsonObject apply(const QList<std::pair<QString, QString>> &fields)
{
    OrderedJsonObject data;
    for (const auto &[key, value] : fields)
        data.add(key, value);
    return action("apply").add(QStringLiteral("data"), data);
}

OrderedJsonObject respond(const QString &inviteId, bool accept)
{
    return action("respond").add(kMemberId, inviteId).add(QStringLiteral("accept"), accept);
}

OrderedJsonObject leave(const QString &membershipId)
{
    return action("leave").add(kMemberId, membershipId);
}

// A person without a name sends an entry with "phone" alone, not an empty "name". Neither the
// phones nor the length of the list are checked here.
OrderedJsonObject invite(const QList<InvitePerson> &people)
{
    OrderedJsonArray list;
    for (const InvitePerson &person : people) {
        OrderedJsonObject entry{{QStringLiteral("phone"), person.phone}};
        if (!person.name.isEmpty())
            entry.add(QStringLiteral("name"), person.name);
        list.append(entry);
    }
    return action("invite").add(QStringLiteral("people"), list);
}

OrderedJsonObject removeMember(const QString &memberId)
{
    return action("removeMember").add(kMemberId, memberId);
}

OrderedJsonObject renameMember(const QString &memberId, const QString &name)
{
    return action("renameMember").add(kMemberId, memberId).add(QStringLiteral("name"), name);
}

// Sends the complete list of denied keys, not the difference to the previous one. With nothing
// denied the "denied" key is still there, holding an empty array.
OrderedJsonObject setFeatures(const QString &memberId, const QStringList &denied, bool all)
{
    OrderedJsonArray keys;
    for (const QString &key : denied)
        keys.append(key);
    return action("setFeatures").add(kMemberId, memberId).add(QStringLiteral("denied"), keys)
        .add(QStringLiteral("all"), all);
}

OrderedJsonObject requestAccount(const OrgPlan &plan, const QString &label)
{
    return action("requestAccount").add(QStringLiteral("planId"), plan.id).add(QStringLiteral("label"), label)
        .add(kPrice, plan.price);
}

// The price comes from the account as it was last received; an account without a renewal price
// sends 0.
OrderedJsonObject renewAccount(const OrgAccount &account)
{
    // An account without a paid-until date sends null, not an empty text.
    return action("renewAccount").add(kAccountId, account.id).add(QStringLiteral("paidUntil"), account.paidUntil)
        .add(kPrice, account.renewPrice.value_or(0));
}

OrderedJsonObject renameAccount(const QString &accountId, const QString &label)
{
    return action("renameAccount").add(kAccountId, accountId).add(QStringLiteral("label"), label);
}

// Sends the wanted state and not a request to flip: an account with autoRenew true sends "on":
// false, and building the body twice from the same account gives the same value.
OrderedJsonObject autoRenewAccount(const OrgAccount &account)
{
    return action("autoRenewAccount").add(kAccountId, account.id).add(QStringLiteral("on"), !account.autoRenew);
}

OrderedJsonObject cancelRequest(const QString &accountId)
{
    return action("cancelRequest").add(kAccountId, accountId);
}

OrderedJsonObject addSeat(const OrgAccount &account, const QString &memberId)
{
    return action("addSeat").add(kAccountId, account.id).add(kMemberId, memberId).add(kPrice, account.memberPrice);
}

// The price is the account's price per member, so the account must be the one the seat belongs to.
OrderedJsonObject extendSeat(const OrgSeat &seat, const OrgAccount &account)
{
    return action("extendSeat").add(kSeatId, seat.id).add(QStringLiteral("endAt"), seat.endAt)
        .add(kPrice, account.memberPrice);
}

// As with accounts, the opposite of the seat's current value goes out as the wanted state.
OrderedJsonObject autoRenewSeat(const OrgSeat &seat)
{
    return action("autoRenewSeat").add(kSeatId, seat.id).add(QStringLiteral("on"), !seat.autoRenew);
}

OrderedJsonObject revokeSeat(const QString &seatId)
{
    return action("revokeSeat").add(kSeatId, seatId);
}

OrderedJsonObject restoreSeat(const QString &seatId)
{
    return action("restoreSeat").add(kSeatId, seatId);
}

} // namespace tarovel::orgaction
