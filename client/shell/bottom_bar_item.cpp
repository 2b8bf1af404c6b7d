/*
 * Paints one section button as a pill with a glyph, over a label of at most two lines. The look
 * hangs on a single number, selection(), which runs from 0 (plain) to 1 (selected): pill width,
 * shadow, gradient, glyph opacity and label colour are worked out from it on each paint, so they
 * move in step. Painting goes from back to front: ink, shadow, gradient, glyphs, label, focus
 * ring.
 */
#include "bottom_bar_item.h"

#include "eased_value.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/focus_ring.h"
#include "client/ui/ink_ripple.h"
#include "client/ui/kit_label.h"
#include "client/ui/shadow_cache.h"
#include "client/ui/tappable_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace tarovel {

namespace {

namespace st = tokens::bottomBarItem;

constexpr int kAnimationMs = 240;
constexpr qreal kIconPx = tokens::shellEntry::glyphPx;
constexpr int kLabelLines = 2;

const BoxShadow &pillShadow()
{
    // Built once and shared by the items; paintEvent() fades a copy, so this one keeps its full
    // strength.
    static const BoxShadow shadow{QColor(0x6C, 0x35, 0xF2, 64), QPointF(0, st::pillShadowY), st::pillShadowBlur, 0};
    return shadow;
}

// Flutter's easeOutCubic; QEasingCurve::OutCubic is a slightly different curve.
QEasingCurve easeOutCubic()
{
    // The spline starts at (0, 0) implicitly; the two control points and the end point (1, 1)
    // complete its single segment.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}

} // namespace

BottomBarItem::BottomBarItem(const QString &label, Icon icon, Icon selectedIcon, QWidget *parent)
    : SectionButton(label, kAnimationMs, easeOutCubic(), parent)
    , m_label(label)
    , m_icon(icon)
    , m_selectedIcon(selectedIcon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    clickOnReturn(this);
}

qreal BottomBarItem::pillWidth() const
{
    return EasedValue::lerp(st::pillWidth, st::pillSelectedWidth, selection());
}

QSize BottomBarItem::sizeHint() const
{
    return {st::widthHint, st::columnHeight};
}

QSize BottomBarItem::minimumSizeHint() const
{
    // Asks for the selected width even while unselected, so the pill has room to widen without the
    // layout having to change.
    return {st::pillSelectedWidth, st::columnHeight};
}

QRectF BottomBarItem::pillRect() const
{
    // The column is centred in whatever height the bar gives the item.
    const qreal top = (height() - st::columnHeight) / 2.0;
    const qreal w = pillWidth();
    return {(width() - w) / 2, top, w, qreal(st::pillHeight)};
}

void BottomBarItem::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    const qreal s = selection();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath inkShape;
    const QPointF centre(width() / 2.0, height() / 2.0);
    inkShape.addEllipse(centre, st::inkRadius, st::inkRadius);
    // Drawn before the pill, so the gradient covers the ink as the selection comes in.
    ink()->paint(painter, inkShape, p.accentSoft);

    const QRectF pill = pillRect();
    const qreal radius = pill.height() / 2;
    if (s > 0) {
        BoxShadow shadow = pillShadow();
        // Scales the shadow's own alpha instead of replacing it: 64 of 255 is about 0.25, so
        // halfway through the fade it is painted at about 0.125.
        shadow.color.setAlphaF(shadow.color.alphaF() * s);
        ShadowCache::paint(painter, pill, radius, shadow);
        QPainterPath shape;
        shape.addRoundedRect(pill, radius, radius);
        painter.setOpacity(s);
        painter.fillPath(shape, AppPalette::brandGradient().across(pill));
        painter.setOpacity(1);
    }

    // The glyphs cross-fade: the plain one in the muted colour out, the
    // selected one in white in.
    const QRectF glyph((width() - kIconPx) / 2, pill.top() + (st::pillHeight - kIconPx) / 2, kIconPx, kIconPx);
    // The two opacities add up to 1: at s = 0.25 the plain glyph is painted at 0.75 and the
    // selected one at 0.25. At either end one of them is skipped altogether.
    if (s < 1) {
        painter.setOpacity(1 - s);
        Icons::paint(painter, m_icon, glyph, kIconPx, p.textMuted);
    }
    if (s > 0) {
        painter.setOpacity(s);
        Icons::paint(painter, m_selectedIcon, glyph, kIconPx, Qt::white);
    }
    painter.setOpacity(1);

    // A text style can't be blended like a colour, so it switches at the halfway point while the
    // pen colour below keeps easing.
    const TextStyle style = s >= 0.5 ? st::selectedLabel : st::label;
    const QFont font = KitLabel::kitFont(style);
    painter.setFont(font);
    painter.setPen(EasedValue::mix(p.textMuted, p.accent, s));
    const qreal lineStep = style.px * st::labelLineHeight;
    const QRectF textBox(st::labelInset, pill.bottom() + st::labelGap, width() - 2 * st::labelInset,
                         lineStep * kLabelLines);
    QTextLayout layout(m_label, font);
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QFontMetricsF metrics(font);
    qreal y = 0;
    int lines = 0;
    // Stops after two lines or when the text runs out. Words beyond the second line are never laid
    // out, so a long label is cut without an ellipsis.
    while (lines < kLabelLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textBox.width());
        // Centres the font's height in the line step. A font taller than the step gets a negative
        // offset: with a step of 16 and a height of 20 the line starts 2 above its slot.
        line.setPosition(QPointF(0, y + (lineStep - metrics.height()) / 2));
        y += lineStep;
        ++lines;
    }
    layout.endLayout();
    painter.save();
    // The clip reaches a little below the two line slots, leaving room for glyph parts that hang
    // under the last one.
    painter.setClipRect(textBox.adjusted(0, 0, 0, st::labelClipSlack));
    layout.draw(&painter, textBox.topLeft());
    painter.restore();

    // Inside the pill: round it, the ring would be cut off at the item's top
    // edge, where the pill sits in the bar. White on the selected pill, where
    // the accent would sink into the gradient.
    if (showsFocusRing()) {
        // The radius shrinks by the same amount as the rectangle, which keeps the ring's ends
        // concentric with the pill's.
        constexpr qreal half = tokens::focusRing::width / 2;
        paintFocusRing(painter, pill.adjusted(half, half, -half, -half), radius - half,
                       s > 0.5 ? QColor(Qt::white) : QColor());
    }
}

} // namespace tarovel
