/*
 * Defines the style choices shared by the interface components and turns them into names and
 * colours. toneColor() gives a colour from the palette at the moment of the call, while a
 * PaletteColor puts the lookup off until it is handed a palette.
 */
#pragma once

#include "app_palette.h"

#include <QColor>
#include <QString>

#include <functional>

namespace tarovel {

// Semantic colour of badges and notices.
enum class Tone { neutral, accent, brand, success, warning, danger, info };

// Look of PanelCard.
enum class CardVariant { normal, soft, brand };

// Look of PanelButton.
enum class PanelButtonVariant { primary, quiet, ghost, danger };

// Height, radius, label size and padding of PanelButton.
enum class PanelButtonSize { sm, md };

inline QString toString(Tone tone)
{
    // No default case, so compilers can warn when a new tone has no name here. A value outside the
    // enum falls through to an empty string, as in the overloads below.
    switch (tone) {
    case Tone::neutral: return QStringLiteral("Tone.neutral");
    case Tone::accent: return QStringLiteral("Tone.accent");
    case Tone::brand: return QStringLiteral("Tone.brand");
    case Tone::success: return QStringLiteral("Tone.success");
    case Tone::warning: return QStringLiteral("Tone.warning");
    case Tone::danger: return QStringLiteral("Tone.danger");
    case Tone::info: return QStringLiteral("Tone.info");
    }
    return {};
}

inline QString toString(CardVariant variant)
{
    switch (variant) {
    case CardVariant::normal: return QStringLiteral("CardVariant.normal");
    case CardVariant::soft: return QStringLiteral("CardVariant.soft");
    case CardVariant::brand: return QStringLiteral("CardVariant.brand");
    }
    return {};
}

inline QString toString(PanelButtonVariant variant)
{
    switch (variant) {
    case PanelButtonVariant::primary: return QStringLiteral("PanelButtonVariant.primary");
    case PanelButtonVariant::quiet: return QStringLiteral("PanelButtonVariant.quiet");
    case PanelButtonVariant::ghost: return QStringLiteral("PanelButtonVariant.ghost");
    case PanelButtonVariant::danger: return QStringLiteral("PanelButtonVariant.danger");
    }
    return {};
}

inline QString toString(PanelButtonSize size)
{
    switch (size) {
    case PanelButtonSize::sm: return QStringLiteral("PanelButtonSize.sm");
    case PanelButtonSize::md: return QStringLiteral("PanelButtonSize.md");
    }
    return {};
}

// The tone's colour in the current palette.
inline QColor toneColor(Tone tone)
{
    // The result is a plain copy of the current colour. Code that stores it has to ask again after
    // a theme switch.
    const AppPalette &p = AppPalette::current();
    switch (tone) {
    case Tone::neutral: return p.textMuted;
    case Tone::accent: return p.accentDeep;
    // The one tone that does not depend on the palette: white in light and dark alike.
    case Tone::brand: return QColor(Qt::white);
    case Tone::success: return p.success;
    case Tone::warning: return p.warning;
    case Tone::danger: return p.danger;
    case Tone::info: return p.info;
    }
    return p.textMuted;
}

// A colour looked up when a component paints, so a theme switch reaches it
// with a plain update(). An empty function means "not given".
using PaletteColor = std::function<QColor(const AppPalette &)>;

// Keeps the pointer to the member, not a colour. paletteSlot(&AppPalette::danger) therefore reads
// danger from whichever palette it is called with.
inline PaletteColor paletteSlot(QColor AppPalette::*slot)
{
    return [slot](const AppPalette &p) { return p.*slot; };
}

// For places that expect a PaletteColor but want the same colour in every theme; the palette
// argument is ignored.
inline PaletteColor fixedColor(const QColor &colour)
{
    return [colour](const AppPalette &) { return colour; };
}

inline QColor withAlpha(QColor colour, qreal alpha)
{
    // Scales the alpha the colour already has instead of replacing it: a half-transparent colour
    // with alpha 0.5 ends at 0.25.
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

} // namespace tarovel
