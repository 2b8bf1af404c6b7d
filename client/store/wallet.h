#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tarovel {

// One ledger entry; amounts are whole toman.
struct WalletTransaction
{
    qint64 amount = 0;   // a credit is 0 or more, a debit below 0
    QString kind;
    QString title;
    std::optional<QString> note;   // trimmed, never blank
    qint64 balanceAfter = 0;
    std::optional<QDateTime> createdAt;   // local time
};

struct Wallet
{
    qint64 balance = 0;
    QList<WalletTransaction> transactions;   // server order
    std::optional<qint64> topupMin;
    std::optional<qint64> topupMax;
    std::optional<double> cashbackPercent;
    std::optional<double> referralPercent;

    // The positive cashback and referral credits, added up.
    qint64 sumRewardCredits() const;
};

// Both throw FormatError for data of the wrong shape.
WalletTransaction readWalletTransaction(const QJsonObject &obj);
Wallet readWallet(const QJsonObject &obj);

} // namespace tarovel
