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

// The 1 px lines: card, dialog and quiet-button borders, the app bar's hairline.
namespace hairline {
inline constexpr int width = 1;
} // namespace hairline

// How far below its box a shadow falls and how far it blurs; the colours are the palette's.
namespace shadow {
inline constexpr qreal smallOffsetY = 8;
inline constexpr qreal smallBlur = 20;
inline constexpr qreal largeOffsetY = 12;
inline constexpr qreal largeBlur = 24;
inline constexpr qreal brandGlowOffsetY = 6;
inline constexpr qreal brandGlowBlur = 14;
inline constexpr qreal brandCardGlowOffsetY = 16;
inline constexpr qreal brandCardGlowBlur = 30;
} // namespace shadow

// The keyboard focus ring of rows and fields.
namespace focusRing {
inline constexpr qreal width = 1.5;
} // namespace focusRing

// The ring a focused button draws inside its edge, in its ink at this alpha.
namespace buttonFocusRing {
inline constexpr qreal width = 2;
inline constexpr qreal alpha = 0.6;
} // namespace buttonFocusRing

// A control shown disabled is drawn at this opacity.
namespace disabledLook {
inline constexpr qreal opacity = 0.5;
} // namespace disabledLook

// The alpha of the press ink: over the kit's surfaces (cards, tiles, a quiet
// button) and over a filled colour (the filled buttons, the offer card's).
namespace pressInk {
inline constexpr qreal alpha = 0.10;
inline constexpr qreal onFillAlpha = 0.12;
} // namespace pressInk

// The tint of a tone's colour behind its text: badges and notices.
namespace toneFill {
inline constexpr qreal alpha = 0.10;
} // namespace toneFill

// The white circle that decorates the brand gradient, by the physical left edge.
namespace brandCircle {
inline constexpr qreal diameter = 180;
inline constexpr qreal leftOutside = 50;
inline constexpr qreal topOutside = 70;
inline constexpr qreal alpha = 0.08;
} // namespace brandCircle

// A KitLabel's or a FitLabel's text until it is given a style.
namespace kitLabel {
inline constexpr TextStyle text{font::px14, weight::regular};
inline constexpr qreal lineHeight = 1.5;
} // namespace kitLabel

// The title over a subtitle of the tappable tiles: action cards and option tiles.
namespace tileText {
inline constexpr TextStyle title{font::px14, weight::heavy};
inline constexpr TextStyle subtitle{font::px12, weight::regular};
inline constexpr qreal subtitleLineHeight = 1.6;
} // namespace tileText

// The style sheet's stock widgets.
namespace textField {
inline constexpr qreal borderWidth = 1.5;
inline constexpr int cornerRadius = radius::r16;
inline constexpr int padV = space::s14;
inline constexpr int padH = space::s16;
} // namespace textField

namespace menu {
inline constexpr int borderWidth = hairline::width;
inline constexpr int padV = space::s6;
inline constexpr int itemPadV = space::s8;
inline constexpr int itemPadH = space::s16;
inline constexpr int separatorHeight = hairline::width;
inline constexpr int separatorMargin = space::s4;
} // namespace menu

namespace toolTip {
inline constexpr int cornerRadius = 10;
inline constexpr int padV = space::s6;
inline constexpr int padH = space::s10;
inline constexpr qreal textPx = font::px12;
} // namespace toolTip

namespace scrollBar {
inline constexpr int thickness = 10;
inline constexpr int handleRadius = 3;
inline constexpr int handleMinLength = space::s32;
inline constexpr int handleMargin = space::s2;
} // namespace scrollBar

// The window's layers: where dialogs, sheets, snack bars and the toast sit.
namespace windowLayers {
inline constexpr int sheetMaxWidth = 640;
inline constexpr int dialogMaxWidth = 560;
inline constexpr int dialogInsetH = space::s40;
inline constexpr int dialogInsetV = space::s24;
inline constexpr int snackMargin = space::s16;
inline constexpr int snackMaxWidth = 560;
// Below the title bar.
inline constexpr int toastGap = space::s12;
} // namespace windowLayers

// The bar of a pushed page: its row under the title bar's strip.
namespace appBar {
inline constexpr int rowHeight = 60;
} // namespace appBar

// A pushed page's app bar: the back button, then the title.
namespace sectionPage {
inline constexpr int leadingInset = space::s6;
inline constexpr int titleGap = space::s4;
inline constexpr int titleInsetWithoutBack = space::s16;
inline constexpr TextStyle title{font::px16, weight::heavy};
} // namespace sectionPage

// A page's scrolling column; its cards' shadows fall inside the side and bottom padding.
namespace pageBody {
inline constexpr int narrowWidth = 720;
inline constexpr int wideWidth = 1080;
inline constexpr int padH = space::s16;
inline constexpr int padTop = 22;
inline constexpr int padBottom = space::s28;
// The ring of a page that is a Tab stop itself, a little inside its edges.
inline constexpr qreal focusRingInset = 2;
inline constexpr qreal focusRingRadius = radius::r12;
} // namespace pageBody

// The rounded bar in the brand gradient beside a page's or a section's title.
namespace accentBar {
inline constexpr int width = 5;
inline constexpr int minHeight = 22;
} // namespace accentBar

namespace pageHeader {
inline constexpr int barMinHeight = 28;
inline constexpr int barGap = space::s12;
inline constexpr TextStyle title{font::px21, weight::black};
inline constexpr qreal titleLineHeight = 1.5;
inline constexpr int titleGap = space::s2;
inline constexpr TextStyle subtitle{font::px13_5, weight::regular};
inline constexpr qreal subtitleLineHeight = 1.75;
inline constexpr int gapBelow = 22;
} // namespace pageHeader

namespace sectionHeader {
inline constexpr int barMinHeight = accentBar::minHeight;
inline constexpr int barGap = space::s10;
inline constexpr TextStyle title{font::px17, weight::black};
inline constexpr qreal lineHeight = 1.6;
inline constexpr TextStyle subtitle{font::px12_5, weight::regular};
inline constexpr int actionGap = space::s12;
inline constexpr int gapBelow = space::s14;
} // namespace sectionHeader

// The kit's card; the hero radius is the brand cards'.
namespace panelCard {
inline constexpr qreal cornerRadius = radius::r20;
inline constexpr qreal heroRadius = radius::r28;
inline constexpr int padding = space::s16;
} // namespace panelCard

namespace actionCard {
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
inline constexpr int iconSide = 44;
inline constexpr int iconGap = space::s12;
inline constexpr int chevronGap = space::s8;
} // namespace actionCard

namespace emptyState {
inline constexpr int padH = space::s24;
inline constexpr int padV = space::s48;
inline constexpr int tileSide = 64;
inline constexpr qreal tileRadius = radius::r20;
inline constexpr qreal tileIconPx = 28;
inline constexpr int tileGap = space::s16;
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr int titleGap = space::s6;
inline constexpr TextStyle message{font::px13_5, weight::regular};
inline constexpr qreal messageLineHeight = 1.8;
inline constexpr int actionGap = space::s20;
} // namespace emptyState

// The brand card of offers and invitations, and its white buttons.
namespace offerCard {
inline constexpr int padding = space::s20;
inline constexpr int iconSide = 48;
inline constexpr qreal iconRadius = radius::r20;
inline constexpr qreal iconFillAlpha = 0.15;
inline constexpr qreal iconPx = 24;
inline constexpr int iconGap = space::s14;
inline constexpr TextStyle eyebrow{font::px13, weight::bold};
inline constexpr qreal eyebrowAlpha = 0.80;
inline constexpr int titleGap = space::s2;
inline constexpr TextStyle title{font::px18, weight::black};
inline constexpr int noteGap = space::s6;
inline constexpr TextStyle quote{font::px13_5, weight::regular};
inline constexpr qreal quoteAlpha = 0.90;
inline constexpr qreal quoteLineHeight = 1.8;
inline constexpr TextStyle footnote{font::px12, weight::regular};
inline constexpr qreal footnoteAlpha = 0.75;
inline constexpr int buttonsGap = space::s18;
inline constexpr int buttonRunGap = space::s8;
} // namespace offerCard

namespace offerButton {
inline constexpr int padH = 22;
inline constexpr int padV = space::s14;
inline constexpr int minSide = 48;
inline constexpr qreal cornerRadius = radius::r16;
inline constexpr qreal labelPx = font::px14;
inline constexpr qreal labelLineHeight = 1.4;
inline constexpr int filledWeight = weight::heavy;
inline constexpr int outlinedWeight = weight::bold;
inline constexpr qreal outlineAlpha = 0.40;
inline constexpr qreal hoverAlpha = 0.08;
inline constexpr qreal focusRingInset = 2;
} // namespace offerButton

// The kit's button in its two sizes.
namespace panelButton {
inline constexpr int smHeight = 40;
inline constexpr qreal smRadius = radius::r12;
inline constexpr qreal smLabelPx = font::px13;
inline constexpr int smPadH = space::s14;
inline constexpr int mdHeight = 48;
inline constexpr qreal mdRadius = radius::r16;
inline constexpr qreal mdLabelPx = font::px14;
inline constexpr int mdPadH = space::s20;
inline constexpr int gap = space::s8;
inline constexpr int iconPx = 17;
inline constexpr int spinnerPx = 16;
inline constexpr qreal spinnerStroke = 2;
inline constexpr int labelWeight = weight::heavy;
inline constexpr qreal labelLineHeight = 1.4;
// Fill on both sides of the ring: at the very edge it would blend with the page beside the button.
inline constexpr qreal focusRingInset = 3;
} // namespace panelButton

// A square icon button; disabled, only its icon dims.
namespace iconAction {
inline constexpr int minSide = 44;
inline constexpr qreal cornerRadius = radius::r14;
inline constexpr int iconPx = 21;
inline constexpr qreal disabledOpacity = 0.38;
} // namespace iconAction

namespace optionTile {
inline constexpr qreal cornerRadius = radius::r16;
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
// Below the tile, outside its tap area.
inline constexpr int gapBelow = space::s8;
inline constexpr int iconSide = 38;
inline constexpr int iconGap = space::s12;
inline constexpr int trailingGap = space::s10;
inline constexpr qreal selectedBorderWidth = 1.5;
} // namespace optionTile

namespace iconBox {
inline constexpr int defaultSide = 40;
inline constexpr qreal cornerRadius = radius::r12;
} // namespace iconBox

namespace iconGlyph {
inline constexpr qreal defaultSize = 24;
} // namespace iconGlyph

namespace chevronIcon {
inline constexpr int size = 22;
} // namespace chevronIcon

namespace appLogo {
inline constexpr int defaultSize = 34;
} // namespace appLogo

// A service's logo, or its letter tile.
namespace serviceLogo {
inline constexpr int defaultSize = 40;
inline constexpr qreal cornerRadius = radius::r16;
// The letters' pixel size as a share of the tile's side.
inline constexpr qreal letterScale = 0.34;
inline constexpr int letterWeight = weight::bold;
} // namespace serviceLogo

namespace loadingSpinner {
inline constexpr int diameter = 28;
inline constexpr qreal stroke = 2.6;
} // namespace loadingSpinner

namespace fieldLabel {
inline constexpr TextStyle text{font::px13, weight::bold};
inline constexpr int gapBelow = space::s6;
} // namespace fieldLabel

namespace infoPanel {
inline constexpr qreal cornerRadius = radius::r16;
inline constexpr int padH = space::s16;
inline constexpr int padV = space::s12;
inline constexpr int gap = space::s12;
} // namespace infoPanel

namespace infoRow {
inline constexpr int padV = space::s12;
inline constexpr int iconSide = 34;
inline constexpr int gap = space::s12;
inline constexpr TextStyle label{font::px13_5, weight::medium};
inline constexpr TextStyle value{font::px13_5, weight::bold};
inline constexpr qreal lineHeight = 1.5;
} // namespace infoRow

namespace labeledValue {
inline constexpr int iconPx = 16;
inline constexpr int gap = space::s8;
inline constexpr TextStyle label{font::px11, weight::bold};
inline constexpr qreal labelLineHeight = 1.5;
} // namespace labeledValue

namespace noticeBox {
inline constexpr qreal cornerRadius = radius::r16;
inline constexpr int padH = space::s16;
inline constexpr int padV = space::s14;
inline constexpr int markPx = 18;
// Lines the mark up with the first line of text.
inline constexpr int markTop = 3;
inline constexpr int markGap = space::s12;
inline constexpr TextStyle title{font::px13_5, weight::heavy};
inline constexpr int titleGap = space::s2;
inline constexpr TextStyle body{font::px13_5, weight::medium};
inline constexpr int boldWeight = weight::heavy;
inline constexpr qreal lineHeight = 1.8;
} // namespace noticeBox

namespace statusBadge {
inline constexpr int padH = space::s10;
inline constexpr int padV = space::s2;
inline constexpr int dotPx = 6;
inline constexpr int dotGap = 5;
inline constexpr int iconPx = 12;
inline constexpr int iconGap = space::s4;
inline constexpr TextStyle label{font::px12, weight::bold};
inline constexpr qreal labelLineHeight = 1.7;
} // namespace statusBadge

namespace twoColumnLayout {
inline constexpr int columnGap = space::s18;
inline constexpr int childGap = space::s14;
} // namespace twoColumnLayout

// The centred dialogs' shared surface and texts.
namespace dialog {
inline constexpr qreal cornerRadius = radius::r28;
inline constexpr TextStyle title{font::px18, weight::heavy};
inline constexpr qreal contentPx = font::px14;
inline constexpr qreal contentLineHeight = 1.75;
inline constexpr qreal shadowOffsetY = 6;
inline constexpr qreal shadowBlur = 18;
} // namespace dialog

namespace confirmDialog {
inline constexpr int padding = space::s24;
inline constexpr int contentGap = space::s16;
inline constexpr int actionsPad = space::s20;
inline constexpr int actionsGap = space::s8;
inline constexpr int minWidth = 320;
inline constexpr int maxWidth = 560;
inline constexpr TextStyle message{dialog::contentPx, weight::regular};
inline constexpr qreal messageLineHeight = 1.85;
// Beyond the message's advance, so a message that fits stays on one line.
inline constexpr int widthSlack = 4;
} // namespace confirmDialog

// The modal bottom sheet: handle, header, then the builder's components.
namespace panelSheet {
inline constexpr int preferredWidth = 640;
inline constexpr int padH = space::s20;
inline constexpr int padTop = space::s10;
inline constexpr int padBottom = space::s16;
inline constexpr int handleGap = space::s16;
inline constexpr int headerGap = space::s16;
inline constexpr int iconSide = 40;
inline constexpr int iconGap = space::s12;
inline constexpr TextStyle title{font::px17, weight::heavy};
inline constexpr TextStyle subtitle{font::px13, weight::regular};
inline constexpr qreal subtitleLineHeight = 1.7;
} // namespace panelSheet

namespace sheetSurface {
inline constexpr qreal topRadius = radius::r28;
} // namespace sheetSurface

namespace sheetHandle {
inline constexpr qreal width = 40;
inline constexpr int height = 4;
} // namespace sheetHandle

namespace blockingLoader {
inline constexpr int boxSize = 72;
inline constexpr qreal cornerRadius = radius::r20;
} // namespace blockingLoader

// The snack bar and the toast, with their optional text action.
namespace snackbar {
inline constexpr int cornerRadius = radius::r16;
inline constexpr int padH = space::s16;
inline constexpr int padV = space::s14;
inline constexpr TextStyle text{font::px13_5, weight::medium};
inline constexpr int maxWidth = 560;
// Beyond the text's advance, so a text that fits stays on one line.
inline constexpr int widthSlack = 2;
inline constexpr int actionGap = space::s8;
// The action's own padding reaches this far into the bar's.
inline constexpr int actionOutset = space::s8;
inline constexpr TextStyle action{font::px13, weight::heavy};
inline constexpr int actionPadH = space::s12;
inline constexpr int actionPadV = space::s6;
inline constexpr int actionMinHeight = 36;
inline constexpr int actionInsetV = space::s6;
inline constexpr int actionPressRadius = radius::r12;
inline constexpr qreal actionPressAlpha = 0.15;
inline constexpr qreal shadowOffsetY = 3;
inline constexpr qreal shadowBlur = 10;
} // namespace snackbar

// The sign-in card: the brand header with its step bars over the step's content.
namespace signInStepCard {
inline constexpr qreal cornerRadius = radius::r28;
inline constexpr int headerPadH = space::s20;
inline constexpr int headerPadTop = space::s24;
inline constexpr int headerPadBottom = space::s20;
inline constexpr TextStyle eyebrow{font::px12_5, weight::bold};
inline constexpr int eyebrowGap = space::s2;
inline constexpr TextStyle title{20, weight::black};
inline constexpr int titleGap = space::s4;
inline constexpr TextStyle stepText{font::px13_5, weight::regular};
inline constexpr qreal stepLineHeight = 1.7;
inline constexpr int barsGap = space::s16;
inline constexpr int barHeight = 4;
inline constexpr qreal barGap = space::s6;
// The alpha of a bar not lit yet.
inline constexpr qreal barDimAlpha = 0.25;
inline constexpr int bodyPadH = space::s20;
inline constexpr int bodyPadTop = space::s20;
inline constexpr int bodyPadBottom = space::s24;
} // namespace signInStepCard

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
inline constexpr int signOutGap = space::s20;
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

// The page's column: the status card, the notices and the advice over the
// list of routes.
namespace proxyPage {
inline constexpr int blockGap = space::s16; // below each block over the list
inline constexpr int rowGap = space::s10;
inline constexpr int spinnerMargin = space::s48; // above and below the loading spinner
} // namespace proxyPage

// The route advice: its notice over the button of the step it offers.
namespace proxyAdviceCard {
inline constexpr int buttonGap = space::s10;
} // namespace proxyAdviceCard

// One route of the proxy page's list, the direct one or a server. The icon
// and the title are the kit's (iconTitleBody).
namespace proxyRouteRow {
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
inline constexpr TextStyle subtitle{font::px12, weight::regular};
inline constexpr int badgeGap = space::s10;
inline constexpr qreal borderWidth = 1;
inline constexpr qreal selectedBorderWidth = 1.5; // the route in use
} // namespace proxyRouteRow

// One route's latency: the toned badge, or a ring while the run has not
// reached the route.
namespace proxyPingBadge {
inline constexpr int ringDiameter = 16;
inline constexpr qreal ringStroke = 2;
} // namespace proxyPingBadge

// ---- cards of announcements, support contacts and status --------------------

// One announcement: its kind's tile, the title with a "new" badge, the body
// and the time.
namespace announcementCard {
// The accent strip along the start edge of a new announcement.
inline constexpr int stripWidth = 3;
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

// The rest of the account page: the gap between its blocks and its stat tiles.
namespace accountPage {
inline constexpr int sectionGap = space::s14;
inline constexpr int tileGap = space::s12;
} // namespace accountPage

namespace statTile {
inline constexpr int padding = space::s16;
inline constexpr TextStyle label{font::px12_5, weight::semibold};
inline constexpr int valueGap = space::s4;
inline constexpr TextStyle value{font::px18, weight::black};
inline constexpr int iconGap = space::s8;
inline constexpr int iconSide = 38;
} // namespace statTile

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

// ---- store: products, checkout, reviews ----------------------------------
namespace store {

namespace productsPage {
inline constexpr int minTileWidth = 340;
inline constexpr int tileGap = space::s16;
inline constexpr int comingSoonGap = space::s10; // above the coming-soon header
inline constexpr int spinnerMargin = space::s48;
} // namespace productsPage

namespace productCard {
inline constexpr int padding = space::s16;
inline constexpr int partGap = space::s12; // between the card's blocks
inline constexpr int logoSize = 40;
inline constexpr int logoBox = 56;
inline constexpr qreal logoBoxRadius = radius::r20;
inline constexpr int logoGap = space::s12;
inline constexpr TextStyle name{font::px16, weight::black};
inline constexpr qreal nameLineHeight = 1.45;
inline constexpr TextStyle typeLabel{font::px12, weight::medium};
inline constexpr int badgeGap = space::s8;
inline constexpr TextStyle description{font::px13_5, weight::regular};
inline constexpr qreal descriptionLineHeight = 1.85;
inline constexpr TextStyle price{font::px15, weight::heavy};
inline constexpr TextStyle listPrice{font::px12, weight::medium};
inline constexpr qreal listPriceAlpha = 0.60;
inline constexpr int listPriceGap = space::s6;
inline constexpr int rowRadius = radius::r14;
inline constexpr int rowPadH = space::s12;
inline constexpr int rowPadV = space::s6;
inline constexpr TextStyle rowText{font::px13, weight::bold};
inline constexpr qreal stripFillAlpha = 0.10;
inline constexpr int stripRadius = radius::r14;
inline constexpr int stripPadH = space::s14;
inline constexpr int stripPadV = space::s10;
inline constexpr TextStyle stripLabel{font::px13, weight::bold};
inline constexpr TextStyle countdown{font::px15, weight::black};
} // namespace productCard

// The checkout's sheets and dialogs.
namespace checkout {
inline constexpr TextStyle tilePrice{font::px14, weight::bold};
inline constexpr TextStyle tileListPrice{font::px11, weight::medium};
inline constexpr TextStyle tileNote{font::px12, weight::bold};
inline constexpr int dialogPadding = space::s24;
inline constexpr int dialogGap = space::s16;
inline constexpr int dialogMinWidth = 320;
inline constexpr int dialogMaxWidth = 520;
inline constexpr TextStyle infoMessage{font::px14, weight::regular};
inline constexpr qreal infoLineHeight = 1.85;
inline constexpr int actionsGap = space::s8;
} // namespace checkout

namespace reviewDialog {
inline constexpr int starSize = 32;
inline constexpr int starBox = 44; // the tap area around each star
inline constexpr int starGap = space::s2;
inline constexpr int commentLines = 4;
inline constexpr int commentMaxChars = 1000;
inline constexpr qreal fieldRadius = radius::r16;
inline constexpr qreal fieldBorder = 1.5;
inline constexpr int fieldPadH = space::s12;
inline constexpr int fieldPadV = space::s10;
inline constexpr TextStyle comment{font::px14, weight::regular};
} // namespace reviewDialog

} // namespace store

// ---- subscriptions: my subscriptions, their cards and banners ---------------
namespace subscriptions {

namespace page {
inline constexpr int minTileWidth = 340;
inline constexpr int tileGap = space::s16;
inline constexpr int bannerGap = space::s12; // below every banner
inline constexpr int hintGap = space::s18;
inline constexpr TextStyle hint{font::px12, weight::regular};
inline constexpr qreal hintLineHeight = 1.7;
} // namespace page

namespace card {
inline constexpr qreal cornerRadius = radius::r20;
inline constexpr int padding = space::s16;
inline constexpr int logoBox = 48;
inline constexpr qreal logoBoxRadius = radius::r20;
inline constexpr int logoSize = 32;
inline constexpr int logoGap = space::s12;
inline constexpr TextStyle title{font::px16, weight::black};
inline constexpr qreal titleLineHeight = 1.45;
inline constexpr int titleMaxLines = 2;
inline constexpr int metaGap = space::s4; // between the title and its line of small items
inline constexpr int metaItemGap = space::s6;
inline constexpr TextStyle typeLabel{font::px12, weight::medium};
inline constexpr int statusGap = space::s8; // before the status badge
inline constexpr int validityGap = space::s16;
inline constexpr TextStyle validity{font::px13, weight::medium};
inline constexpr int validityBoldWeight = weight::heavy;
inline constexpr TextStyle daysLeft{font::px13, weight::heavy};
inline constexpr int barGap = space::s10;
inline constexpr int barHeight = 6;
// A bar with days left never looks empty.
inline constexpr qreal barMinFill = 0.04;
inline constexpr int noticeGap = space::s14;
inline constexpr int buttonsGap = space::s16;
inline constexpr int renewGap = space::s8;
} // namespace card

// The brand strip above the cards that leads to a gift or an invitation.
namespace banner {
inline constexpr int padH = space::s16;
inline constexpr int padV = space::s14;
inline constexpr qreal iconPx = 22;
inline constexpr int iconGap = space::s10;
inline constexpr TextStyle title{font::px14, weight::heavy};
inline constexpr int pillGap = space::s12;
inline constexpr TextStyle pill{font::px12, weight::heavy};
inline constexpr int pillPadH = space::s12;
inline constexpr int pillPadV = space::s4;
} // namespace banner

// The last tile of the grid, which leads to the products.
namespace buyCard {
inline constexpr qreal cornerRadius = radius::r20;
inline constexpr int padding = space::s18;
inline constexpr int iconSide = 48;
inline constexpr qreal iconRadius = radius::r16;
inline constexpr qreal iconPx = 24;
inline constexpr int titleGap = space::s14; // below the icon
inline constexpr TextStyle title{font::px15, weight::black};
inline constexpr int textGap = space::s6;
inline constexpr TextStyle text{font::px13_5, weight::regular};
inline constexpr qreal textLineHeight = 1.8;
inline constexpr int buttonGap = space::s16;
} // namespace buyCard

} // namespace subscriptions

// ---- invoices and payments: their pages and cards -------------------------
namespace moneyCards {
inline constexpr int minTileWidth = 340;
inline constexpr int tileGap = space::s12;
inline constexpr int spinnerMargin = space::s48;
inline constexpr int padding = space::s16;
inline constexpr TextStyle name{font::px15, weight::heavy};
inline constexpr qreal nameLineHeight = 1.45;
inline constexpr int nameMaxLines = 2;
inline constexpr int subLineGap = space::s2; // between the name and the order id or method
inline constexpr TextStyle subLine{font::px11, weight::medium};
inline constexpr int badgeGap = space::s8;
inline constexpr int figuresGap = space::s14;
// A cell's value; the weight drops for values that are not the point (the date).
inline constexpr TextStyle value{font::px15, weight::black};
inline constexpr int plainValueWeight = weight::bold;
inline constexpr qreal valueLineHeight = 1.5;
inline constexpr int trackingGap = space::s10;
inline constexpr qreal trackingIconPx = 14;
inline constexpr int trackingItemGap = space::s6;
inline constexpr TextStyle trackingLabel{font::px12, weight::medium};
inline constexpr TextStyle trackingCode{font::px12_5, weight::semibold};
} // namespace moneyCards

// ---- gifts: offers, the give section and the history ------------------------
namespace gifts {

namespace page {
inline constexpr int minOfferWidth = 340;
inline constexpr int offerGap = space::s16;
inline constexpr int sectionGap = 26; // below the offers, above the history
inline constexpr int columnsBreakpoint = 760;
inline constexpr int historyRowGap = space::s10;
} // namespace page

// A service logo beside a title over a quiet line: plan tiles and history rows.
namespace productRow {
inline constexpr int logoSize = 34;
inline constexpr int logoGap = space::s12;
inline constexpr TextStyle title{font::px14, weight::heavy};
inline constexpr qreal titleLineHeight = 1.5;
inline constexpr TextStyle detail{font::px12, weight::regular};
inline constexpr qreal detailLineHeight = 1.6;
inline constexpr int detailGap = space::s2;
inline constexpr int trailingGap = space::s12;
} // namespace productRow

namespace planTile {
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
inline constexpr qreal selectedBorderWidth = 1.6;
inline constexpr quint32 selectedBorderRgb = 0x865CFF;
inline constexpr int markSide = 20;
inline constexpr qreal markRingWidth = 2;
} // namespace planTile

namespace form {
inline constexpr int padding = space::s16;
inline constexpr int fieldGap = space::s16; // between one field's note and the next label
inline constexpr int noteGap = space::s6;
inline constexpr TextStyle note{font::px12, weight::regular};
inline constexpr qreal noteLineHeight = 1.6;
inline constexpr int noteMaxLines = 2;
inline constexpr TextStyle field{font::px14, weight::regular};
inline constexpr int messageMinLines = 2;
inline constexpr int messageMaxLines = 4;
inline constexpr int errorGap = space::s14;
inline constexpr int buttonGap = space::s16;
inline constexpr int footnoteGap = space::s12;
inline constexpr TextStyle footnote{font::px12, weight::regular};
inline constexpr qreal footnoteLineHeight = 1.7;
} // namespace form

namespace historyRow {
inline constexpr int padH = space::s14;
inline constexpr int padV = space::s12;
inline constexpr int badgeGap = space::s10; // between the logo row and the badge row
} // namespace historyRow

} // namespace gifts

// ---- wallet: balance, top-up and ledger ------------------------------------
namespace wallet {

namespace page {
inline constexpr int ledgerGap = 26; // above the ledger's header
inline constexpr int cardPadding = space::s18;
inline constexpr int spinnerMargin = space::s48;
} // namespace page

// The balance on the brand gradient, over the rewards.
namespace balanceCard {
inline constexpr TextStyle label{font::px13, weight::semibold};
inline constexpr qreal labelAlpha = 0.80;
inline constexpr int figureGap = space::s2;
inline constexpr TextStyle figure{28, weight::black};
inline constexpr qreal figureLineHeight = 1.45;
inline constexpr int iconSide = 48;
inline constexpr qreal iconPx = 24;
inline constexpr qreal iconRadius = radius::r16;
inline constexpr qreal iconFillAlpha = 0.16;
inline constexpr int iconGap = space::s12;
inline constexpr int lineGap = space::s16; // above and below the thin line
inline constexpr qreal lineAlpha = 0.24;
inline constexpr int rewardIconSide = 40;
inline constexpr qreal rewardIconPx = 20;
inline constexpr TextStyle rewardLabel{font::px12_5, weight::semibold};
inline constexpr TextStyle rewardFigure{font::px17, weight::black};
inline constexpr TextStyle rewardNote{font::px12, weight::regular};
inline constexpr qreal rewardNoteLineHeight = 1.6;
} // namespace balanceCard

// How the wallet fills up: the club's percentages in one paragraph.
namespace clubCard {
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr int textGap = space::s8;
inline constexpr TextStyle text{font::px13_5, weight::regular};
inline constexpr qreal lineHeight = 1.85;
inline constexpr int percentWeight = weight::heavy;
} // namespace clubCard

namespace topUpCard {
inline constexpr int iconSide = 40;
inline constexpr int iconGap = space::s12;
inline constexpr TextStyle title{font::px15, weight::heavy};
inline constexpr int chipsGap = space::s16; // above the chips and above the field's label
inline constexpr int chipGap = space::s8;
inline constexpr int fieldHeight = 50;
inline constexpr TextStyle amount{font::px16, weight::bold};
inline constexpr int lineGap = space::s8;
inline constexpr TextStyle line{font::px12_5, weight::medium};
inline constexpr int noticeGap = space::s12;
inline constexpr int buttonGap = space::s16;
} // namespace topUpCard

// The wallet page's choice chip.
namespace pillChip {
inline constexpr TextStyle label{font::px13, weight::bold};
inline constexpr qreal lineHeight = 1.5;
inline constexpr int padH = space::s16;
inline constexpr int padV = 9;
inline constexpr qreal glowAlpha = 0.28;
inline constexpr qreal glowOffsetY = 6;
inline constexpr qreal glowBlur = 14;
} // namespace pillChip

// The ledger: one card of entries with hairlines between them.
namespace transactionRow {
inline constexpr int cardPadV = space::s4; // above the first entry and below the last
inline constexpr int padV = space::s12;
inline constexpr int iconSide = 36;
inline constexpr qreal iconPx = 18;
inline constexpr int iconGap = space::s12;
inline constexpr qreal creditFillAlpha = 0.10;
inline constexpr TextStyle title{font::px14, weight::semibold};
inline constexpr qreal lineHeight = 1.55;
inline constexpr TextStyle detail{font::px12, weight::regular};
inline constexpr int amountGap = space::s12;
inline constexpr TextStyle amount{14.5, weight::black};
inline constexpr TextStyle balanceAfter{font::px12, weight::medium};
} // namespace transactionRow

} // namespace wallet

// The service workspace's chrome: tab strip, options menu, toolbar, new-tab
// picker, toast bar.
namespace workspace {

namespace compactButton {
inline constexpr int side = 42;
inline constexpr qreal iconPx = 20;
} // namespace compactButton

namespace tabStrip {
inline constexpr int wideHeight = 44;
inline constexpr int narrowHeight = 48;
// Kept free beside the chips for the new-tab button.
inline constexpr int newTabReserve = 44;
inline constexpr int wideMinChip = 120;
inline constexpr int wideMaxChip = 230;
inline constexpr int narrowMinChip = 104;
inline constexpr int narrowMaxChip = 190;
} // namespace tabStrip

namespace tabChip {
inline constexpr qreal cornerRadius = radius::r12;
inline constexpr int gapAbove = space::s6;
inline constexpr int gapAfter = space::s2;
inline constexpr int padStart = space::s10;
inline constexpr int leadSide = 18;
inline constexpr qreal spinnerStroke = 2;
inline constexpr qreal spinnerInset = 1.5;
inline constexpr qreal blankIconPx = 17;
inline constexpr int titleGap = space::s8;
inline constexpr qreal titlePx = font::px12_5;
inline constexpr int currentWeight = weight::heavy;
inline constexpr int otherWeight = weight::medium;
// How much of the title's end fades out when it does not fit.
inline constexpr int fadeWidth = 24;
inline constexpr int closeWidth = 32;
inline constexpr int closeHeight = 36;
inline constexpr qreal closeIconPx = 15;
} // namespace tabChip

namespace optionsMenu {
inline constexpr qreal buttonIconPx = 21;
inline constexpr int buttonPad = space::s8;
inline constexpr int entryHeight = 48;
inline constexpr int entryPadH = space::s16;
inline constexpr qreal entryIconPx = 20;
inline constexpr int entryIconGap = space::s12;
inline constexpr qreal entryPx = font::px14;
inline constexpr int titleHeight = 36;
inline constexpr qreal titlePx = font::px12;
} // namespace optionsMenu

namespace toolbar {
inline constexpr int height = 46;
inline constexpr int padH = space::s6;
inline constexpr int pillGap = space::s6;
inline constexpr int pillHeight = 34;
inline constexpr int pillPadH = space::s14;
inline constexpr qreal iconPx = 14;
inline constexpr int iconGap = space::s8;
inline constexpr TextStyle title{font::px13, weight::bold};
inline constexpr int daysGap = space::s8;
inline constexpr TextStyle days{11.5, weight::bold};
} // namespace toolbar

namespace picker {
inline constexpr int padding = space::s20;
inline constexpr int maxContentWidth = 620;
inline constexpr TextStyle title{font::px18, weight::black};
inline constexpr int titleGap = space::s20;
inline constexpr int spinnerTop = space::s40;
inline constexpr int retryGap = space::s14;
inline constexpr TextStyle empty{font::px13, weight::regular};
inline constexpr int cardGap = space::s12;
inline constexpr int shadowRoom = space::s24;
inline constexpr int cardWidth = 140;
inline constexpr qreal cardRadius = radius::r20;
inline constexpr int cardPadH = space::s10;
inline constexpr int cardPadV = space::s16;
inline constexpr int logoSize = 38;
inline constexpr int logoGap = space::s10;
inline constexpr TextStyle cardTitle{font::px13_5, weight::heavy};
inline constexpr int statusGap = space::s4;
inline constexpr TextStyle status{11.5, weight::regular};
inline constexpr qreal fullCardOpacity = disabledLook::opacity;
} // namespace picker

namespace toastBar {
inline constexpr int padStart = space::s14;
inline constexpr int pad = space::s6;
inline constexpr TextStyle message{font::px13, weight::regular};
inline constexpr int maxLines = 2;
inline constexpr TextStyle action{font::px13, weight::bold};
inline constexpr qreal closeIconPx = 18;
inline constexpr qreal closeAlpha = 0.70;
} // namespace toastBar

} // namespace workspace

// The full-tab panels of a service tab: the error panel and the loading overlay.
namespace tabPanels {
inline constexpr int padding = space::s28;
inline constexpr int maxWidth = 420;
inline constexpr int iconSide = 64;
inline constexpr qreal iconRadius = radius::r20;
inline constexpr qreal iconPx = 28;
inline constexpr int iconGap = space::s16;
inline constexpr TextStyle title{font::px18, weight::black};
inline constexpr int titleGap = space::s8;
inline constexpr qreal messageLineHeight = 1.8;
inline constexpr TextStyle message{font::px14, weight::regular};
inline constexpr int buttonsGap = space::s20;
inline constexpr int buttonSpacing = space::s10;
inline constexpr qreal overlayAlpha = 0.82;
inline constexpr int overlayBoxSide = 56;
inline constexpr qreal overlayBoxRadius = radius::r16;
inline constexpr int overlayBoxPadding = 15;
inline constexpr qreal overlayStroke = 2.6;
inline constexpr int overlayLabelGap = space::s12;
inline constexpr TextStyle overlayLabel{font::px14, weight::bold};
inline constexpr int fadeMs = 160;
} // namespace tabPanels

// The chat-backup section and the viewer of one saved conversation.
namespace chatBackup {
inline constexpr int cardGap = space::s12;
inline constexpr int listTileSide = 40;
// The viewer's column and its message bubbles.
inline constexpr int conversationWidth = 640;
inline constexpr qreal bubbleWidthShare = 0.82;
inline constexpr qreal bubbleRadius = radius::r20;
inline constexpr int bubblePadH = space::s14;
inline constexpr int bubblePadV = space::s12;
inline constexpr int bubbleGap = space::s10;
inline constexpr TextStyle bubbleLabel{11.5, weight::heavy};
inline constexpr int bubbleLabelGap = space::s4;
inline constexpr TextStyle bubbleText{font::px14, weight::regular};
inline constexpr int errorTop = space::s40;
} // namespace chatBackup


// ---- organisation: the section's page --------------------------------------
namespace orgPage {
inline constexpr int minTileWidth = 340;
inline constexpr int tileGap = space::s16;
inline constexpr int sectionGap = 26;   // below the invitations, above the memberships
inline constexpr int noticeGap = space::s18;
inline constexpr int columnsBreakpoint = 760;
inline constexpr int cardGap = space::s12;   // between membership cards
inline constexpr int cardPadding = space::s16;
inline constexpr TextStyle cardHeading{font::px15, weight::heavy};
inline constexpr int headingGap = space::s12;
inline constexpr TextStyle stepText{font::px13, weight::regular};
inline constexpr qreal stepLineHeight = 1.7;
inline constexpr int stepBadgeSide = 24;
inline constexpr TextStyle stepBadge{font::px12, weight::heavy};
inline constexpr int stepGap = space::s10;
inline constexpr int planLogoSize = 28;
inline constexpr TextStyle planName{font::px14, weight::bold};
inline constexpr TextStyle planDetail{font::px12, weight::regular};
inline constexpr TextStyle planPrice{font::px14, weight::heavy};
inline constexpr int planRowGap = space::s10;
inline constexpr TextStyle feeLine{font::px12, weight::medium};
inline constexpr TextStyle membershipName{font::px15, weight::heavy};
inline constexpr TextStyle membershipLine{font::px12_5, weight::regular};
inline constexpr qreal membershipLineHeight = 1.6;
inline constexpr int lineGap = space::s6;
inline constexpr TextStyle dialogText{font::px14, weight::regular};
inline constexpr qreal dialogLineHeight = 1.7;
inline constexpr int dialogWidth = 380;
inline constexpr int dialogGap = space::s16;
} // namespace orgPage

// The organisation's conversation history: member chips, the title search
// and one card of chat rows with hairlines between them.
namespace orgHistory {
inline constexpr int chipGap = space::s8;
inline constexpr int chipRunGap = space::s8;
inline constexpr int searchGap = space::s12; // above the search field
inline constexpr int searchMaxLength = 80;
inline constexpr int searchIconPx = 20;
inline constexpr int listGap = space::s14; // above the list, the error or the empty look
inline constexpr qreal cardRadius = radius::r20;
inline constexpr int cardPadH = space::s16;
inline constexpr int cardPadV = space::s4;
inline constexpr int moreGap = space::s12;
inline constexpr int rowPadV = space::s10;
inline constexpr int rowActionGap = space::s8;
inline constexpr TextStyle rowTitle{font::px13_5, weight::bold};
inline constexpr TextStyle rowMeta{font::px12, weight::regular};
inline constexpr qreal rowLineHeight = 1.55;
inline constexpr int rowMaxLines = 2;
} // namespace orgHistory

// The owner's part of the organisation page: figures, accounts, members.
namespace orgAdmin {
inline constexpr int sectionGap = 26;   // above the accounts and the members
inline constexpr int statMinTile = 130;
inline constexpr int statGap = space::s12;
inline constexpr int statPadding = space::s14;
inline constexpr int statIconBox = 34;
inline constexpr int statIconGap = space::s10;
inline constexpr TextStyle statTitle{font::px12_5, weight::medium};
inline constexpr TextStyle statValue{font::px21, weight::black};
inline constexpr TextStyle statHint{font::px11, weight::medium};
inline constexpr qreal statHintLineHeight = 1.5;
inline constexpr int statHintLines = 2;
inline constexpr int accountMinTile = 340;
inline constexpr int accountGap = space::s16;
inline constexpr int cardPadding = space::s16;
inline constexpr int logoSize = 40;
inline constexpr int logoGap = space::s12;
inline constexpr TextStyle accountLabel{font::px15, weight::heavy};
inline constexpr qreal accountLabelLineHeight = 1.45;
inline constexpr int accountLabelLines = 2;
inline constexpr TextStyle productName{font::px12, weight::medium};
inline constexpr int badgeGap = space::s8;
inline constexpr int blockGap = space::s14;   // between the head, the lines, the seats and the buttons
inline constexpr TextStyle statusLine{font::px12_5, weight::regular};
inline constexpr qreal statusLineHeight = 1.6;
inline constexpr TextStyle usageLine{font::px13, weight::bold};
inline constexpr int usageBarGap = space::s8;
inline constexpr int usageBarHeight = 6;
inline constexpr int seatRowPadV = space::s10;
inline constexpr TextStyle rowTitle{font::px13_5, weight::bold};
inline constexpr TextStyle rowDetail{font::px12, weight::regular};
inline constexpr qreal rowLineHeight = 1.5;
inline constexpr qreal seatBadgeMaxShare = 0.45;   // of the window's width
inline constexpr int buttonGap = space::s8;
inline constexpr int historyGap = space::s12;   // below the history button
inline constexpr int membersPadH = space::s16;
inline constexpr int membersPadV = space::s4;
inline constexpr int memberRowPadV = space::s12;
inline constexpr TextStyle sheetText{font::px13_5, weight::regular};
inline constexpr qreal sheetTextLineHeight = 1.7;
inline constexpr int inviteLines = 6;
inline constexpr int nameMaxLength = 40;
} // namespace orgAdmin

// The kit's on/off switch (PanelSwitch): a pill track and a thumb that grows when on.
namespace panelSwitch {
inline constexpr int width = 52;
inline constexpr int height = 32;
inline constexpr int thumbOnSide = 24;
inline constexpr int thumbOffSide = 16;
inline constexpr qreal focusRingOutset = 2;
} // namespace panelSwitch

// The organisation's forms: the request form with its wallet notice, the text
// prompt, the member access editor and the account purchase form.
namespace orgForms {
inline constexpr int cardPadding = space::s20;
inline constexpr TextStyle title{font::px17, weight::heavy};
inline constexpr int titleGap = space::s16;
inline constexpr int noticeGap = space::s18;   // below the wallet or success notice
inline constexpr int fieldGap = space::s14;    // between a field and the next label
inline constexpr int revealMargin = 48;   // above a field brought into view: its label
inline constexpr TextStyle field{font::px14, weight::regular};
inline constexpr int usageMinLines = 4;
inline constexpr int usageMaxLines = 8;
inline constexpr int usageMaxLength = 1500;
inline constexpr int errorGap = space::s14;
inline constexpr int submitGap = space::s20;

namespace walletNotice {
inline constexpr qreal cornerRadius = radius::r20;
inline constexpr qreal fillAlpha = 0.06;
inline constexpr qreal borderAlpha = 0.30;
inline constexpr int padding = space::s16;
inline constexpr int iconSide = 44;
inline constexpr int iconGap = space::s12;
inline constexpr TextStyle headline{font::px15, weight::heavy};
inline constexpr int headlineGap = space::s4;
inline constexpr TextStyle explanation{font::px13, weight::regular};
inline constexpr qreal explanationLineHeight = 1.7;
inline constexpr int barGap = space::s14;
inline constexpr int barHeight = 10;
inline constexpr int amountsGap = space::s8;
inline constexpr TextStyle amounts{font::px12_5, weight::medium};
inline constexpr int amountsSpacing = space::s12;   // least room between the two figures
inline constexpr int topUpGap = space::s14;
} // namespace walletNotice

namespace textPrompt {
inline constexpr int buttonGap = space::s14;
} // namespace textPrompt

namespace accessEditor {
inline constexpr int rowPadV = space::s12;
inline constexpr int rowPadH = space::s8;
inline constexpr qreal rowRadius = radius::r12;   // of the press ink
inline constexpr TextStyle label = rowLabel;
inline constexpr TextStyle hint{font::px12, weight::regular};
inline constexpr qreal hintLineHeight = 1.6;
inline constexpr int hintGap = space::s2;
inline constexpr int switchGap = space::s12;
inline constexpr int dividerGap = space::s6;   // above and below the divider
inline constexpr int saveGap = space::s12;
} // namespace accessEditor

namespace purchase {
inline constexpr int labelGap = space::s10;   // between the plans and the label field
inline constexpr int summaryGap = space::s16;
inline constexpr int summaryRowGap = space::s8;
inline constexpr TextStyle summaryLabel{font::px13, weight::medium};
inline constexpr TextStyle summaryValue{font::px13, weight::bold};
inline constexpr int continueGap = space::s18;
inline constexpr int labelMaxLength = 40;
} // namespace purchase
} // namespace orgForms

} // namespace tokens

} // namespace tarovel
