#pragma once

#include <QString>

namespace tarovel {

class KitLabel;

// The value of a money card's cell (an amount, a date): one line cut with an
// ellipsis; bold for the figure the card is about, lighter for the rest.
KitLabel *cardValueText(const QString &text, bool bold = true);

} // namespace tarovel
