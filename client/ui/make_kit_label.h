#pragma once

#include "app_palette.h"
#include "app_tokens.h"
#include "tone.h"

#include <QColor>
#include <QString>

class QWidget;

namespace tarovel {

class KitLabel;

// A label of the screens' own texts: size, weight and a palette slot.
KitLabel *makeKitLabel(const QString &text, qreal pixelSize, int weight, QWidget *parent,
                       QColor AppPalette::*colour = &AppPalette::text);
// The same with any colour rule (a fixed white on the brand gradient).
KitLabel *makeKitLabel(const QString &text, qreal pixelSize, int weight, QWidget *parent, PaletteColor colour);
// The same in one of the tokens' text styles.
KitLabel *makeKitLabel(const QString &text, TextStyle style, QWidget *parent,
                       QColor AppPalette::*colour = &AppPalette::text);
KitLabel *makeKitLabel(const QString &text, TextStyle style, QWidget *parent, PaletteColor colour);

} // namespace tarovel
