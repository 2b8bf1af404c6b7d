#pragma once

#include "card_grid_page.h"

#include <QList>

namespace tarovel {

class ApiClient;
class InvoiceCard;

// The user's orders on cards, each with how its payment stands. It reads
// when it is made, on pull-to-refresh, on F5 and on retry; a purchase made
// elsewhere does not reload it.
class InvoicesPage : public CardGridPage
{
    Q_OBJECT
public:
    explicit InvoicesPage(ApiClient &api, QWidget *parent = nullptr);

    // As shown, in the panel's order.
    QList<InvoiceCard *> cards() const;
};

} // namespace tarovel
