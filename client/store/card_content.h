#pragma once

class QVBoxLayout;

namespace tarovel {

class PanelCard;

// Gives the card a content column with the card's padding inside it rather
// than around it: a primary button near the edge then keeps its glow, which
// would be cut at the content's edges. Returns the column, spacing 0.
QVBoxLayout *setPaddedContent(PanelCard &card, int padding);

} // namespace tarovel
