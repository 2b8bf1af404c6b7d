/*
 * Builds the light and dark tables once, on first use, and keeps one current palette that apply()
 * overwrites with a copy of a table. The object is assigned in place, so a reference from
 * current() stays valid across a switch and then reads the new colours. The brand gradient and
 * glows stand apart and do not change with it.
 */
#include "app_palette.h"

#include "app_tokens.h"

namespace tarovel {

namespace {

namespace st = tokens::shadow;

// fromRgb ignores the top byte of its argument, so six-digit values are enough and opacity comes
// from alpha alone, from 0 to 255: 51 is 20 percent.
QColor hex(QRgb rgb, int alpha = 255)
{
    QColor colour = QColor::fromRgb(rgb);
    colour.setAlpha(alpha);
    return colour;
}

PaletteGradient twoStops(QRgb from, QRgb to)
{
    return PaletteGradient{{{0.0, hex(from)}, {1.0, hex(to)}}};
}

// Sets every slot, as makeDark does. A new slot needs a value in both, since a QColor left out
// stays invalid.
AppPalette makeLight()
{
    AppPalette p;
    p.background = hex(0xF7F6FA);
    p.surface = hex(0xFFFFFF);
    p.surfaceMuted = hex(0xF1EFF7);
    p.track = hex(0xE9E6F1);
    p.text = hex(0x1C1726);
    p.textMuted = hex(0x6B6578);
    p.textFaint = hex(0x746E82);
    p.divider = hex(0xEAE7F0);
    p.outline = hex(0xD9D5E3);
    p.accent = hex(0x6C35F2);
    p.success = hex(0x0E764C);
    p.warning = hex(0x964C08);
    p.danger = hex(0xC4243E);
    p.info = hex(0x1D4ED8);
    p.accentSoft = hex(0xEDE7FF);
    p.accentDeep = hex(0x3C168F);
    p.iconBoxFill = hex(0xEDE7FF);
    p.iconBoxInk = hex(0x6C35F2);
    p.softCardGradient = twoStops(0xF8F5FF, 0xEDE6FF);
    // The values run colour, offset, blur, spread; an alpha of 13 is about 5 percent.
    p.shadowSmall = {hex(0x28134F, 13), {0, st::smallOffsetY}, st::smallBlur, 0};
    p.shadowLarge = {hex(0x2C1760, 23), {0, st::largeOffsetY}, st::largeBlur, 0};
    p.isDark = false;
    return p;
}

AppPalette makeDark()
{
    AppPalette p;
    p.background = hex(0x13111A);
    p.surface = hex(0x1D1927);
    p.surfaceMuted = hex(0x272231);
    p.track = hex(0x312B3E);
    p.text = hex(0xF1EEF8);
    p.textMuted = hex(0xA79FB5);
    p.textFaint = hex(0x8C849C);
    p.divider = hex(0x2E2939);
    p.outline = hex(0x40394E);
    p.accent = hex(0xB49BFF);
    p.success = hex(0x4ADE80);
    p.warning = hex(0xFBBF24);
    p.danger = hex(0xF87171);
    p.info = hex(0x60A5FA);
    // Translucent here, unlike the opaque light value, so the tint mixes with whatever surface
    // lies under it.
    p.accentSoft = hex(0x865CFF, 51);
    p.accentDeep = hex(0xD8CBFF);
    p.iconBoxFill = hex(0x865CFF, 51);
    p.iconBoxInk = hex(0xB49BFF);
    p.softCardGradient = twoStops(0x221D30, 0x2A2342);
    // The dark shadows are black and stronger than the light ones: alpha 51 against 13, and 77
    // against 23 for the large one.
    p.shadowSmall = {hex(0x000000, 51), {0, st::smallOffsetY}, st::smallBlur, 0};
    p.shadowLarge = {hex(0x000000, 77), {0, st::largeOffsetY}, st::largeBlur, 0};
    p.isDark = true;
    return p;
}

AppPalette &mutableCurrent()
{
    // Light until the first apply, so the first frames are painted light.
    static AppPalette palette = AppPalette::table(Brightness::light);
    return palette;
}

} // namespace

QLinearGradient PaletteGradient::across(const QRectF &rect) const
{
    // For a rectangle 100 wide and 50 high at the origin the line runs from (100, 0) to (0, 50).
    QLinearGradient gradient(rect.topRight(), rect.bottomLeft());
    gradient.setStops(stops);
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

const AppPalette &AppPalette::current()
{
    return mutableCurrent();
}

void AppPalette::apply(Brightness brightness)
{
    mutableCurrent() = table(brightness);
}

const AppPalette &AppPalette::table(Brightness brightness)
{
    static const AppPalette light = makeLight();
    static const AppPalette dark = makeDark();
    return brightness == Brightness::dark ? dark : light;
}

const PaletteGradient &AppPalette::brandGradient()
{
    // The first two colours equal the light table's accentDeep and accent but are written out
    // again, so changing those slots leaves the brand as it is.
    static const PaletteGradient gradient{{{0.0, hex(0x3C168F)}, {0.55, hex(0x6C35F2)}, {1.0, hex(0x865CFF)}}};
    return gradient;
}

const BoxShadow &AppPalette::brandGlow()
{
    static const BoxShadow shadow{hex(0x6C35F2, 71), {0, st::brandGlowOffsetY}, st::brandGlowBlur, 0};
    return shadow;
}

const BoxShadow &AppPalette::brandCardGlow()
{
    static const BoxShadow shadow{hex(0x3C168F, 56), {0, st::brandCardGlowOffsetY}, st::brandCardGlowBlur, 0};
    return shadow;
}

} // namespace tarovel
