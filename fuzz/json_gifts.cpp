// The gifts overview with the figures, dates and numbers its page shows, and
// the answers to a gift's purchase and claim.

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/core/persian_format.h"
#include "client/store/gift.h"

namespace {

// Reads one input up to three times, as a gifts overview, a purchase answer and a claim answer,
// and passes what comes back to formatters whose texts are dropped. Each reading has its own
// readJsonAnswer call, so a refusal ends that reading alone and the next still starts.
void showDate(const std::optional<QDateTime> &date)
{
    if (date)
        tarovel::formatJalaliDate(*date);
}

void readOverview(const QJsonValue &answer)
{
    using namespace tarovel;
    const GiftsOverview overview = readGiftsOverview(requireObject(answer, QStringLiteral("gifts")));
    formatToman(overview.wallet);
    for (const GiftPlan &plan : overview.plans) {
        formatDays(plan.durationDays);
        formatToman(plan.price);
        // The lookup must find some plan for the id; it is not compared with the plan at hand, so
        // two plans sharing an id pass.
        fuzzing::expect(overview.plan(plan.id) != nullptr, "an offered plan is found by its id");
    }
    for (const QList<Gift> *gifts : {&overview.received, &overview.sent}) {
        for (const Gift &gift : *gifts) {
            formatDays(gift.durationDays);
            formatPersianNumber(gift.amount);
            showDate(gift.sentAt);
            showDate(gift.claimBy);
            showDate(gift.claimedAt);
            // A missing message passes; a present one must equal its own trimmed copy, so "hi "
            // would abort.
            fuzzing::expect(!gift.message || *gift.message == gift.message->trimmed(), "a message is trimmed");
            fuzzing::expect(countPhoneDigits(gift.phone) <= gift.phone.size(), "digits are code units of the phone");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    const int kept = fuzzing::readJsonAnswer(data, size, readOverview);
    // Only input that is not JSON ends here, with -1. A refused overview gives 0, so the other two
    // readers still run.
    if (kept != 0)
        return kept;
    fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const GiftPurchase purchase = readGiftPurchase(requireObject(answer, QStringLiteral("gift purchase")));
        countPhoneDigits(purchase.giftId);
    });
    fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        fuzzing::expect(!readClaimState(requireObject(answer, QStringLiteral("gift claim"))).isNull(),
                        "a claim always has a state");
    });
    return 0;
}
