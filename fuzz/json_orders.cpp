// The user's orders, with the amounts and dates the invoices show.

#include "fuzz/json_answer.h"

#include "client/core/persian_format.h"
#include "client/store/purchase_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        for (const PurchaseOrder &order : readPurchaseOrderList(answer)) {
            formatToman(order.amount);
            if (order.createdAt)
                formatJalaliDate(*order.createdAt);
        }
    });
}
