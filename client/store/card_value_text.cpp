/*
 * Builds a label in the money cards' value style; the bold flag changes only the weight, and the
 * label is made without a parent, so the caller must place it.
 */
#include "card_value_text.h"

#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"

namespace tarovel {

namespace {
namespace st = tokens::moneyCards;
} // namespace

KitLabel *cardValueText(const QString &text, bool bold)
{
    auto *label = new KitLabel(text);
    label->setPixelSize(st::value.px);
    label->setWeight(bold ? st::value.weight : st::plainValueWeight);
    label->setLineHeight(st::valueLineHeight);
    label->setMaxLines(1);
    label->setColor(paletteSlot(&AppPalette::text));
    return label;
}

} // namespace tarovel
