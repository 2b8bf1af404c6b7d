// The product list, with the prices, durations and presale end the store
// shows from it.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/store/product.h"

// Reads the answer as a product list and formats the prices and durations of each product and of
// the plans and tiers nested in it. The texts are dropped; a run fails on a broken promise, a
// crash or an undocumented exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        // A fixed moment keeps runs repeatable: the same input gets the same presale answer
        // whenever it is replayed.
        const Instant now{1'750'000'000'000'000};
        for (const Product &product : readProductList(answer)) {
            formatToman(product.price);
            formatToman(product.listPrice.value_or(0));
            formatDays(product.durationDays);
            product.isPresaleOpen(now);
            if (product.presaleUntil)
                formatJalaliDateTime(product.presaleUntil->toDateTime());
            fuzzing::expect(!product.plans.isEmpty(), "a product's plans are never empty");
            fuzzing::expect(!product.iconSvg || !product.iconSvg->trimmed().isEmpty(), "an icon is never blank");
            for (const ProductPlan &plan : product.plans) {
                formatDays(plan.days);
                formatToman(plan.price);
            }
            for (const ProductTier &tier : product.tiers) {
                // No tagline at all passes, while an empty one or " x" aborts.
                fuzzing::expect(!tier.tagline || (!tier.tagline->isEmpty() && *tier.tagline == tier.tagline->trimmed()),
                                "a tagline is trimmed and never blank");
                formatToman(tier.price);
                formatDays(tier.durationDays);
            }
        }
    });
}
