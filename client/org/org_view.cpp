/*
 * Builds the organisation structs from JSON, one reader per struct. readOrgActionResult unwraps an
 * action's answer and passes its view to readOrgView, which fills the top-level figures and runs
 * the smaller readers over its lists; accounts and memberships read their own seats in turn. The
 * short helpers at the top bind a key to the matching lenient reader, so the choice of helper
 * decides what a missing field becomes. No reader keeps state or catches anything, so a
 * FormatError leaves the caller without a half-filled view.
 */
#include "org_view.h"

#include "org_reading.h"

#include "client/core/api_error.h"
#include "client/core/json_reader.h"

namespace tarovel {

namespace {

// The helpers take keys as C strings and wrap them as Latin-1, so a key must be plain Latin-1
// text.
QString text(const QJsonObject &obj, const char *key)
{
    return readTextForm(obj, QLatin1String(key));
}

std::optional<QString> optionalText(const QJsonObject &obj, const char *key)
{
    return readOptionalText(obj, QLatin1String(key));
}

qint64 number(const QJsonObject &obj, const char *key)
{
    return readOrgInt(obj, QLatin1String(key));
}

std::optional<qint64> optionalNumber(const QJsonObject &obj, const char *key)
{
    return readOrgOptionalInt(obj, QLatin1String(key));
}

bool flag(const QJsonObject &obj, const char *key)
{
    return readOrgBool(obj, QLatin1String(key));
}

QStringList texts(const QJsonObject &obj, const char *key)
{
    return readOrgTextList(obj, QLatin1String(key));
}

// Read is one of the record readers below, and the return type follows from it, so one helper
// serves every list of structs.
template <typename Read>
auto records(const QJsonObject &obj, const char *key, Read read)
{
    return readOrgObjectList(obj, QLatin1String(key), read);
}

} // namespace

// A missing key comes out of QJsonObject::value as an undefined value, not as an error, so fields
// can be asked for before any form was submitted.
QString OrgInfo::formText(const QString &key) const
{
    return jsonTextForm(form.value(key));
}

OrgInfo readOrgInfo(const QJsonObject &obj)
{
    OrgInfo info;
    info.name = text(obj, "name");
    info.status = text(obj, "status");
    info.reason = optionalText(obj, "reason");
    info.appliedAt = readOrgDate(obj, QStringLiteral("appliedAt"));
    // Without a form object the member keeps its empty QJsonObject, and formText then gives an
    // empty text for every key.
    if (const std::optional<QJsonObject> form = readOptionalObject(obj, QStringLiteral("form")))
        info.form = *form;
    return info;
}

// Filled by position: the calls must follow the order of the struct's members. All three are
// QString, so a swapped pair would still compile.
OrgFeature readOrgFeature(const QJsonObject &obj)
{
    return OrgFeature{text(obj, "key"), text(obj, "label"), text(obj, "hint")};
}

OrgPlan readOrgPlan(const QJsonObject &obj)
{
    OrgPlan plan;
    plan.id = text(obj, "id");
    plan.productName = text(obj, "productName");
    plan.type = text(obj, "type");
    plan.icon = optionalText(obj, "icon");
    plan.price = number(obj, "price");
    plan.memberPrice = number(obj, "memberPrice");
    plan.seats = number(obj, "seats");
    return plan;
}

OrgSeat readOrgSeat(const QJsonObject &obj)
{
    OrgSeat seat;
    seat.id = text(obj, "id");
    seat.memberId = text(obj, "memberId");
    seat.memberName = text(obj, "memberName");
    seat.phone = text(obj, "phone");
    seat.status = text(obj, "status");
    // Kept as received text, unlike the endAt of a MembershipSeat, which is parsed into a date.
    seat.endAt = text(obj, "endAt");
    seat.daysLeft = number(obj, "daysLeft");
    seat.autoRenew = flag(obj, "autoRenew");
    return seat;
}

OrgAccount readOrgAccount(const QJsonObject &obj)
{
    OrgAccount account;
    account.id = text(obj, "id");
    account.label = text(obj, "label");
    account.productName = text(obj, "productName");
    account.type = text(obj, "type");
    account.icon = optionalText(obj, "icon");
    account.status = text(obj, "status");
    account.reason = optionalText(obj, "reason");
    account.seats = number(obj, "seats");
    account.used = number(obj, "used");
    // Empty and 0 mean different things here: no price says the account cannot be renewed, so this
    // must not become a plain number.
    account.renewPrice = optionalNumber(obj, "renewPrice");
    account.memberPrice = number(obj, "memberPrice");
    account.paidUntil = optionalText(obj, "paidUntil");
    // Optional where the seat's daysLeft is not: an account without the figure stays empty, while
    // a seat without it reads as 0.
    account.daysLeft = optionalNumber(obj, "daysLeft");
    account.autoRenew = flag(obj, "autoRenew");
    account.openSub = optionalText(obj, "openSub");
    account.members = records(obj, "members", readOrgSeat);
    return account;
}

OrgMember readOrgMember(const QJsonObject &obj)
{
    OrgMember member;
    member.id = text(obj, "id");
    member.phone = text(obj, "phone");
    member.name = optionalText(obj, "name");
    member.status = text(obj, "status");
    member.isOwner = flag(obj, "isOwner");
    member.accounts = texts(obj, "accounts");
    member.denied = texts(obj, "denied");
    return member;
}

OrgInvite readOrgInvite(const QJsonObject &obj)
{
    return OrgInvite{text(obj, "id"), text(obj, "orgName")};
}

MembershipSeat readMembershipSeat(const QJsonObject &obj)
{
    // The braces follow the member order productName, status, endAt, so a new member in the struct
    // has to be matched here.
    return MembershipSeat{text(obj, "productName"), text(obj, "status"),
                          readOrgDate(obj, QStringLiteral("endAt"))};
}

OrgMembership readOrgMembership(const QJsonObject &obj)
{
    OrgMembership membership;
    membership.id = text(obj, "id");
    membership.orgName = text(obj, "orgName");
    membership.isOwner = flag(obj, "isOwner");
    membership.denied = texts(obj, "denied");
    membership.seats = records(obj, "seats", readMembershipSeat);
    return membership;
}

OrgView readOrgView(const QJsonObject &obj)
{
    OrgView view;
    view.enabled = flag(obj, "enabled");
    view.minWallet = number(obj, "minWallet");
    view.panelFee = number(obj, "panelFee");
    view.wallet = number(obj, "wallet");
    view.termDays = number(obj, "termDays");
    // Anything but an object means the user has no organisation.
    if (const QJsonValue org = obj.value(QStringLiteral("org")); org.isObject())
        view.org = readOrgInfo(org.toObject());
    view.features = records(obj, "features", readOrgFeature);
    view.plans = records(obj, "plans", readOrgPlan);
    view.accounts = records(obj, "accounts", readOrgAccount);
    view.members = records(obj, "members", readOrgMember);
    view.nextBill = number(obj, "nextBill");
    view.invites = records(obj, "invites", readOrgInvite);
    view.memberships = records(obj, "memberships", readOrgMembership);
    return view;
}

InviteResult readInviteResult(const QJsonObject &obj)
{
    InviteResult result;
    result.invited = number(obj, "invited");
    result.already = number(obj, "already");
    result.tooSoon = number(obj, "tooSoon");
    // Only the count of the refused entries is kept, not the entries themselves: a list of two
    // gives 2.
    result.bad = readOrgList(obj, QStringLiteral("bad")).size();
    return result;
}

// The view is required, because it replaces what the caller shows after an action, while the
// invite is optional: anything but an object there leaves it empty.
OrgActionResult readOrgActionResult(const QJsonValue &answer)
{
    const QJsonObject obj = requireObject(answer, QStringLiteral("org action"));
    OrgActionResult result;
    result.view = readOrgView(requireObject(obj.value(QStringLiteral("view")), QStringLiteral("view")));
    if (const QJsonValue invite = obj.value(QStringLiteral("invite")); invite.isObject())
        result.invite = readInviteResult(invite.toObject());
    return result;
}

} // namespace tarovel
