/*
 * Paints a rounded card around at most one child, with the fill, border and shadow chosen by the
 * card's variant. Colours are looked up in AppPalette while painting, and the shadow comes from a
 * ShadowUnderlay that asks the card for its shape through a callback. Changes that affect that
 * shape must therefore refresh the underlay as well as repaint the card, while border changes need
 * only the repaint.
 */
#include "panel_card.h"

#include "focus_ring.h"
#include "shadow_underlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::panelCard;
} // namespace

void paintBrandCircle(QPainter &painter, const QRectF &box)
{
    namespace circle = tokens::brandCircle;
    // Pen and brush stay changed on return; the card's paintEvent() brackets the call with save()
    // and restore().
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, circle::alpha));
    painter.drawEllipse(
        QRectF(box.left() - circle::leftOutside, box.top() - circle::topOutside, circle::diameter, circle::diameter));
}

PanelCard::PanelCard(CardVariant variant, QWidget *parent)
    : TappableWidget(parent)
    , m_variant(variant)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(st::padding, st::padding, st::padding, st::padding);
    m_layout->setSpacing(0);
    setFocusableWhileInteractive(true);
    // The callback reads the size, variant and radius when it is called, so no copy of them has to
    // be kept in step. A soft card returns no shape.
    m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        switch (m_variant) {
        case CardVariant::normal: return ShadowUnderlay::Shape{QRectF(rect()), m_radius, AppPalette::current().shadowSmall};
        case CardVariant::brand: return ShadowUnderlay::Shape{QRectF(rect()), m_radius, AppPalette::brandCardGlow()};
        case CardVariant::soft: return std::nullopt;
        }
        return std::nullopt;
    });
}

PanelCard::~PanelCard() = default;

void PanelCard::setChild(QWidget *child)
{
    // Without this return, passing the current child again would delete it and then add the
    // dangling pointer to the layout.
    if (child == m_child)
        return;
    if (m_child) {
        m_layout->removeWidget(m_child);
        delete m_child;
    }
    m_child = child;
    if (m_child)
        m_layout->addWidget(m_child);
}

void PanelCard::setPadding(const QMargins &padding)
{
    m_layout->setContentsMargins(padding);
}

void PanelCard::setPadding(int horizontal, int vertical)
{
    setPadding(QMargins(horizontal, vertical, horizontal, vertical));
}

void PanelCard::setVariant(CardVariant variant)
{
    m_variant = variant;
    refresh();
}

void PanelCard::setBorderColor(PaletteColor colour)
{
    m_borderColor = std::move(colour);
    update();
}

void PanelCard::setBorderWidth(qreal width)
{
    // Zero or less draws no border. The width does not move the child, whose place depends on the
    // padding alone.
    m_borderWidth = width;
    update();
}

void PanelCard::setRadius(qreal radius)
{
    m_radius = radius;
    refresh();
}

void PanelCard::refresh()
{
    m_shadow->refresh();
    update();
}

void PanelCard::resizeEvent(QResizeEvent *event)
{
    TappableWidget::resizeEvent(event);
    // The shape is built from rect(), so it goes stale with each new size.
    m_shadow->refresh();
}

void PanelCard::changeEvent(QEvent *event)
{
    // The theme switch repaints via a palette change on the application.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_shadow->refresh();
    TappableWidget::changeEvent(event);
}

void PanelCard::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);

    switch (m_variant) {
    case CardVariant::normal: p.fillPath(shape, pal.surface); break;
    case CardVariant::soft: p.fillPath(shape, pal.softCardGradient.across(box)); break;
    case CardVariant::brand: {
        p.fillPath(shape, AppPalette::brandGradient().across(box));
        // The clip must end with the circle, or it would also cut the ink, border and focus ring
        // drawn later.
        p.save();
        p.setClipPath(shape);
        paintBrandCircle(p, box);
        p.restore();
        break;
    }
    }

    paintInk(p, shape, withAlpha(pal.accent, tokens::pressInk::alpha));

    // Normal cards have a border by default, soft ones only once a colour is set, and brand cards
    // none.
    const bool border = m_variant == CardVariant::normal || (m_variant == CardVariant::soft && m_borderColor);
    const bool drawsBorder = border && m_borderWidth > 0;
    if (drawsBorder) {
        const QColor colour = m_borderColor ? m_borderColor(pal) : pal.divider;
        // A stroke is centred on its path, so the path moves in by half the width. With width 2
        // and radius 20 it is inset by 1 with radius 19, and the outer edge of the stroke meets
        // the card's own outline.
        const qreal half = m_borderWidth / 2;
        p.setPen(QPen(colour, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
    }
    if (showsFocusRing()) {
        // The accent would sink into the brand gradient.
        const QColor ring = m_variant == CardVariant::brand ? QColor(Qt::white) : QColor();
        paintFocusRingInside(p, box, m_radius, drawsBorder ? m_borderWidth : 0, ring);
    }
}

} // namespace tarovel
