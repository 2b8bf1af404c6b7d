/*
 * Turns the wallet's JSON into a Wallet and adds up its rewards. readWallet passes each object in
 * the ledger to readWalletTransaction, then picks the top-up limits and club percentages out of
 * their own groups. A missing figure stays unset, while a FormatError thrown by any reader leaves
 * readWallet uncaught, so a wallet is returned whole or not at all.
 */
#include "wallet.h"

#include "store_reading.h"

#include "client/core/api_error.h"
#include "client/core/json_reader.h"

#include <QtNumeric>

#include <limits>

namespace tarovel {

namespace {

// Absent gives none; present but of another type throws, naming the key. The number 5 gives 5.0,
// the string "5" throws.
std::optional<double> readOptionalReal(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        throw FormatError(QStringLiteral("%1: expected a number").arg(key));
    return value.toDouble();
}

// A group of figures that is absent, or not an object, is simply not known.
QJsonObject optionalGroup(const QJsonObject &obj, const QString &key)
{
    const QJsonValue value = obj.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace

// Debits and other kinds are passed over: cashback 3000, referral 2000 and cashback -500 give
// 5000.
qint64 Wallet::sumRewardCredits() const
{
    qint64 sum = 0;
    for (const WalletTransaction &entry : transactions) {
        if (entry.amount <= 0 || (entry.kind != u"cashback" && entry.kind != u"referral"))
            continue;
        // Saturates rather than wrapping on figures no real ledger holds.
        if (qAddOverflow(sum, entry.amount, &sum))
            return std::numeric_limits<qint64>::max();
    }
    return sum;
}

WalletTransaction readWalletTransaction(const QJsonObject &obj)
{
    WalletTransaction entry;
    entry.amount = readInt(obj, QStringLiteral("amount"), 0);
    entry.kind = readTextForm(obj, QStringLiteral("kind"));
    entry.title = readTextForm(obj, QStringLiteral("title"));
    entry.note = readTrimmedText(obj, QStringLiteral("note"));
    entry.balanceAfter = readInt(obj, QStringLiteral("balanceAfter"), 0);
    // Without a time the field stays unset; otherwise the same instant is kept in local time.
    if (const std::optional<QDateTime> createdAt = readAnyDateTime(obj, QStringLiteral("createdAt")))
        entry.createdAt = createdAt->toLocalTime();
    return entry;
}

Wallet readWallet(const QJsonObject &obj)
{
    Wallet wallet;
    wallet.balance = readInt(obj, QStringLiteral("balance"), 0);
    // Entries that are not objects are skipped, not fatal.
    for (const QJsonValue &item : readArray(obj, QStringLiteral("transactions"))) {
        if (item.isObject())
            wallet.transactions.append(readWalletTransaction(item.toObject()));
    }
    // A group that is not an object reads as empty, so both its figures come out unset.
    const QJsonObject topup = optionalGroup(obj, QStringLiteral("topup"));
    wallet.topupMin = readOptionalInt(topup, QStringLiteral("min"));
    wallet.topupMax = readOptionalInt(topup, QStringLiteral("max"));
    const QJsonObject club = optionalGroup(obj, QStringLiteral("club"));
    wallet.cashbackPercent = readOptionalReal(club, QStringLiteral("cashbackPercent"));
    wallet.referralPercent = readOptionalReal(club, QStringLiteral("referralPercent"));
    return wallet;
}

} // namespace tarovel
