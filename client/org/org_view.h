#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarovel {

// The organisation view of the signed-in user, read leniently: a missing or
// null field gives its default, a list element that is not an object is
// skipped, and only a value of a kind the field cannot take throws
// FormatError. Amounts are whole toman; ids are sent back as received.

struct OrgInfo
{
    QString name;
    QString status;   // "pending", "approved", "rejected", "suspended", or as received
    std::optional<QString> reason;
    std::optional<QDateTime> appliedAt;   // local time
    QJsonObject form;   // the last request form, values as sent

    // The form's value under key as a field shows it: "" for none or null,
    // numbers by their digits, booleans as true or false.
    QString formText(const QString &key) const;

    bool operator==(const OrgInfo &) const = default;
};

struct OrgFeature
{
    QString key;
    QString label;
    QString hint;

    bool operator==(const OrgFeature &) const = default;
};

struct OrgPlan
{
    QString id;
    QString productName;
    QString type;
    std::optional<QString> icon;   // inline SVG
    qint64 price = 0;
    qint64 memberPrice = 0;
    qint64 seats = 0;

    bool operator==(const OrgPlan &) const = default;
};

struct OrgSeat
{
    QString id;
    QString memberId;
    QString memberName;
    QString phone;
    QString status;   // "active", "paused", "revoked", or as received
    QString endAt;    // as received, "" when absent
    qint64 daysLeft = 0;
    bool autoRenew = false;

    bool operator==(const OrgSeat &) const = default;
};

struct OrgAccount
{
    QString id;
    QString label;
    QString productName;
    QString type;
    std::optional<QString> icon;
    QString status;   // "requested", "active", "expired", "rejected", or as received
    std::optional<QString> reason;
    qint64 seats = 0;
    qint64 used = 0;
    std::optional<qint64> renewPrice;   // none: the account cannot be renewed
    qint64 memberPrice = 0;
    std::optional<QString> paidUntil;   // as received
    std::optional<qint64> daysLeft;
    bool autoRenew = false;
    std::optional<QString> openSub;   // the subscription it opens through
    QList<OrgSeat> members;

    bool operator==(const OrgAccount &) const = default;
};

struct OrgMember
{
    QString id;
    QString phone;
    std::optional<QString> name;
    QString status;   // "active", "invited", anything else declined
    bool isOwner = false;
    QStringList accounts;
    QStringList denied;   // feature keys switched off

    bool operator==(const OrgMember &) const = default;
};

struct OrgInvite
{
    QString id;
    QString orgName;

    bool operator==(const OrgInvite &) const = default;
};

struct MembershipSeat
{
    QString productName;
    QString status;
    std::optional<QDateTime> endAt;   // local time

    bool operator==(const MembershipSeat &) const = default;
};

struct OrgMembership
{
    QString id;
    QString orgName;
    bool isOwner = false;
    QStringList denied;
    QList<MembershipSeat> seats;

    bool operator==(const OrgMembership &) const = default;
};

struct OrgView
{
    bool enabled = false;
    qint64 minWallet = 0;
    qint64 panelFee = 0;
    qint64 wallet = 0;
    qint64 termDays = 0;
    std::optional<OrgInfo> org;
    QList<OrgFeature> features;
    QList<OrgPlan> plans;
    QList<OrgAccount> accounts;
    QList<OrgMember> members;
    qint64 nextBill = 0;
    QList<OrgInvite> invites;
    QList<OrgMembership> memberships;

    bool operator==(const OrgView &) const = default;
};

struct InviteResult
{
    qint64 invited = 0;
    qint64 already = 0;
    qint64 tooSoon = 0;
    qint64 bad = 0;   // how many numbers the server refused

    bool operator==(const InviteResult &) const = default;
};

struct OrgActionResult
{
    OrgView view;
    std::optional<InviteResult> invite;
};

// Each throws FormatError for a field of the wrong kind, or a number outside
// the 64-bit range.
OrgInfo readOrgInfo(const QJsonObject &obj);
OrgFeature readOrgFeature(const QJsonObject &obj);
OrgPlan readOrgPlan(const QJsonObject &obj);
OrgSeat readOrgSeat(const QJsonObject &obj);
OrgAccount readOrgAccount(const QJsonObject &obj);
OrgMember readOrgMember(const QJsonObject &obj);
OrgInvite readOrgInvite(const QJsonObject &obj);
MembershipSeat readMembershipSeat(const QJsonObject &obj);
OrgMembership readOrgMembership(const QJsonObject &obj);
OrgView readOrgView(const QJsonObject &obj);
InviteResult readInviteResult(const QJsonObject &obj);
// The answer must be an object whose "view" is an object.
OrgActionResult readOrgActionResult(const QJsonValue &answer);

} // namespace tarovel
