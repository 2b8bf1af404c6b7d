#pragma once

#include "wallet.h"

#include <QWidget>

namespace tarovel {

class IconTitleBody;
class KitLabel;

// One ledger entry: a credit (0 or more) or a debit tile, what it was with
// its note and time, and at the end the signed amount over the balance after
// it. A hairline above it parts it from the entry before.
class WalletTransactionRow : public QWidget
{
    Q_OBJECT
public:
    explicit WalletTransactionRow(const WalletTransaction &entry, bool dividerAbove = false,
                                  QWidget *parent = nullptr);

    bool isCredit() const { return m_credit; }
    bool hasDividerAbove() const { return m_dividerAbove; }
    IconTitleBody *body() const { return m_body; }
    KitLabel *amountLabel() const { return m_amount; }
    KitLabel *balanceAfterLabel() const { return m_balanceAfter; }

    // "+" or U+2212 and the amount's size in Persian digits, no unit.
    static QString signedAmountText(qint64 amount);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_credit;
    bool m_dividerAbove;
    IconTitleBody *m_body;
    KitLabel *m_amount;
    KitLabel *m_balanceAfter;
};

} // namespace tarovel
