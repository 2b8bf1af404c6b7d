/*
 * Turns an organisation's accounts, seats and members into the Persian texts, badges, option lists
 * and confirmations that its owner sees. The functions read only their arguments and constant
 * strings, so they keep no state between calls and need no order. Status strings steer most
 * choices: the same value decides a badge, a status line and which options are offered. The
 * confirmation builders take a request body from orgaction and pack it with the title, message,
 * success text and, where it applies, the price or a danger mark. Names go through shownLine, and
 * through isolatedName where they stand inside a longer sentence or a list.
 */
#include "org_admin_texts.h"

#include "org_actions.h"

#include "client/core/persian_format.h"
#include "client/store/gift_product_row.h"
#include "client/ui/shown_text.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tarovel::orgadmin {

namespace {

// Status values, matched exactly and with case. kActive serves accounts, seats and members alike;
// kInvited is compared for members, kRequested, kExpired and kRejected for accounts, kPaused and
// kRevoked for seats.
const QString kActive = QStringLiteral("active");
const QString kInvited = QStringLiteral("invited");
const QString kRequested = QStringLiteral("requested");
const QString kExpired = QStringLiteral("expired");
const QString kRejected = QStringLiteral("rejected");
const QString kPaused = QStringLiteral("paused");
const QString kRevoked = QStringLiteral("revoked");

// An account without a days figure is far from its end.
constexpr qint64 kDaysLeftUnknown = 99;
// Shared by account and seat badges, and inclusive: 5 days left already warns, 6 does not. It must
// stay below kDaysLeftUnknown, or accounts without a figure would start to warn.
constexpr qint64 kWarnDays = 5;

// Many of the texts below are fragments joined by +, so their leading and trailing spaces are part
// of the sentence. kCloseQuote ends the quote that kAddMemberTitle, kRenewTitle and kAddInto leave
// open.
const QString kDot = QStringLiteral(" · ");
const QString kListComma = QStringLiteral("، ");
const QString kCloseQuote = QStringLiteral("»");

const QString kOwnerSuffix = QStringLiteral(" (مدیر)");
// A no-break space keeps the count on the line of its noun: at a line's end,
// after the separator dot, it would read as a number ending in zero.
const QString kDeniedSuffix = QStringLiteral("\u00a0بخش غیرفعال");
const QString kMemberActive = QStringLiteral("عضو");
const QString kMemberInvited = QStringLiteral("در انتظار پاسخ");
const QString kMemberDeclined = QStringLiteral("ردشده");

const QString kAccountActive = QStringLiteral("فعال");
const QString kAccountRequested = QStringLiteral("در حال آماده\u200cسازی");
const QString kAccountExpired = QStringLiteral("پایان\u200cیافته");
const QString kAccountRejected = QStringLiteral("رد شد؛ مبلغ برگشت");
const QString kDaysLeftSuffix = QStringLiteral(" مانده");

const QString kRequestedLine = QStringLiteral(
    "پرداخت انجام شد. اکانت در حال آماده\u200cسازی است و دورهٔ ۳۰ روزه از زمان آماده\u200cشدن آن آغاز می\u200cشود.");
const QString kExpiredText = QStringLiteral(
    "دسترسی اعضا متوقف شده و روزهای باقی\u200cماندهٔ آنان محفوظ است؛ با تمدید، دسترسی دوباره برقرار می\u200cشود.");
const QString kUntil = QStringLiteral("تا ");
const QString kAutoRenew = QStringLiteral("تمدید خودکار: ");
const QString kOn = QStringLiteral("روشن");
const QString kOff = QStringLiteral("خاموش");
const QString kOf = QStringLiteral(" از ");

// Placed around the formatted days: an active seat with automatic renewal gets kSeatAuto after
// them, a paused one gets kSeatPaused before and kSeatKept after.
const QString kSeatAuto = QStringLiteral(" · خودکار");
const QString kSeatPaused = QStringLiteral("متوقف · ");
const QString kSeatKept = QStringLiteral(" محفوظ");
const QString kSeatCutUntil = QStringLiteral("قطع تا ");
const QString kSeatCut = QStringLiteral("قطع");

const QString kStatsInvited = QStringLiteral(" دعوت در انتظار");
const QString kLowBalanceHint = QStringLiteral("موجودی کافی نیست");
const QString kAutoDebitHint = QStringLiteral("کسر خودکار از کیف پول");

const QString kAddMemberTitle = QStringLiteral("افزودن عضو به «");
const QString kPerUser = QStringLiteral("هزینهٔ هر کاربر ");
const QString kIs = QStringLiteral(" است. ");
const QString kAddMemberNote =
    QStringLiteral("دسترسی هر عضو ۳۰ روز است و ظرفیت او تا پایان این دوره قابل جابه\u200cجایی نیست.");
const QString kAccessPrefix = QStringLiteral("دسترسی: ");
const QString kNoAccess = QStringLiteral("بدون دسترسی");
const QString kAccessTitle = QStringLiteral("دسترسی\u200cهای ");

// Ends in "and", so another clause must follow it; priceLead puts it in front of the extend and
// add messages. The renew texts further down are complete endings and need only the amount before
// them.
const QString kDeducted = QStringLiteral(" از کیف پول کسر و ");
const QString kRenewTitle = QStringLiteral("تمدید «");
const QString kRenewExpired =
    QStringLiteral(" از کیف پول کسر می\u200cشود و دورهٔ ۳۰ روزه از زمان آماده\u200cشدن اکانت آغاز می\u200cشود.");
const QString kRenewActive = QStringLiteral(" از کیف پول کسر و ۳۰ روز به مدت اکانت افزوده می\u200cشود.");
const QString kRenewLabel = QStringLiteral("تمدید");
const QString kRenewed = QStringLiteral("اکانت تمدید شد.");

const QString kCancelRequest = QStringLiteral("لغو درخواست");
const QString kCancelMessage = QStringLiteral("درخواست لغو و کل مبلغ به کیف پول شما بازگردانده می\u200cشود.");
const QString kCancelled = QStringLiteral("درخواست لغو و مبلغ بازگردانده شد.");

const QString kRemoveTitle = QStringLiteral("حذف ");
const QString kRemoveActive = QStringLiteral(
    "دسترسی این عضو به همهٔ اکانت\u200cهای سازمان بلافاصله قطع می\u200cشود. ظرفیت او تا پایان دورهٔ ۳۰ روزه آزاد نمی\u200cشود.");
const QString kRemoveInvite = QStringLiteral("دعوت پاک می\u200cشود.");
const QString kRemoveLabel = QStringLiteral("حذف");
const QString kRemoved = QStringLiteral("حذف شد.");

const QString kExtendTitle = QStringLiteral("تمدید ");
const QString kExtendMessage = QStringLiteral("۳۰ روز به مدت اشتراک این عضو افزوده می\u200cشود.");
const QString kExtended = QStringLiteral("تمدید شد.");

const QString kRevoke = QStringLiteral("قطع دسترسی");
const QString kRevokeTitle = QStringLiteral("قطع دسترسی ");
// The head and kRevokeTail enclose either a date or kRevokeNoDate, so all three must keep fitting
// together as one sentence.
const QString kRevokeHead = QStringLiteral("دسترسی این عضو بلافاصله قطع می\u200cشود. ظرفیت او تا ");
const QString kRevokeNoDate = QStringLiteral("پایان دورهٔ او");
const QString kRevokeTail = QStringLiteral(" آزاد نمی\u200cشود و تا آن تاریخ می\u200cتوانید دسترسی را دوباره برقرار کنید.");
const QString kRevokedDone = QStringLiteral("دسترسی قطع شد.");

const QString kAddTitle = QStringLiteral("افزودن ");
const QString kAddInto = QStringLiteral(" به «");
const QString kAddMessage = QStringLiteral("دسترسی ۳۰ روزهٔ این عضو از همین لحظه آغاز می\u200cشود.");
const QString kAddLabel = QStringLiteral("تأیید");
const QString kAdded = QStringLiteral("دسترسی عضو فعال شد.");

const QString kRequestTitle = QStringLiteral("اکانت ");
const QString kRequestMessage = QStringLiteral(
    " از کیف پول کسر می\u200cشود. دورهٔ ۳۰ روزه از زمان آماده\u200cشدن اکانت آغاز می\u200cشود و تمدید خودکار فعال است. اطلاعات ورود اکانت تحویل داده نمی\u200cشود.");
const QString kRequestLabel = QStringLiteral("پرداخت و ثبت");
// The underscore sets this success text apart from the status value kRequested above.
const QString kRequested_ = QStringLiteral("درخواست ثبت شد و اکانت در حال آماده\u200cسازی است.");

const QString kAutoOn = QStringLiteral("تمدید خودکار روشن شد.");
const QString kAutoOff = QStringLiteral("تمدید خودکار خاموش شد.");

const QString kOptionAccess = QStringLiteral("دسترسی\u200cها");
const QString kOptionRename = QStringLiteral("تغییر نام");
const QString kOptionReinvite = QStringLiteral("دعوت دوباره");
const QString kOptionRemoveActive = QStringLiteral("حذف از سازمان");
const QString kOptionRemoveInvite = QStringLiteral("پاک کردن دعوت");
const QString kOptionAutoOff = QStringLiteral("خاموش کردن تمدید خودکار");
const QString kOptionAutoOn = QStringLiteral("روشن کردن تمدید خودکار");
const QString kOptionExtend = QStringLiteral("تمدید ۳۰ روز");
const QString kOptionRestore = QStringLiteral("برقراری دوبارهٔ دسترسی");

// The Jalali day of a date kept as the panel sent it; empty when it holds none.
QString shownDate(const QString &text)
{
    // Text that does not parse gives an empty result, which the callers test in order to leave out
    // the date or put other words in its place.
    const std::optional<QDateTime> date = parseLocalDateTime(text);
    return date ? formatJalaliDate(*date) : QString();
}

// "N از کیف پول کسر و " for a priced action, nothing for a free one.
QString priceLead(qint64 price)
{
    // A price of zero or less yields no lead, so the message starts directly with its main clause.
    return price >= 1 ? formatToman(price) + kDeducted : QString();
}

// Takes the current state and returns the label of the change: with renewal on, the option reads
// "turn off".
QString autoRenewOption(bool on)
{
    return on ? kOptionAutoOff : kOptionAutoOn;
}

} // namespace

// These three stand outside the unnamed namespace because no function here reads them. Being
// const, they have external linkage only if an extern declaration comes first.
const QString kSavedText = QStringLiteral("ذخیره شد.");
const QString kAccessSavedText = QStringLiteral("دسترسی\u200cها ذخیره شد.");
const QString kRestoredText = QStringLiteral("دسترسی برقرار شد.");

// A missing name and an empty one are treated alike: both fall back to the phone number.
QString displayName(const OrgMember &member)
{
    return shownLine(member.name && !member.name->isEmpty() ? *member.name : member.phone);
}

QString seatName(const OrgSeat &seat)
{
    return shownLine(seat.memberName.isEmpty() ? seat.phone : seat.memberName);
}

// Active members other than the owner, in the order of the view. Invited members are left out
// until their status becomes active.
QList<OrgMember> eligibleMembers(const OrgView &view)
{
    QList<OrgMember> eligible;
    for (const OrgMember &member : view.members) {
        if (member.status == kActive && !member.isOwner)
            eligible << member;
    }
    return eligible;
}

// Drops members who already hold a seat on this account, whatever that seat's status. With
// eligible ids 1, 2, 3 and a revoked seat for 2, the result is 1 and 3; member 2 comes back
// through the restore option of seatOptions instead.
QList<OrgMember> candidatesFor(const OrgAccount &account, const QList<OrgMember> &eligible)
{
    // Collected once up front, so each eligible member costs one hash lookup rather than a walk
    // over the seats.
    QSet<QString> taken;
    for (const OrgSeat &seat : account.members)
        taken.insert(seat.memberId);
    QList<OrgMember> candidates;
    for (const OrgMember &member : eligible) {
        if (!taken.contains(member.id))
            candidates << member;
    }
    return candidates;
}

// Expired accounts keep showing their seats; requested and rejected ones do not.
bool accountShowsSeats(const OrgAccount &account)
{
    return account.status == kActive || account.status == kExpired;
}

// A true result guarantees that daysLeft holds a value, because a missing one counts as 99 and
// fails the test. accountBadge relies on this when it dereferences the field.
bool accountWarns(const OrgAccount &account)
{
    return account.status == kActive && account.daysLeft.value_or(kDaysLeftUnknown) <= kWarnDays;
}

// Uses >= so that an account over its limit counts as full too, as does one with no seats at all.
bool accountFull(const OrgAccount &account)
{
    return account.used >= account.seats;
}

// A wallet that exactly equals the next bill is enough: 100 against 100 is not low, 99 is.
bool lowBalance(const OrgView &view)
{
    return view.wallet < view.nextBill;
}

qint64 activeAccountCount(const OrgView &view)
{
    return std::count_if(view.accounts.cbegin(), view.accounts.cend(),
                         [](const OrgAccount &a) { return a.status == kActive; });
}

// Counts the owner too when the owner's status is active, so the figure can exceed the size of
// eligibleMembers.
qint64 activeMemberCount(const OrgView &view)
{
    return std::count_if(view.members.cbegin(), view.members.cend(),
                         [](const OrgMember &m) { return m.status == kActive; });
}

// Empty when no invitation is waiting, so that no zero count is shown.
QString membersHint(const OrgView &view)
{
    const qint64 invited = std::count_if(view.members.cbegin(), view.members.cend(),
                                         [](const OrgMember &m) { return m.status == kInvited; });
    return invited >= 1 ? formatPersianNumber(invited) + kStatsInvited : QString();
}

QString renewalsHint(const OrgView &view)
{
    return lowBalance(view) ? kLowBalanceHint : kAutoDebitHint;
}

BadgeLook accountBadge(const OrgAccount &account)
{
    // Must come before the plain active test: an account that warns is also active and would
    // otherwise get the success badge.
    if (accountWarns(account))
        return {formatDays(*account.daysLeft) + kDaysLeftSuffix, Tone::warning};
    if (account.status == kActive)
        return {kAccountActive, Tone::success};
    if (account.status == kRequested)
        return {kAccountRequested, Tone::info};
    if (account.status == kExpired)
        return {kAccountExpired, Tone::danger};
    if (account.status == kRejected)
        return {kAccountRejected, Tone::danger};
    // A status not known here is shown as it came, in a neutral tone, rather than hidden.
    return {shownLine(account.status), Tone::neutral};
}

// The second line of text for requested, rejected and active accounts. Other statuses get an empty
// string; the wording for an expired account comes from expiredNoticeText.
QString accountStatusLine(const OrgAccount &account)
{
    if (account.status == kRequested)
        return kRequestedLine;
    if (account.status == kRejected)
        return shownBody(account.reason.value_or(QString()));
    if (account.status == kActive) {
        const QString until = shownDate(account.paidUntil.value_or(QString()));
        // The separator belongs to the date part, so a line without a date does not begin with a
        // dot.
        const QString lead = until.isEmpty() ? QString() : kUntil + until + kDot;
        return lead + kAutoRenew + (account.autoRenew ? kOn : kOff);
    }
    return {};
}

// The account's own reason, when there is one, goes before the fixed text with a single space
// between them.
QString expiredNoticeText(const OrgAccount &account)
{
    const QString reason = account.reason.value_or(QString());
    return (reason.isEmpty() ? QString() : shownBody(reason) + QLatin1Char(' ')) + kExpiredText;
}

QString seatUsageText(const OrgAccount &account)
{
    return formatPersianNumber(account.used) + kOf + formatPersianNumber(account.seats);
}

qreal seatUsageFraction(const OrgAccount &account)
{
    // Guards the division against zero seats. Past this point 3 used of 4 gives 0.75, and 5 of 4
    // is clamped to 1.
    if (account.seats <= 0)
        return 0;
    return std::clamp(qreal(account.used) / qreal(account.seats), qreal(0), qreal(1));
}

// Active seats are coloured by days left: 6 is success, 5 is warning. Paused seats always warn and
// show the days that are kept. Any other status, revoked included, reads as cut off, with the end
// date if it parses.
BadgeLook seatBadge(const OrgSeat &seat)
{
    if (seat.status == kActive)
        return {formatDays(seat.daysLeft) + (seat.autoRenew ? kSeatAuto : QString()),
                seat.daysLeft > kWarnDays ? Tone::success : Tone::warning};
    if (seat.status == kPaused)
        return {kSeatPaused + formatDays(seat.daysLeft) + kSeatKept, Tone::warning};
    const QString until = shownDate(seat.endAt);
    return {until.isEmpty() ? kSeatCut : kSeatCutUntil + until, Tone::danger};
}

// True exactly when seatOptions returns a non-empty list for the same arguments; change the two
// together, or a seat could offer an empty sheet or hide a usable one.
bool seatHasOptions(const OrgSeat &seat, const OrgAccount &account)
{
    return seat.status == kActive || (seat.status == kRevoked && account.status == kActive);
}

QString memberTitle(const OrgMember &member)
{
    return displayName(member) + (member.isOwner ? kOwnerSuffix : QString());
}

namespace {

// Each name keeps its own direction, so a Latin name at the end of the list
// does not pull the separator and the digits after it into its run.
QString isolatedList(const QStringList &names)
{
    QStringList shown;
    // Isolation is applied last, around the shown form of the name, so the comma added by join
    // stays outside each isolated run.
    for (const QString &name : names)
        shown << isolatedName(shownLine(name));
    return shown.join(kListComma);
}

} // namespace

// The phone always comes first; accounts and the denied count are added only when present. Two
// accounts and three denied sections give three parts with a dot between them, while a member with
// neither shows the phone alone.
QString memberSecondLine(const OrgMember &member)
{
    QStringList parts{isolateLeftToRight(shownLine(member.phone))};
    if (!member.accounts.isEmpty())
        parts << isolatedList(member.accounts);
    if (!member.denied.isEmpty())
        parts << formatPersianNumber(member.denied.size()) + kDeniedSuffix;
    return parts.join(kDot);
}

BadgeLook memberBadge(const OrgMember &member)
{
    if (member.status == kActive)
        return {kMemberActive, Tone::success};
    if (member.status == kInvited)
        return {kMemberInvited, Tone::warning};
    // Any status other than active or invited ends up here and reads as declined.
    return {kMemberDeclined, Tone::danger};
}

QString addMemberTitle(const OrgAccount &account)
{
    return kAddMemberTitle + isolatedName(shownLine(account.label)) + kCloseQuote;
}

// The price sentence is left out for a price below 1, and the note on the 30-day term then stands
// alone.
QString addMemberSubtitle(const OrgAccount &account)
{
    const QString price = account.memberPrice >= 1 ? kPerUser + formatToman(account.memberPrice) + kIs : QString();
    return price + kAddMemberNote;
}

QString candidateLine(const OrgMember &member)
{
    return kAccessPrefix + (member.accounts.isEmpty() ? kNoAccess : isolatedList(member.accounts));
}

QString accessTitle(const OrgMember &member)
{
    return kAccessTitle + displayName(member);
}

// The message always opens with the amount, since both endings continue a sentence begun by it. An
// expired account is told that its 30 days start once it is ready, any other that 30 days are
// added.
OrgConfirmedAction renewConfirmation(const OrgAccount &account)
{
    const qint64 price = account.renewPrice.value_or(0);
    OrgConfirmedAction action;
    action.body = orgaction::renewAccount(account);
    action.title = kRenewTitle + isolatedName(shownLine(account.label)) + kCloseQuote;
    action.message = formatToman(price) + (account.status == kExpired ? kRenewExpired : kRenewActive);
    action.confirmLabel = kRenewLabel;
    action.successText = kRenewed;
    action.price = price;
    return action;
}

// Title and button share one text, the same one accountOptions uses for this entry. No price is
// set here, because the action returns money instead of taking it.
OrgConfirmedAction cancelRequestConfirmation(const OrgAccount &account)
{
    OrgConfirmedAction action;
    action.body = orgaction::cancelRequest(account.id);
    action.title = kCancelRequest;
    action.message = kCancelMessage;
    action.confirmLabel = kCancelRequest;
    action.successText = kCancelled;
    action.danger = true;
    return action;
}

// Any member who is not active is treated as an invitation to delete, the same split that
// memberOptions makes for its label.
OrgConfirmedAction removeMemberConfirmation(const OrgMember &member)
{
    OrgConfirmedAction action;
    action.body = orgaction::removeMember(member.id);
    action.title = kRemoveTitle + displayName(member);
    action.message = member.status == kActive ? kRemoveActive : kRemoveInvite;
    action.confirmLabel = kRemoveLabel;
    action.successText = kRemoved;
    action.danger = true;
    return action;
}

// Priced at the account's memberPrice, as a new seat is. The message leaves out a price below 1,
// but the price field takes the value unchanged.
OrgConfirmedAction extendSeatConfirmation(const OrgSeat &seat, const OrgAccount &account)
{
    OrgConfirmedAction action;
    action.body = orgaction::extendSeat(seat, account);
    action.title = kExtendTitle + seatName(seat);
    action.message = priceLead(account.memberPrice) + kExtendMessage;
    action.confirmLabel = kRenewLabel;
    action.successText = kExtended;
    action.price = account.memberPrice;
    return action;
}

// With an unreadable end date the message says "the end of their period" in its place, so the
// sentence stays whole.
OrgConfirmedAction revokeSeatConfirmation(const OrgSeat &seat)
{
    const QString until = shownDate(seat.endAt);
    OrgConfirmedAction action;
    action.body = orgaction::revokeSeat(seat.id);
    action.title = kRevokeTitle + seatName(seat);
    action.message = kRevokeHead + (until.isEmpty() ? kRevokeNoDate : until) + kRevokeTail;
    action.confirmLabel = kRevoke;
    action.successText = kRevokedDone;
    action.danger = true;
    return action;
}

OrgConfirmedAction addSeatConfirmation(const OrgAccount &account, const OrgMember &member)
{
    OrgConfirmedAction action;
    action.body = orgaction::addSeat(account, member.id);
    // Both names are isolated because they share one title, where a Latin name could otherwise
    // reorder the words and quotes around it.
    action.title = kAddTitle + isolatedName(displayName(member)) + kAddInto + isolatedName(shownLine(account.label)) + kCloseQuote;
    action.message = priceLead(account.memberPrice) + kAddMessage;
    action.confirmLabel = kAddLabel;
    action.successText = kAdded;
    action.price = account.memberPrice;
    return action;
}

// The amount is written without priceLead, as kRequestMessage is only the rest of a sentence that
// starts with it.
OrgConfirmedAction requestAccountConfirmation(const OrgPlan &plan, const QString &label)
{
    OrgConfirmedAction action;
    action.body = orgaction::requestAccount(plan, label);
    action.title = kRequestTitle + shownLine(plan.productName);
    action.message = formatToman(plan.price) + kRequestMessage;
    action.confirmLabel = kRequestLabel;
    action.successText = kRequested_;
    action.price = plan.price;
    return action;
}

// Takes the state being switched to, the opposite of autoRenewOption: for an account with renewal
// on, the label comes from true and the success text from false.
QString autoRenewSuccess(bool turningOn)
{
    return turningOn ? kAutoOn : kAutoOff;
}

// Renaming is always offered, so the list is never empty. An active owner gets only that; an
// invited member, where features exist, gets access, rename, reinvite and remove, in that order.
QList<OrgOptionEntry> memberOptions(const OrgMember &member, bool hasFeatures)
{
    QList<OrgOptionEntry> options;
    if (!member.isOwner && hasFeatures)
        options << OrgOptionEntry{OrgOption::memberAccess, kOptionAccess};
    options << OrgOptionEntry{OrgOption::memberRename, kOptionRename};
    if (member.status != kActive)
        options << OrgOptionEntry{OrgOption::memberReinvite, kOptionReinvite};
    if (!member.isOwner)
        options << OrgOptionEntry{OrgOption::memberRemove,
                                  member.status == kActive ? kOptionRemoveActive : kOptionRemoveInvite};
    return options;
}

// Renaming is open in any status. Automatic renewal needs an active account and cancelling a
// requested one, so at most two entries result.
QList<OrgOptionEntry> accountOptions(const OrgAccount &account)
{
    QList<OrgOptionEntry> options{{OrgOption::accountRename, kOptionRename}};
    if (account.status == kActive)
        options << OrgOptionEntry{OrgOption::accountAutoRenew, autoRenewOption(account.autoRenew)};
    if (account.status == kRequested)
        options << OrgOptionEntry{OrgOption::accountCancel, kCancelRequest};
    return options;
}

QList<OrgOptionEntry> seatOptions(const OrgSeat &seat, const OrgAccount &account)
{
    if (seat.status == kActive)
        return {{OrgOption::seatExtend, kOptionExtend},
                {OrgOption::seatAutoRenew, autoRenewOption(seat.autoRenew)},
                {OrgOption::seatRevoke, kRevoke}};
    // Restoring needs the account itself to be active; a revoked seat on an expired account gets
    // no options.
    if (seat.status == kRevoked && account.status == kActive)
        return {{OrgOption::seatRestore, kOptionRestore}};
    return {};
}

} // namespace tarovel::orgadmin
