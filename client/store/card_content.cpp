/*
 * Zeroes the card's own padding, hands it a fresh content widget and returns that widget's layout,
 * which the widget owns.
 */
#include "card_content.h"

#include "client/ui/panel_card.h"

#include <QVBoxLayout>

namespace tarovel {

QVBoxLayout *setPaddedContent(PanelCard &card, int padding)
{
    card.setPadding(0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    card.setChild(content);
    return column;
}

} // namespace tarovel
