#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>

namespace tarovel {

enum class Brightness { light, dark };

// One drop shadow as the kit paints it from a cached blurred pixmap.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;

    friend bool operator==(const BoxShadow &, const BoxShadow &) = default;
};

// A linear gradient that always runs from the top-right corner of the painted
// rectangle to its bottom-left one, whatever the reading direction.
struct PaletteGradient
{
    QGradientStops stops;

    QLinearGradient across(const QRectF &rect) const;

    friend bool operator==(const PaletteGradient &, const PaletteGradient &) = default;
};

// The colour slots every component reads while it paints. There is one
// process-wide current palette, AppPalette::current(); it starts with the
// light table and changes only through AppPalette::apply, which only the
// theme controller calls before it notifies. Components read the slots in
// paintEvent and never keep a copy, so one update() after a switch repaints
// them in the new colours.
struct AppPalette
{
    QColor background;
    QColor surface;
    QColor surfaceMuted;
    QColor track;
    QColor text;
    QColor textMuted;
    QColor textFaint;
    QColor divider;
    QColor outline;
    QColor accent;
    QColor success;
    QColor warning;
    QColor danger;
    QColor info;
    QColor accentSoft;
    QColor accentDeep;
    QColor iconBoxFill;
    QColor iconBoxInk;
    PaletteGradient softCardGradient;
    BoxShadow shadowSmall;
    BoxShadow shadowLarge;

    // True in the dark table, for the few colours that depend on the
    // brightness without being a slot.
    bool isDark = false;

    friend bool operator==(const AppPalette &, const AppPalette &) = default;

    // The palette in force. Read-only for everyone but apply().
    static const AppPalette &current();

    // Refills every slot of the current palette from the table of the given
    // brightness. Notifies nobody: the caller does.
    static void apply(Brightness brightness);

    // The fixed tables the current palette and the application theme are built from.
    static const AppPalette &table(Brightness brightness);

    // Brand constants, the same in both brightnesses.
    static const PaletteGradient &brandGradient();
    static const BoxShadow &brandGlow();
    static const BoxShadow &brandCardGlow();
};

} // namespace tarovel
