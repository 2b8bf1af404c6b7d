// The wallet, with the figures its page shows.

#include "fuzz/json_answer.h"

#include "client/core/json_reader.h"
#include "client/core/persian_format.h"
#include "client/store/wallet.h"

#include <cstdlib>

// Reads the answer as a wallet and formats its balance, reward total, top-up bounds and
// transactions; a missing bound is formatted as 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarovel;
    return fuzzing::readJsonAnswer(data, size, [](const QJsonValue &answer) {
        const Wallet wallet = readWallet(requireObject(answer, QStringLiteral("wallet")));
        formatToman(wallet.balance);
        formatToman(wallet.sumRewardCredits());
        formatToman(wallet.topupMin.value_or(0));
        formatToman(wallet.topupMax.value_or(0));
        // Adding 1 before negating keeps the smallest integer from overflowing, at the cost of a
        // figure one lower: -500 is formatted as 499.
        for (const WalletTransaction &entry : wallet.transactions) {
            // The ledger shows the sign apart from the figure.
            formatPersianNumber(entry.amount < 0 ? -(entry.amount + 1) : entry.amount);
            formatPersianNumber(entry.balanceAfter);
            if (entry.createdAt)
                formatJalaliDateTime(*entry.createdAt);
        }
    });
}
