/*
 * Draws a rounded chip whose fill, label colour and glow all follow m_selected. The chip does not
 * select itself: a tap just runs the action, and the owner calls setSelected. The fill is painted
 * here, the text by a child label and the glow by a ShadowUnderlay, which has to be refreshed
 * whenever the selection or the theme changes.
 */
#include "pill_chip.h"

#include "client/ui/focus_ring.h"
#include "client/ui/kit_label.h"
#include "client/ui/shadow_underlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {

namespace st = tokens::wallet::pillChip;

// Built anew on each call, so that it takes the accent of the current palette.
BoxShadow chipGlow()
{
    return BoxShadow{withAlpha(AppPalette::current().accent, st::glowAlpha), QPointF(0, st::glowOffsetY),
                     st::glowBlur, 0};
}

} // namespace

PillChip::PillChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : TappableWidget(parent)
    , m_label(new KitLabel(label, this))
    , m_selected(selected)
{
    m_label->setTextStyle(st::label);
    m_label->setLineHeight(st::lineHeight);
    m_label->setMaxLines(1);
    m_label->setAlignment(Qt::AlignCenter);
    // Given as a function rather than a fixed colour, since the answer changes with the selection
    // and the theme.
    m_label->setColor([this](const AppPalette &) { return labelColor(); });
    // Lets presses on the text through to the chip, which would otherwise miss them.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setKeyActivation(true);
    setAccessibleName(label);

    // No shape means no glow. The radius is half the height, as in paintEvent, so the glow fits
    // the chip's outline.
    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        if (!m_selected)
            return std::nullopt;
        const QRectF box = rect();
        return ShadowUnderlay::Shape{box, box.height() / 2, chipGlow()};
    });
    setAction(std::move(onTap));
}

PillChip::~PillChip() = default;

void PillChip::setLabel(const QString &label)
{
    m_label->setText(label);
    setAccessibleName(label);
    // The new text may need another width, so the layout is told to measure the chip again.
    updateGeometry();
}

QString PillChip::label() const
{
    return m_label->text();
}

void PillChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Set before the refresh, because the glow's callback reads it.
    m_selected = selected;
    m_glow->refresh();
    update();
}

QColor PillChip::labelColor() const
{
    return m_selected ? QColor(Qt::white) : AppPalette::current().text;
}

void PillChip::changeEvent(QEvent *event)
{
    // The glow is the accent's, which the theme changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_glow->refresh();
    TappableWidget::changeEvent(event);
}

void PillChip::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Half the height makes both ends full half circles: a chip 32 high gets a radius of 16.
    const qreal r = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    constexpr qreal border = tokens::hairline::width;
    if (m_selected) {
        p.fillPath(shape, AppPalette::brandGradient().across(box));
        paintInk(p, shape, withAlpha(Qt::white, tokens::pressInk::onFillAlpha));
    } else {
        p.fillPath(shape, pal.surface);
        paintInk(p, shape, withAlpha(pal.accent, tokens::pressInk::alpha));
        // A pen paints half its width on each side of the line, so the outline is moved in by half
        // to stay inside the widget. With a border of 1 and a height of 32 the line's box is 31
        // high and its radius 15.5, still half the height.
        constexpr qreal half = border / 2;
        p.setPen(QPen(pal.divider, border));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
    }
    if (showsFocusRing())
        paintFocusRingInside(p, box, r, border, m_selected ? QColor(Qt::white) : QColor());
}

} // namespace tarovel
