#pragma once

#include "purchase_order.h"

#include "client/ui/panel_card.h"
#include "client/ui/tone.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QVBoxLayout;

namespace tarovel {

class KitLabel;
class StatusBadge;

// A status as its badge shows it.
struct StatusLook
{
    QString label;
    Tone tone = Tone::neutral;

    friend bool operator==(const StatusLook &, const StatusLook &) = default;
};

// "#" and the order id without its dashes, cut to its first 8 characters,
// in capitals: short enough to read out to support.
QString shortOrderId(const QString &id);
StatusLook invoiceStatusBadge(const QString &status);

// What the invoice and the payment cards share, built into the card: the
// name over a small line beside the status badge, then the amount and the
// date side by side. The small line and the badge's label are shown as given.
struct MoneyCardParts
{
    QVBoxLayout *column;
    KitLabel *name;
    KitLabel *subLine;
    StatusBadge *badge;
    KitLabel *amount;
    KitLabel *date;
};
MoneyCardParts buildMoneyCard(PanelCard &card, const QString &name, const QString &subLine, const StatusLook &status,
                              qint64 amount, const std::optional<QDateTime> &date);

// One of the user's orders: what was bought, its short id, how its payment
// stands, its amount and its date.
class InvoiceCard : public PanelCard
{
    Q_OBJECT
public:
    explicit InvoiceCard(const PurchaseOrder &order, QWidget *parent = nullptr);

    const PurchaseOrder &order() const { return m_order; }
    const MoneyCardParts &parts() const { return m_parts; }

private:
    PurchaseOrder m_order;
    MoneyCardParts m_parts;
};

} // namespace tarovel
