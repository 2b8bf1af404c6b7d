#include "make_kit_label.h"

#include "kit_label.h"
#include "tone.h"

namespace tarovel {

KitLabel *makeKitLabel(const QString &text, qreal pixelSize, int weight, QWidget *parent,
                       QColor AppPalette::*colour)
{
    return makeKitLabel(text, pixelSize, weight, parent, paletteSlot(colour));
}

KitLabel *makeKitLabel(const QString &text, qreal pixelSize, int weight, QWidget *parent, PaletteColor colour)
{
    auto *label = new KitLabel(text, parent);
    label->setPixelSize(pixelSize);
    label->setWeight(weight);
    label->setColor(std::move(colour));
    return label;
}

KitLabel *makeKitLabel(const QString &text, TextStyle style, QWidget *parent, QColor AppPalette::*colour)
{
    return makeKitLabel(text, style.px, style.weight, parent, paletteSlot(colour));
}

KitLabel *makeKitLabel(const QString &text, TextStyle style, QWidget *parent, PaletteColor colour)
{
    return makeKitLabel(text, style.px, style.weight, parent, std::move(colour));
}

} // namespace tarovel
