#pragma once

#include "invoice_card.h"
#include "payment.h"

#include "client/ui/panel_card.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace tarovel {

// "success" and "failed" in words; any other status as the panel wrote it.
StatusLook paymentStatusBadge(const QString &status);
// "wallet", "gateway" and "manual" in words; any other method as the panel wrote it.
QString paymentMethodLabel(const QString &method);

// The gateway's tracking code after its label, as text the user can select
// and copy (the standard context menu offers copy).
class TrackingCodeRow : public QWidget
{
    Q_OBJECT
public:
    explicit TrackingCodeRow(const QString &code, QWidget *parent = nullptr);

    QLabel *codeLabel() const { return m_code; }

private:
    QLabel *m_code;
};

// One payment: what it was for, how it was paid, its outcome, its amount and
// date, and the tracking code when the gateway gave one.
class PaymentCard : public PanelCard
{
    Q_OBJECT
public:
    explicit PaymentCard(const Payment &payment, QWidget *parent = nullptr);

    const Payment &payment() const { return m_payment; }
    const MoneyCardParts &parts() const { return m_parts; }
    // Null without a tracking code.
    TrackingCodeRow *trackingRow() const { return m_tracking; }

private:
    Payment m_payment;
    MoneyCardParts m_parts;
    TrackingCodeRow *m_tracking = nullptr;
};

} // namespace tarovel
