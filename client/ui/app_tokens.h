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

// The label of a row or an option: a menu entry, a device, a segment.
inline constexpr TextStyle rowLabel{font::px14, weight::bold};
// A quiet line beside stronger text: the phone under a name, "sent to".
inline constexpr TextStyle caption{font::px12_5, weight::medium};
// The short line under a row or a field: when a device was last seen, what a field lacks.
inline constexpr TextStyle detailLine{font::px12, weight::medium};

// ---- kit components -------------------------------------------------------

// A card's body of an icon box beside a title over a subtitle (IconTitleBody).
namespace iconTitleBody {
inline constexpr int iconSide = 40;
inline constexpr int iconGap = space::s12;
inline constexpr TextStyle title{font::px14, weight::heavy};
inline constexpr TextStyle subtitle{font::px13, weight::regular};
inline constexpr qreal lineHeight = 1.5;
// A badge after the title, and above it when it takes a line of its own.
inline constexpr int badgeGap = space::s8;
inline constexpr int badgeRunGap = space::s6;
} // namespace iconTitleBody

// ---- shell ----------------------------------------------------------------

// The shell's 1 px lines: dividers, the rail's edge, the title bar's separator.
namespace shellDivider {
inline constexpr int thickness = 1;
} // namespace shellDivider

// What the navigation entries share: the rail's rows, the bottom bar's pills,
// the menu sheet's tiles.
namespace shellEntry {
inline constexpr qreal glyphPx = 21;
// Half the focus ring's stroke, so a row's ring stays inside the row.
inline constexpr qreal focusRingInset = 0.75;
} // namespace shellEntry

// The window's own title bar, laid out left to right.
namespace titleBar {
inline constexpr int height = 38;
inline constexpr int captionWidth = 46; // close, maximise, minimise
inline constexpr int toolWidth = 38;    // theme, announcements, proxy
inline constexpr qreal closeGlyph = 17;
inline constexpr qreal maximizeGlyph = 16;
inline constexpr qreal restoreGlyph = 13;
inline constexpr qreal minimizeGlyph = 17;
inline constexpr qreal toolGlyph = 18;
inline constexpr int dividerGap = space::s6;
inline constexpr int dividerHeight = 18;
inline constexpr int switchGap = space::s8;
inline constexpr int groupMargin = space::s14;
inline constexpr int titleGap = space::s8;
inline constexpr int logoSize = 22;
inline constexpr TextStyle title{font::px13_5, weight::black};
} // namespace titleBar

// The announcements bell; its count pill rises above the bell's box.
namespace notificationBell {
inline constexpr int boxWidth = 24;
inline constexpr int boxHeight = 22;
inline constexpr int pillRise = 2;
inline constexpr qreal bellSize = 19;
inline constexpr int bellInset = 1;
inline constexpr qreal pillMinSize = 14;
inline constexpr qreal pillPadding = 3;
inline constexpr TextStyle pillText{8.5, weight::heavy};
} // namespace notificationBell

// The title bar's pill between the panel and the service workspace.
namespace workspaceSwitch {
inline constexpr int height = 28;
inline constexpr int inset = space::s2;
inline constexpr qreal borderWidth = 1;
} // namespace workspaceSwitch

namespace switchSegment {
inline constexpr int height = 24;
inline constexpr qreal padding = space::s12;
inline constexpr qreal narrowPadding = 9;
inline constexpr qreal glyphSize = 15;
inline constexpr TextStyle label{font::px12, weight::heavy};
inline constexpr qreal labelGap = space::s6;
inline constexpr TextStyle badge{font::px11, weight::heavy};
inline constexpr qreal badgeGap = 5;
} // namespace switchSegment

// One entry of the side rail, full (a row) or compact (glyph over label).
namespace railItem {
inline constexpr qreal cornerRadius = radius::r14;
inline constexpr int fullMinHeight = 46;
inline constexpr int fullWidthHint = 240;
inline constexpr int fullPadH = space::s14;
inline constexpr int fullPadV = space::s8;
inline constexpr int fullIconGap = space::s12;
inline constexpr TextStyle fullLabel{font::px13_5, weight::semibold};
inline constexpr TextStyle fullSelectedLabel{font::px13_5, weight::heavy};
inline constexpr int badgeGap = space::s8;
inline constexpr int compactMinHeight = 56;
inline constexpr int compactWidthHint = 72;
inline constexpr int compactPadH = space::s4;
inline constexpr int compactPadV = space::s8;
inline constexpr qreal compactIconPx = 22;
inline constexpr int compactIconGap = space::s4;
inline constexpr TextStyle compactLabel{10.5, weight::semibold};
inline constexpr TextStyle compactSelectedLabel{10.5, weight::heavy};
inline constexpr qreal dotPx = 8;
} // namespace railItem

namespace sideRail {
inline constexpr int fullWidth = 264;
inline constexpr int compactWidth = 92;
inline constexpr int topGap = space::s12;
inline constexpr int bottomGap = space::s12;
inline constexpr int fullPadH = space::s12;
inline constexpr int compactPadH = space::s6;
inline constexpr int itemGap = space::s2;
inline constexpr int groupGap = space::s10;
inline constexpr int footerGap = space::s10;
inline constexpr TextStyle userName{font::px13, weight::heavy};
// Lined up with the entries' glyphs.
inline constexpr int nameInset = railItem::fullPadH;
inline constexpr int nameGap = space::s6;
} // namespace sideRail

// The phone's floating bar of the main sections and its pills.
namespace bottomBar {
inline constexpr int sideMargin = space::s16;
inline constexpr int bottomMargin = space::s14;
inline constexpr int cornerRadius = radius::r34;
inline constexpr int padV = space::s8;
inline constexpr int padH = space::s8;
inline constexpr qreal borderWidth = 0.8;
} // namespace bottomBar

namespace bottomBarItem {
inline constexpr int columnHeight = 54;
inline constexpr int widthHint = 72;
inline constexpr int pillHeight = 30;
inline constexpr int pillWidth = 36;
inline constexpr int pillSelectedWidth = 52;
inline constexpr qreal pillShadowY = 4;
inline constexpr qreal pillShadowBlur = 10;
inline constexpr qreal focusRingOutset = 3;
inline constexpr qreal inkRadius = 34;
inline constexpr int labelGap = space::s4;
inline constexpr int labelInset = space::s2;
// Room below the label's last line for the descenders.
inline constexpr int labelClipSlack = 2;
inline constexpr TextStyle label{font::px11, weight::semibold};
inline constexpr TextStyle selectedLabel{font::px11, weight::heavy};
inline constexpr qreal labelLineHeight = 1.2;
} // namespace bottomBarItem

// The phone's app bar under the title bar.
namespace shellAppBar {
inline constexpr int leadingInset = space::s6;
inline constexpr int titleGap = space::s4;
inline constexpr int trailingSpace = space::s8;
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr qreal menuIconPx = 24;
// Room around the menu glyph for the dot at its corner.
inline constexpr int menuIconPad = 2;
inline constexpr qreal dotPx = 9;
inline constexpr qreal dotRing = 1.5;
} // namespace shellAppBar

// The phone's menu sheet: the gradient header with the user, then the tiles.
namespace menuSheet {
inline constexpr int preferredWidth = 420;
inline constexpr int headerPadH = space::s20;
inline constexpr int headerPadTop = space::s10;
inline constexpr int headerPadBottom = space::s20;
inline constexpr int handleGap = space::s16;
inline constexpr int logoPx = 34;
inline constexpr int logoTilePad = space::s6;
inline constexpr qreal logoTileRadius = radius::r14;
inline constexpr int logoGap = space::s12;
inline constexpr TextStyle userName{font::px16, weight::black};
inline constexpr int tilesPadH = space::s12;
inline constexpr int tilesPadTop = space::s10;
inline constexpr int tilesPadBottom = space::s16;
inline constexpr int tileGap = space::s2;
inline constexpr int dividerInset = space::s24;
inline constexpr int dividerSpace = space::s8;
} // namespace menuSheet

namespace menuTile {
inline constexpr int minHeight = 50;
inline constexpr int widthHint = 320;
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s6;
inline constexpr int iconGap = space::s12;
inline constexpr int badgeGap = space::s8;
inline constexpr qreal cornerRadius = radius::r16;
} // namespace menuTile

// The start-up splash: the pulsing logo disc, the product's name, the ring.
namespace splash {
inline constexpr int padding = space::s24;
inline constexpr int logoSize = 108;
inline constexpr int logoInset = space::s18;
inline constexpr qreal glowBlurFrom = 24;
inline constexpr qreal glowBlurSpan = 26;
inline constexpr qreal glowSpread = 2;
inline constexpr int titleGap = 26;
inline constexpr TextStyle title{font::px26, weight::black};
// Beyond the name's advance: the heavy face's strokes overhang it.
inline constexpr int titleSlack = 4;
inline constexpr int ringGap = space::s18;
inline constexpr int ringSize = 26;
inline constexpr qreal ringStroke = 2.4;
inline constexpr int statusGap = space::s14;
inline constexpr TextStyle status{font::px13, weight::regular};
} // namespace splash

// The full-window screen of an unreachable panel.
namespace offline {
inline constexpr int padding = space::s28;
inline constexpr int logoSize = 72;
inline constexpr int logoGap = space::s24;
inline constexpr int iconBoxSize = 64;
inline constexpr int iconGap = space::s16;
inline constexpr TextStyle title{font::px18, weight::black};
inline constexpr int titleGap = space::s10;
inline constexpr TextStyle body{font::px14, weight::regular};
inline constexpr qreal bodyLineHeight = 1.7;
inline constexpr int bodyGap = space::s24;
inline constexpr int buttonWidth = 220;
} // namespace offline

// A section without its page yet.
namespace sectionPlaceholder {
inline constexpr int top = 96;
inline constexpr TextStyle label{font::px15, weight::bold};
} // namespace sectionPlaceholder

namespace supportPage {
inline constexpr int minTileWidth = 340;
inline constexpr int tileGap = space::s12;
} // namespace supportPage

// ---- sign-in and account screens -------------------------------------------

// The column of both sign-in screens: the logo and the product's name over the step card.
namespace signInPage {
inline constexpr int maxWidth = 448;
inline constexpr int logoSize = 34;
inline constexpr int headerGap = space::s10;
inline constexpr TextStyle productName{font::px17, weight::black};
} // namespace signInPage

namespace login {
inline constexpr int padding = space::s24;
inline constexpr int headerToCard = space::s18;
inline constexpr int noticeGap = space::s16;
inline constexpr int fieldHeight = 50;
inline constexpr TextStyle phoneDigits{font::px16, weight::heavy};
inline constexpr qreal phoneLetterSpacing = 1.9;
inline constexpr int passwordGap = space::s12;
inline constexpr TextStyle password{font::px15, weight::semibold};
inline constexpr int toggleIconSize = 20;
inline constexpr int submitGap = space::s16;
inline constexpr int buttonGap = space::s8;
inline constexpr int codeFieldHeight = 58;
inline constexpr TextStyle codeDigits{font::px22, weight::heavy};
inline constexpr int codeLetterSpacing = 12;
inline constexpr int sentToGap = space::s4;
inline constexpr TextStyle sentToNumber{font::px12_5, weight::bold};
// The flat text buttons under the form, heavy while they can be pressed.
inline constexpr qreal textButtonPx = font::px13;
inline constexpr qreal smallTextButtonPx = font::px12_5;
inline constexpr int textButtonWeight = weight::heavy;
inline constexpr int disabledTextButtonWeight = weight::medium;
inline constexpr int textButtonPadV = space::s6;
inline constexpr int textButtonPadH = space::s10;
// The notice shown in place of the form while a VPN runs.
inline constexpr qreal vpnRadius = radius::r18;
inline constexpr int vpnPadH = space::s18;
inline constexpr int vpnPadTop = 22;
inline constexpr int vpnPadBottom = space::s18;
inline constexpr int vpnIconSize = 56;
inline constexpr int vpnIconGap = space::s12;
inline constexpr TextStyle vpnTitle{font::px17, weight::black};
inline constexpr int vpnTitleGap = space::s8;
inline constexpr TextStyle vpnText{font::px13_5, weight::medium};
inline constexpr int vpnTextGap = space::s16;
// The device-limit dialog over a bare screen, outside any window layers.
inline constexpr int bareDialogInset = space::s16;
} // namespace login

namespace profileCompletion {
inline constexpr int padH = space::s20;
inline constexpr int padV = space::s24;
inline constexpr int headerToCard = space::s20;
inline constexpr TextStyle field{font::px14, weight::regular};
inline constexpr int columnGap = space::s12;
inline constexpr int rowGap = space::s16;
inline constexpr int errorGap = space::s6;
inline constexpr int saveGap = space::s20;
inline constexpr int signOutGap = space::s8;
} // namespace profileCompletion

namespace deviceLimitDialog {
inline constexpr int width = 440;
inline constexpr int padding = 22;
inline constexpr int titleIconSize = 40;
inline constexpr int titleGap = space::s12;
inline constexpr int blockGap = space::s14;
inline constexpr int contentWeight = weight::medium;
inline constexpr TextStyle noDevices{font::px13_5, weight::semibold};
inline constexpr int rowPadV = space::s8;
inline constexpr int rowGap = space::s12;
inline constexpr int rowTextGap = space::s2;
inline constexpr int spinnerGap = space::s8;
inline constexpr int spinnerSize = 22;
} // namespace deviceLimitDialog

// The segmented choice of messenger.
namespace messengerChooser {
inline constexpr int boxRadius = radius::r16;
inline constexpr qreal borderWidth = 1.5;
inline constexpr int padding = space::s4;
inline constexpr int gap = space::s4;
inline constexpr int optionHeight = 40;
inline constexpr int minOptionWidth = 72;
// The box's radius less its padding, so the corners nest.
inline constexpr int optionRadius = boxRadius - padding;
inline constexpr qreal focusRingWidth = 1.5;
inline constexpr qreal focusRingInset = 1.5;
} // namespace messengerChooser

// ---- proxy page -----------------------------------------------------------

// ---- cards of announcements, support contacts and status --------------------

// One announcement: its kind's tile, the title with a "new" badge, the body
// and the time.
namespace announcementCard {
inline constexpr int padding = space::s16;
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr int bodyGap = space::s8;
inline constexpr TextStyle body{font::px14, weight::regular};
inline constexpr qreal bodyLineHeight = 1.85;
inline constexpr int dateGap = space::s12;
inline constexpr TextStyle date{font::px12, weight::regular};
// The kind's colour over the tile and along the border.
inline constexpr qreal tileTint = 0.10;
inline constexpr qreal criticalBorderTint = 0.35;
inline constexpr qreal warningBorderTint = 0.30;
} // namespace announcementCard

// The account page's head on the brand gradient: the avatar, the name and
// since when the user is a member.
namespace accountBrandCard {
inline constexpr int padding = space::s20;
inline constexpr int avatarSide = 52;
inline constexpr qreal avatarRadius = radius::r16;
inline constexpr qreal avatarGlyph = 28;
inline constexpr qreal avatarFillAlpha = 0.16;
inline constexpr int avatarGap = space::s14;
inline constexpr TextStyle name{font::px18, weight::black};
inline constexpr TextStyle since{font::px12_5, weight::medium};
inline constexpr qreal sinceAlpha = 0.80;
} // namespace accountBrandCard

// The head of the proxy page: whether the proxy is on, and its switch.
namespace proxyStatusCard {
inline constexpr int padH = space::s18;
inline constexpr int padV = space::s16;
inline constexpr int iconSide = 48;
inline constexpr int iconGap = space::s14;
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr int statusGap = space::s2;
inline constexpr qreal statusPx = font::px13;
inline constexpr int offWeight = weight::regular;
inline constexpr int busyWeight = weight::medium;
inline constexpr int onWeight = weight::heavy;
inline constexpr int ringGap = space::s10;
inline constexpr int ringDiameter = 18;
inline constexpr qreal ringStroke = 2;
inline constexpr int switchGap = space::s12;
} // namespace proxyStatusCard

// One route of the proxy page's list, the direct one or a server.
namespace proxyRouteRow {
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
inline constexpr TextStyle subtitle{font::px12, weight::regular};
inline constexpr int badgeGap = space::s10;
} // namespace proxyRouteRow

// ---- long lists -------------------------------------------------------------

// The rows of a long list, made as they come near the view (LazyColumn).
namespace lazyColumn {
// Rows are made this far beyond the view, above and below, so a wheel turn
// or a page step shows rows already made.
inline constexpr int buildAhead = 600;
// A row not made yet, until the first rows made give their average.
inline constexpr int estimatedRowHeight = 120;
} // namespace lazyColumn

// The announcements page around its cards.
namespace announcementsPage {
inline constexpr int spinnerMargin = space::s48; // above and below the loading spinner
inline constexpr int cardGap = space::s12; // below every card
} // namespace announcementsPage

} // namespace tokens

} // namespace tarovel
