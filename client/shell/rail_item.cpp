/*
 * Paints the entry's fills, ink, glyph, dot and focus ring itself, and leaves the text and the
 * full badge to child widgets placed by hand, without a layout. Changes of form, badge or
 * selection go through refreshLook, which restyles the children, asks for a new height and places
 * them again. labelWidth serves both measuring and placing, so the two agree. Two eased values,
 * selection from the base class and hover from here, blend the colours, while the plain flags
 * switch at once.
 */
#include "rail_item.h"

#include "eased_value.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/focus_ring.h"
#include "client/ui/ink_ripple.h"
#include "client/ui/kit_label.h"
#include "client/ui/shadow_underlay.h"
#include "client/ui/status_badge.h"
#include "client/ui/tappable_widget.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tarovel {

namespace {

namespace st = tokens::railItem;

constexpr int kAnimationMs = 160;
constexpr qreal kFullIconPx = tokens::shellEntry::glyphPx;
constexpr qreal kInkAlpha = 0.12;

} // namespace

RailItem::RailItem(Icon icon, const QString &label, QWidget *parent)
    : SectionButton(label, kAnimationMs, QEasingCurve::Linear, parent)
    , m_icon(icon)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    clickOnReturn(this);

    // Created before the label, whose colour callback reads it through contentColor.
    m_hover = new EasedValue(kAnimationMs, QEasingCurve::Linear, this);

    m_label = new KitLabel(label, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setMaxLines(2);
    m_label->setColor([this](const AppPalette &) { return contentColor(); });
    // The label is a widget of its own and its colour depends on both eased values, so it has to
    // repaint at every step of either.
    for (EasedValue *value : {selectionEasing(), m_hover})
        connect(value, &EasedValue::stepped, m_label, qOverload<>(&QWidget::update));

    m_badge = new StatusBadge({}, Tone::danger, this);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        // The glow follows the selected flag and not the eased value, so it has no half-way state;
        // selectionChanged refreshes it.
        if (!isSelected())
            return std::nullopt;
        return ShadowUnderlay::Shape{QRectF(rect()), st::cornerRadius, AppPalette::brandGlow()};
    });

    // Comes last because it uses the label and the badge, and gives a new entry its full,
    // unselected style.
    refreshLook();
}

void RailItem::setIcon(Icon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void RailItem::setLabel(const QString &label)
{
    if (label == m_label->text())
        return;
    m_label->setText(label);
    setAccessibleName(label);
    // A new text may wrap differently and need another height. place follows directly because the
    // parent may leave the size as it is, and then no resize event would move the label.
    updateGeometry();
    place();
}

QString RailItem::label() const
{
    return m_label->text();
}

void RailItem::selectionChanged()
{
    refreshLook();
    m_glow->refresh();
}

void RailItem::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refreshLook();
}

void RailItem::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    update();
    m_label->update();
}

void RailItem::setBadge(const QString &text, Tone tone, bool dot)
{
    m_badge->setLabel(text);
    m_badge->setTone(tone);
    m_badge->setDot(dot);
    // Kept apart from the badge widget's visibility, since the compact form hides the widget but
    // still has to know that there is a badge to show as a dot.
    m_hasBadge = true;
    refreshLook();
}

void RailItem::clearBadge()
{
    m_hasBadge = false;
    refreshLook();
}

std::optional<QString> RailItem::badgeText() const
{
    // With a badge set, exactly one of badgeText and showsBadgeDot reports it, depending on the
    // form.
    if (m_compact || !m_hasBadge)
        return std::nullopt;
    return m_badge->label();
}

bool RailItem::showsBadgeDot() const
{
    return m_compact && m_hasBadge;
}

void RailItem::refreshLook()
{
    // Selection changes the label's style as well as its colour, so the text can wrap differently
    // and the height is asked for again below.
    const TextStyle style = m_compact ? (isSelected() ? st::compactSelectedLabel : st::compactLabel)
                                      : (isSelected() ? st::fullSelectedLabel : st::fullLabel);
    m_label->setPixelSize(style.px);
    m_label->setWeight(style.weight);
    m_label->setAlignment(m_compact ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeading | Qt::AlignVCenter));
    // Must come before updateGeometry and place: labelWidth, heightForWidth and place all read the
    // badge's hidden flag to decide whether to leave room for it.
    m_badge->setVisible(!m_compact && m_hasBadge);
    updateGeometry();
    place();
    update();
}

// Works from the width passed in, not the current one, because layouts ask heightForWidth about
// widths the entry does not have yet. The result stops at 0 when the padding, glyph and badge use
// up everything.
int RailItem::labelWidth(int width) const
{
    if (m_compact)
        return std::max(0, width - 2 * st::compactPadH);
    int w = width - 2 * st::fullPadH - int(kFullIconPx) - st::fullIconGap;
    // isHidden is the badge's own flag, so the measure is right even before the rail is shown.
    if (!m_badge->isHidden())
        w -= m_badge->sizeHint().width() + st::badgeGap;
    return std::max(0, w);
}

int RailItem::heightForWidth(int width) const
{
    const int labelHeight = m_label->heightForWidth(labelWidth(width));
    if (m_compact)
        return std::max(st::compactMinHeight,
                        st::compactPadV + int(st::compactIconPx) + st::compactIconGap + labelHeight + st::compactPadV);
    const int badgeHeight = m_badge->isHidden() ? 0 : m_badge->sizeHint().height();
    // Glyph, label and badge stand side by side, so the tallest need wins; the compact form stacks
    // glyph and label and adds their heights instead.
    return std::max({st::fullMinHeight, labelHeight + 2 * st::fullPadV, badgeHeight + 2 * st::fullPadV});
}

QSize RailItem::sizeHint() const
{
    const int width = m_compact ? st::compactWidthHint : st::fullWidthHint;
    return {width, heightForWidth(width)};
}

QSize RailItem::minimumSizeHint() const
{
    // A minimum width of 0 lets the rail squeeze the entry as far as it likes.
    return {0, m_compact ? st::compactMinHeight : st::fullMinHeight};
}

QRectF RailItem::iconRect() const
{
    if (m_compact)
        return {(width() - st::compactIconPx) / 2, qreal(st::compactPadV), st::compactIconPx, st::compactIconPx};
    const qreal x = isRightToLeft() ? width() - st::fullPadH - kFullIconPx : st::fullPadH;
    return {x, (height() - kFullIconPx) / 2, kFullIconPx, kFullIconPx};
}

// The children have no layout to mirror them, so right-to-left is worked out by hand. The compact
// form returns early: its label spans the width between the paddings and its badge is hidden.
void RailItem::place()
{
    const bool rtl = isRightToLeft();
    const int lw = labelWidth(width());
    const int lh = m_label->heightForWidth(lw);
    if (m_compact) {
        const int top = st::compactPadV + int(st::compactIconPx) + st::compactIconGap;
        m_label->setGeometry(st::compactPadH, top, lw, lh);
        return;
    }
    const int start = st::fullPadH + int(kFullIconPx) + st::fullIconGap;
    // With a width of 240, a start of 50 and a label 120 wide, the label begins at 50
    // left-to-right and at 240 - 50 - 120 = 70 right-to-left, leaving 50 on the glyph's side both
    // ways.
    const int labelX = rtl ? width() - start - lw : start;
    m_label->setGeometry(labelX, (height() - lh) / 2, lw, lh);
    if (!m_badge->isHidden()) {
        const QSize bs = m_badge->sizeHint();
        const int badgeX = rtl ? st::fullPadH : width() - st::fullPadH - bs.width();
        m_badge->setGeometry(badgeX, (height() - bs.height()) / 2, bs.width(), bs.height());
    }
}

QColor RailItem::contentColor() const
{
    const AppPalette &p = AppPalette::current();
    // Hover only matters without a colour of its own; an entry given one by setColor keeps it
    // until selection blends it towards white.
    const QColor idle = m_color ? m_color(p) : EasedValue::mix(p.textMuted, p.text, m_hover->value());
    return EasedValue::mix(idle, Qt::white, selection());
}

void RailItem::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    const qreal selected = selection();
    const qreal hovered = m_hover->value();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, st::cornerRadius, st::cornerRadius);

    // The hover fill gives way as the gradient comes in: fully hovered and a quarter selected, it
    // has alpha 0.75 under a gradient at opacity 0.25.
    if (hovered > 0 && selected < 1)
        painter.fillPath(shape, withAlpha(p.surfaceMuted, hovered * (1 - selected)));
    if (selected > 0) {
        painter.setOpacity(selected);
        painter.fillPath(shape, AppPalette::brandGradient().across(box));
        // Without this reset the ink, glyph, dot and ring would fade along with the gradient.
        painter.setOpacity(1);
    }
    // Past the half-way point the ink turns white and a little stronger, 0.18 instead of 0.12, to
    // show on the gradient. The focus ring switches at the same point.
    ink()->paint(painter, shape, selected > 0.5 ? withAlpha(QColor(Qt::white), kInkAlpha + 0.06) : withAlpha(p.accent, kInkAlpha));

    const QRectF glyph = iconRect();
    Icons::paint(painter, m_icon, glyph, m_compact ? st::compactIconPx : kFullIconPx, contentColor());

    if (showsBadgeDot()) {
        // Centres the dot on the glyph's trailing edge, the left one in right-to-left, and lifts
        // it a quarter of its size above the top.
        const qreal x = isRightToLeft() ? glyph.left() - st::dotPx / 2 : glyph.right() - st::dotPx / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.danger);
        painter.drawEllipse(QRectF(x, glyph.top() - st::dotPx / 4, st::dotPx, st::dotPx));
    }

    // White on the selected entry: the accent would sink into its gradient.
    constexpr qreal inset = tokens::shellEntry::focusRingInset;
    if (showsFocusRing())
        paintFocusRing(painter, box.adjusted(inset, inset, -inset, -inset), st::cornerRadius,
                       selected > 0.5 ? QColor(Qt::white) : QColor());
}

void RailItem::resizeEvent(QResizeEvent *event)
{
    SectionButton::resizeEvent(event);
    place();
}

void RailItem::enterEvent(QEnterEvent *event)
{
    SectionButton::enterEvent(event);
    // The flag flips at once for isHovered, while the painted fill follows the eased value.
    m_hovered = true;
    m_hover->animateTo(1.0);
}

void RailItem::leaveEvent(QEvent *event)
{
    SectionButton::leaveEvent(event);
    m_hovered = false;
    m_hover->animateTo(0.0);
}

} // namespace tarovel
