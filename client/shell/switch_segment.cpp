/*
 * Paints a pill-shaped chip whose look moves smoothly between states. The setters and hover events
 * store a flag and, for selection and hover, start an animation through animateTo(); each
 * animation step merely asks for a repaint, and paintEvent() reads the progress itself. sizeHint()
 * and paintEvent() add up the same paddings, gaps and text widths, so a change to one needs the
 * same change in the other.
 */
#include "client/shell/switch_segment.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/kit_label.h"
#include "client/ui/selectable_button_accessible.h"

#include <QPainter>

#include <cmath>

namespace tarovel {

namespace {
namespace st = tokens::switchSegment;
constexpr int kAnimationMs = 160;

QFont labelFont()
{
    return KitLabel::kitFont(st::label);
}

QFont badgeFont()
{
    return KitLabel::kitFont(st::badge);
}

QEasingCurve easeOut()
{
    // cubic-bezier(0, 0, 0.58, 1): QEasingCurve::OutCubic is a different curve.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// t = 0 gives from and t = 1 gives to, alpha included.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
} // namespace

SwitchSegment::SwitchSegment(const QString &label, Icon icon, QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_icon(icon)
{
    announceAsSelectableButton(this);
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setAccessibleName(label);
    // Both end values start at 0.0 because animateTo() takes endValue() as the resting position
    // before an animation has ever run.
    for (QVariantAnimation *animation : {&m_selection, &m_hover}) {
        animation->setDuration(kAnimationMs);
        animation->setEasingCurve(easeOut());
        animation->setStartValue(0.0);
        animation->setEndValue(0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // clicked() also comes from the selected chip, so the flag filters it. A tap does not select
    // the chip; whoever handles tapped() has to call setSelected().
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_selected)
            emit tapped();
    });
    updateCursor();
}

void SwitchSegment::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // nextCheckState() is empty, so this is where the checked state reported to accessibility
    // follows the selection.
    setChecked(selected);
    animateTo(m_selection, selected ? 1.0 : 0.0);
    updateCursor();
}

void SwitchSegment::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    updateGeometry();
    update();
}

void SwitchSegment::setBadge(std::optional<QString> badge)
{
    if (badge == m_badge)
        return;
    m_badge = std::move(badge);
    updateGeometry();
    update();
}

QSize SwitchSegment::sizeHint() const
{
    qreal w = 2 * (m_narrow ? st::narrowPadding : st::padding) + st::glyphSize;
    if (!m_narrow)
        w += st::labelGap + QFontMetricsF(labelFont()).horizontalAdvance(m_label);
    if (m_badge)
        w += st::badgeGap + QFontMetricsF(badgeFont()).horizontalAdvance(*m_badge);
    // Rounded up so that a fractional text width is not cut: 87.2 becomes 88.
    return {int(std::ceil(w)), st::height};
}

void SwitchSegment::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    // At rest the flag decides, not the animation's value; the animated value counts just while it
    // runs.
    const qreal selected = m_selection.state() == QAbstractAnimation::Running ? m_selection.currentValue().toReal()
                                                                              : (m_selected ? 1.0 : 0.0);
    const qreal hovered = m_hover.state() == QAbstractAnimation::Running ? m_hover.currentValue().toReal()
                                                                         : (m_hovered ? 1.0 : 0.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (selected > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(p.accent, selected));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

    // Selection is mixed in last, so on a fully selected chip the content is white whether hovered
    // or not.
    const QColor idle = mix(p.textMuted, p.text, hovered);
    const QColor content = mix(idle, Qt::white, selected);

    // Laid out from the logical start: glyph, label, badge.
    const bool rtl = isRightToLeft();
    qreal cursor = m_narrow ? st::narrowPadding : st::padding;
    // Returns the next slot of width w and moves the cursor past it. In a box 100 wide with cursor
    // 12 and w 16, the slot starts at 12 left to right, or at 100 - 12 - 16 = 72 right to left.
    const auto place = [&](qreal w) {
        const QRectF r(rtl ? box.width() - cursor - w : cursor, 0, w, box.height());
        cursor += w;
        return r;
    };
    Icons::paint(painter, m_icon, place(st::glyphSize), st::glyphSize, content);

    painter.setPen(content);
    if (!m_narrow) {
        const QFont font = labelFont();
        cursor += st::labelGap;
        painter.setFont(font);
        painter.drawText(place(QFontMetricsF(font).horizontalAdvance(m_label)), Qt::AlignCenter, m_label);
    }
    if (m_badge) {
        const QFont font = badgeFont();
        cursor += st::badgeGap;
        painter.setFont(font);
        painter.drawText(place(QFontMetricsF(font).horizontalAdvance(*m_badge)), Qt::AlignCenter, *m_badge);
    }
}

void SwitchSegment::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    animateTo(m_hover, 1.0);
}

void SwitchSegment::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    animateTo(m_hover, 0.0);
}

void SwitchSegment::animateTo(QVariantAnimation &animation, qreal target)
{
    // Read before stop(), since a stopped animation would give its end value and the look would
    // jump. A hover that is left at 0.4 runs back from 0.4 to 0.0, over the full duration.
    const qreal from = animation.state() == QAbstractAnimation::Running ? animation.currentValue().toReal()
                                                                        : animation.endValue().toReal();
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(target);
    animation.start();
}

void SwitchSegment::updateCursor()
{
    setCursor(m_selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

} // namespace tarovel
