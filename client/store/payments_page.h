#pragma once

#include "card_grid_page.h"

#include <QList>

namespace tarovel {

class ApiClient;
class PaymentCard;

// The payments recorded on the user's account on cards, with the gateway's
// tracking codes. Framed as a section page of its own: pushed alone it
// carries an app bar, inside the home shell it leaves the heading to the
// shell. It reads when it is made, on pull-to-refresh, on F5 and on retry.
class PaymentsPage : public CardGridPage
{
    Q_OBJECT
public:
    explicit PaymentsPage(ApiClient &api, QWidget *parent = nullptr);

    // As shown, in the panel's order.
    QList<PaymentCard *> cards() const;
};

} // namespace tarovel
