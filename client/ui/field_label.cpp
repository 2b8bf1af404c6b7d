/*
 * Styles a label as a caption, with the gap below held in its own bottom margin.
 */
#include "field_label.h"

namespace tarovel {

namespace {
namespace st = tokens::fieldLabel;
}

FieldLabel::FieldLabel(const QString &text, QWidget *parent)
    : KitLabel(text, parent)
{
    setTextStyle(st::text);
    setColor(paletteSlot(&AppPalette::text));
    setContentsMargins(0, 0, 0, st::gapBelow);
}

} // namespace tarovel
