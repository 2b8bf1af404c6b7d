// The payments recorded on the user's account, with the amounts, dates and
// tracking codes the payments page shows.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/store/payment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        for (const Payment &payment : readPaymentList(answer)) {
            formatToman(payment.amount);
            if (payment.createdAt)
                formatJalaliDate(*payment.createdAt);
            if (payment.ref)
                fuzzing::expect(!payment.ref->isEmpty() && *payment.ref == payment.ref->trimmed(),
                                "a tracking code is trimmed and never blank");
        }
    });
}
