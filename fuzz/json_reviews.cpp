// The reviewed product ids, and a stored review laid over the dialog's draft.

#include "fuzz/json_answer.h"

#include "client/store/reviews_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        if (answer.isObject()) {
            ReviewDraft draft;
            readStoredReviewInto(draft, answer.toObject());
            return;
        }
        readReviewedProductIds(answer);
    });
}
