#include "field_label.h"

namespace tarovel {

namespace {
constexpr qreal kFieldLabelPx = 13;
constexpr int kFieldLabelWeight = 700;
constexpr int kGapBelow = 6;
}

FieldLabel::FieldLabel(const QString &text, QWidget *parent)
    : KitLabel(text, parent)
{
    setPixelSize(kFieldLabelPx);
    setWeight(kFieldLabelWeight);
    setColor(paletteSlot(&AppPalette::text));
    setContentsMargins(0, 0, 0, kGapBelow);
}

} // namespace tarovel
