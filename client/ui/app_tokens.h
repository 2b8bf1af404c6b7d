#pragma once

#include <QtGlobal>

namespace tarovel {

// A font as the kit sets it: pixel size and weight (CSS scale, as QFont takes it).
struct TextStyle
{
    qreal px = 0;
    int weight = 400;

    friend constexpr bool operator==(const TextStyle &, const TextStyle &) = default;
};

// The look's metrics, beside AppPalette's colours: the sizes, spacings,
// radii, font sizes and weights the components and pages use. A widget file
// holds behaviour; its numbers come from here. The scales below are what the
// screens share; a figure a screen fixes exactly stays exact in its own
// group further down, even where it falls between two steps of a scale.
namespace tokens {

namespace weight {
inline constexpr int regular = 400;
inline constexpr int medium = 500;
inline constexpr int semibold = 600;
inline constexpr int bold = 700;
inline constexpr int heavy = 800; // titles
inline constexpr int black = 900;
} // namespace weight

// Spacing: gaps, paddings and insets, in device-independent pixels.
namespace space {
inline constexpr int s2 = 2;
inline constexpr int s4 = 4;
inline constexpr int s6 = 6;
inline constexpr int s8 = 8;
inline constexpr int s10 = 10;
inline constexpr int s12 = 12;
inline constexpr int s14 = 14;
inline constexpr int s16 = 16;
inline constexpr int s18 = 18;
inline constexpr int s20 = 20;
inline constexpr int s24 = 24;
inline constexpr int s28 = 28;
inline constexpr int s32 = 32;
inline constexpr int s40 = 40;
inline constexpr int s48 = 48;
} // namespace space

// Corner radii.
namespace radius {
inline constexpr int r12 = 12;
inline constexpr int r14 = 14;
inline constexpr int r16 = 16;
inline constexpr int r18 = 18;
inline constexpr int r20 = 20;
inline constexpr int r28 = 28;
inline constexpr int r34 = 34;
} // namespace radius

// Font pixel sizes.
namespace font {
inline constexpr qreal px11 = 11;
inline constexpr qreal px12 = 12;
inline constexpr qreal px12_5 = 12.5;
inline constexpr qreal px13 = 13;
inline constexpr qreal px13_5 = 13.5;
inline constexpr qreal px14 = 14;
inline constexpr qreal px15 = 15;
inline constexpr qreal px16 = 16;
inline constexpr qreal px17 = 17;
inline constexpr qreal px18 = 18;
inline constexpr qreal px21 = 21;
inline constexpr qreal px22 = 22;
inline constexpr qreal px26 = 26;
inline constexpr qreal px34 = 34;
} // namespace font

// ---- shared text styles ---------------------------------------------------

// ---- kit components -------------------------------------------------------

// ---- shell ----------------------------------------------------------------

// ---- sign-in and account screens -------------------------------------------

// ---- proxy page -----------------------------------------------------------

// ---- cards of announcements, support contacts and status --------------------

// ---- long lists -------------------------------------------------------------

} // namespace tokens

} // namespace tarovel
