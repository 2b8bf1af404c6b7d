// The organisation view, a POST answer and a page of the conversation
// history, with the figures and dates their pages show. The first byte picks
// the reader, so one corpus reaches all three.

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/core/persian_format.h"
#include "client/org/org_actions.h"
#include "client/org/org_history.h"
#include "client/org/org_view.h"

namespace {

using namespace tarovel;

// Feeds the JSON after the first byte to one of three organisation readers, then passes the result
// to formatters and request builders whose output is dropped. The view and the action result both
// end in showView, since an action result carries a whole view. Values read from the answer also
// travel on into the request bodies built from plans, accounts and seats.
void showView(const OrgView &view)
{
    formatToman(view.minWallet);
    formatToman(view.panelFee);
    formatToman(view.wallet);
    formatToman(view.nextBill);
    formatPersianNumber(view.termDays);
    if (view.org) {
        for (const QString &key : view.org->form.keys())
            view.org->formText(key);
        if (view.org->appliedAt)
            formatJalaliDate(*view.org->appliedAt);
    }
    for (const OrgPlan &plan : view.plans) {
        formatToman(plan.price);
        formatToman(plan.memberPrice);
        orgaction::requestAccount(plan, plan.productName).toJson();
    }
    for (const OrgAccount &account : view.accounts) {
        // An account without a renewal price is formatted as 0, so this call runs for every
        // account.
        formatToman(account.renewPrice.value_or(0));
        formatPersianNumber(account.used);
        formatPersianNumber(account.seats);
        // The value can be missing, and a value that is there can still fail to parse as a date;
        // only one that passes both tests is formatted.
        if (account.paidUntil)
            if (const auto until = parseLocalDateTime(*account.paidUntil))
                formatJalaliDate(*until);
        orgaction::renewAccount(account).toJson();
        for (const OrgSeat &seat : account.members) {
            formatDaysLeft(seat.daysLeft);
            orgaction::extendSeat(seat, account).toJson();
        }
    }
    for (const OrgMembership &membership : view.memberships)
        for (const MembershipSeat &seat : membership.seats)
            if (seat.endAt)
                formatJalaliDate(*seat.endAt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // On empty input data[0] would read out of bounds and size - 1 would wrap round to a huge
    // length.
    if (size == 0)
        return 0;
    // Every byte is a valid pick: 0 and 3 give the view, 1 and 4 an action result, 2 and 5 the
    // history.
    const uint8_t pick = data[0] % 3;
    return fuzzing::readJsonAnswer(data + 1, size - 1, [pick](const QJsonValue &answer) {
        if (pick == 0) {
            showView(readOrgView(requireObject(answer, QStringLiteral("org"))));
        } else if (pick == 1) {
            const OrgActionResult result = readOrgActionResult(answer);
            showView(result.view);
            if (result.invite)
                formatPersianNumber(result.invite->bad);
        } else {
            const OrgHistoryResult history = readOrgHistoryResult(answer);
            for (const OrgChat &chat : history.chats)
                if (chat.at)
                    formatJalaliDate(*chat.at);
            for (const HistoryMember &member : history.members)
                formatPersianNumber(member.chats);
        }
    });
}
