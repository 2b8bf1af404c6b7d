#include "rail_item.h"

#include "eased_value.h"

#include "client/ui/app_palette.h"
#include "client/ui/focus_ring.h"
#include "client/ui/ink_ripple.h"
#include "client/ui/kit_label.h"
#include "client/ui/shadow_underlay.h"
#include "client/ui/status_badge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tarovel {

namespace {

constexpr int kAnimationMs = 160;
constexpr qreal kRadius = 14;

constexpr int kFullPadH = 14;
constexpr int kFullPadV = 8;
constexpr qreal kFullIconPx = 21;
constexpr int kFullIconGap = 12;
constexpr qreal kFullLabelPx = 13.5;
constexpr int kFullLabelWeight = 600;
constexpr int kFullSelectedWeight = 800;
constexpr int kBadgeGap = 8;

constexpr int kCompactPadH = 4;
constexpr int kCompactPadV = 8;
constexpr qreal kCompactIconPx = 22;
constexpr int kCompactIconGap = 4;
constexpr qreal kCompactLabelPx = 10.5;
constexpr int kCompactLabelWeight = 600;
constexpr int kCompactSelectedWeight = 800;
constexpr qreal kDotPx = 8;

constexpr qreal kInkAlpha = 0.12;

} // namespace

RailItem::RailItem(Icon icon, const QString &label, QWidget *parent)
    : SectionButton(label, kAnimationMs, QEasingCurve::Linear, parent)
    , m_icon(icon)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_hover = new EasedValue(kAnimationMs, QEasingCurve::Linear, this);

    m_label = new KitLabel(label, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setMaxLines(2);
    m_label->setColor([this](const AppPalette &) { return contentColor(); });
    for (EasedValue *value : {selectionEasing(), m_hover})
        connect(value, &EasedValue::stepped, m_label, qOverload<>(&QWidget::update));

    m_badge = new StatusBadge({}, Tone::danger, this);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        if (!isSelected())
            return std::nullopt;
        return ShadowUnderlay::Shape{QRectF(rect()), kRadius, AppPalette::brandGlow()};
    });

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
    m_label->setPixelSize(m_compact ? kCompactLabelPx : kFullLabelPx);
    if (m_compact)
        m_label->setWeight(isSelected() ? kCompactSelectedWeight : kCompactLabelWeight);
    else
        m_label->setWeight(isSelected() ? kFullSelectedWeight : kFullLabelWeight);
    m_label->setAlignment(m_compact ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeading | Qt::AlignVCenter));
    m_badge->setVisible(!m_compact && m_hasBadge);
    updateGeometry();
    place();
    update();
}

int RailItem::labelWidth(int width) const
{
    if (m_compact)
        return std::max(0, width - 2 * kCompactPadH);
    int w = width - 2 * kFullPadH - int(kFullIconPx) - kFullIconGap;
    if (!m_badge->isHidden())
        w -= m_badge->sizeHint().width() + kBadgeGap;
    return std::max(0, w);
}

int RailItem::heightForWidth(int width) const
{
    const int labelHeight = m_label->heightForWidth(labelWidth(width));
    if (m_compact)
        return std::max(kCompactMinHeight, kCompactPadV + int(kCompactIconPx) + kCompactIconGap + labelHeight + kCompactPadV);
    const int badgeHeight = m_badge->isHidden() ? 0 : m_badge->sizeHint().height();
    return std::max({kFullMinHeight, labelHeight + 2 * kFullPadV, badgeHeight + 2 * kFullPadV});
}

QSize RailItem::sizeHint() const
{
    const int width = m_compact ? 72 : 240;
    return {width, heightForWidth(width)};
}

QSize RailItem::minimumSizeHint() const
{
    return {0, m_compact ? kCompactMinHeight : kFullMinHeight};
}

QRectF RailItem::iconRect() const
{
    if (m_compact)
        return {(width() - kCompactIconPx) / 2, qreal(kCompactPadV), kCompactIconPx, kCompactIconPx};
    const qreal x = isRightToLeft() ? width() - kFullPadH - kFullIconPx : kFullPadH;
    return {x, (height() - kFullIconPx) / 2, kFullIconPx, kFullIconPx};
}

void RailItem::place()
{
    const bool rtl = isRightToLeft();
    const int lw = labelWidth(width());
    const int lh = m_label->heightForWidth(lw);
    if (m_compact) {
        const int top = kCompactPadV + int(kCompactIconPx) + kCompactIconGap;
        m_label->setGeometry(kCompactPadH, top, lw, lh);
        return;
    }
    const int start = kFullPadH + int(kFullIconPx) + kFullIconGap;
    const int labelX = rtl ? width() - start - lw : start;
    m_label->setGeometry(labelX, (height() - lh) / 2, lw, lh);
    if (!m_badge->isHidden()) {
        const QSize bs = m_badge->sizeHint();
        const int badgeX = rtl ? kFullPadH : width() - kFullPadH - bs.width();
        m_badge->setGeometry(badgeX, (height() - bs.height()) / 2, bs.width(), bs.height());
    }
}

QColor RailItem::contentColor() const
{
    const AppPalette &p = AppPalette::current();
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
    shape.addRoundedRect(box, kRadius, kRadius);

    if (hovered > 0 && selected < 1)
        painter.fillPath(shape, withAlpha(p.surfaceMuted, hovered * (1 - selected)));
    if (selected > 0) {
        painter.setOpacity(selected);
        painter.fillPath(shape, AppPalette::brandGradient().across(box));
        painter.setOpacity(1);
    }
    ink()->paint(painter, shape, selected > 0.5 ? withAlpha(QColor(Qt::white), kInkAlpha + 0.06) : withAlpha(p.accent, kInkAlpha));

    const QRectF glyph = iconRect();
    Icons::paint(painter, m_icon, glyph, m_compact ? kCompactIconPx : kFullIconPx, contentColor());

    if (showsBadgeDot()) {
        const qreal x = isRightToLeft() ? glyph.left() - kDotPx / 2 : glyph.right() - kDotPx / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.danger);
        painter.drawEllipse(QRectF(x, glyph.top() - kDotPx / 4, kDotPx, kDotPx));
    }

    if (showsFocusRing())
        paintFocusRing(painter, box.adjusted(0.75, 0.75, -0.75, -0.75), kRadius);
}

void RailItem::resizeEvent(QResizeEvent *event)
{
    SectionButton::resizeEvent(event);
    place();
}

void RailItem::enterEvent(QEnterEvent *event)
{
    SectionButton::enterEvent(event);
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
