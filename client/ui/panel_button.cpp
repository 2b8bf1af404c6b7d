/*
 * Draws a button in one of four variants and two sizes, with its label, icon and spinner as child
 * widgets. The variant, size, icon, loading and expand setters record their value and call
 * refresh(), which derives height, visibility, size policy, opacity and glow from the whole state,
 * so these setters can be called in any order. Colours are worked out on demand from the variant
 * and the current palette.
 */
#include "panel_button.h"

#include "icon_glyph.h"
#include "kit_label.h"
#include "loading_spinner.h"
#include "shadow_underlay.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {
struct SizeMetrics
{
    int height;
    qreal radius;
    qreal labelPx;
    int padding;
};

namespace st = tokens::panelButton;

constexpr SizeMetrics kSmall{st::smHeight, st::smRadius, st::smLabelPx, st::smPadH};
constexpr SizeMetrics kMedium{st::mdHeight, st::mdRadius, st::mdLabelPx, st::mdPadH};
constexpr int kLabelMaxLines = 2;
const QColor kDarkDangerLabel(0x17, 0x17, 0x1E);

// Any value but sm gets the medium set. Both sets have static storage, so callers may keep the
// reference.
const SizeMetrics &metrics(PanelButtonSize size)
{
    return size == PanelButtonSize::sm ? kSmall : kMedium;
}
} // namespace

PanelButton::PanelButton(const QString &label, PanelButtonVariant variant, PanelButtonSize size, QWidget *parent)
    : TappableWidget(parent)
    , m_variant(variant)
    , m_size(size)
    , m_row(new QHBoxLayout(this))
    , m_spinner(new LoadingSpinner(this))
    , m_iconBefore(new IconGlyph(Icon::none, st::iconPx, {}, this))
    , m_label(new KitLabel(label, this))
    , m_iconAfterGlyph(new IconGlyph(Icon::none, st::iconPx, {}, this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    // The children get this function, not a fixed colour: it ignores the palette passed in and
    // asks labelColor(), so a later variant or colour change needs no new setColor() calls on
    // them.
    const PaletteColor ink = [this](const AppPalette &) { return labelColor(); };
    m_spinner->setDiameter(st::spinnerPx);
    m_spinner->setStrokeWidth(st::spinnerStroke);
    m_spinner->setColor(ink);
    m_spinner->setFixedSize(st::spinnerPx, st::spinnerPx);
    m_iconBefore->setColor(ink);
    m_iconAfterGlyph->setColor(ink);
    m_label->setColor(ink);
    m_label->setWeight(st::labelWeight);
    m_label->setLineHeight(st::labelLineHeight);
    m_label->setMaxLines(kLabelMaxLines);
    m_label->setAlignment(Qt::AlignCenter);

    m_row->setSpacing(st::gap);
    // Equal stretches at both ends keep the content centred when the button is wider than it
    // needs.
    m_row->addStretch();
    m_row->addWidget(m_spinner);
    m_row->addWidget(m_iconBefore);
    m_row->addWidget(m_label);
    m_row->addWidget(m_iconAfterGlyph);
    m_row->addStretch();

    m_opacity->setOpacity(tokens::disabledLook::opacity);
    setGraphicsEffect(m_opacity);
    setFocusPolicy(Qt::StrongFocus);
    setKeyActivation(true);
    setDisabledWhileInert(true);
    // The shape is computed when the function is called, from the size and variant of that moment;
    // nullopt means no glow.
    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        if (!hasGlow())
            return std::nullopt;
        return ShadowUnderlay::Shape{QRectF(rect()), radius(), AppPalette::brandGlow()};
    });
    refresh();
}

PanelButton::~PanelButton() = default;

void PanelButton::setLabel(const QString &label)
{
    m_label->setText(label);
    // The new text may change the width the button asks for, which the parent layout has to learn;
    // nothing refresh() derives depends on the text.
    updateGeometry();
}

QString PanelButton::label() const
{
    return m_label->text();
}

void PanelButton::actionChanged()
{
    refresh();
}

void PanelButton::setVariant(PanelButtonVariant variant)
{
    m_variant = variant;
    refresh();
}

void PanelButton::setButtonSize(PanelButtonSize size)
{
    m_size = size;
    refresh();
}

void PanelButton::setIcon(Icon icon)
{
    m_icon = icon;
    refresh();
}

void PanelButton::setIconAfter(bool after)
{
    m_iconAfter = after;
    refresh();
}

void PanelButton::setLoading(bool loading)
{
    // Set before refresh(), which reads the loading and interactive states.
    setTapsHeld(loading);
    refresh();
}

void PanelButton::setExpand(bool expand)
{
    m_expand = expand;
    refresh();
}

void PanelButton::setColor(PaletteColor colour)
{
    // Only the quiet and ghost variants use this colour, and it changes no sizes, so a repaint is
    // enough.
    m_color = std::move(colour);
    update();
}

QColor PanelButton::labelColor() const
{
    const AppPalette &p = AppPalette::current();
    switch (m_variant) {
    case PanelButtonVariant::primary: return Qt::white;
    case PanelButtonVariant::quiet: return m_color ? m_color(p) : p.accent;
    case PanelButtonVariant::ghost: return m_color ? m_color(p) : p.textMuted;
    case PanelButtonVariant::danger: return p.isDark ? kDarkDangerLabel : QColor(Qt::white);
    }
    // Reached only by a value outside the named variants.
    return p.text;
}

bool PanelButton::hasGlow() const
{
    return m_variant == PanelButtonVariant::primary && isInteractive();
}

qreal PanelButton::paintOpacity() const
{
    return m_opacity->isEnabled() ? m_opacity->opacity() : 1.0;
}

QColor PanelButton::pressColor() const
{
    const AppPalette &p = AppPalette::current();
    switch (m_variant) {
    case PanelButtonVariant::primary:
    case PanelButtonVariant::danger: return withAlpha(Qt::white, tokens::pressInk::onFillAlpha);
    // Built on the label colour, so a colour given to setColor() tints the press too.
    case PanelButtonVariant::quiet: return withAlpha(labelColor(), tokens::pressInk::alpha);
    case PanelButtonVariant::ghost: return p.accentSoft;
    }
    return withAlpha(Qt::white, tokens::pressInk::onFillAlpha);
}

QColor PanelButton::focusRingColor() const
{
    // On a fill the accent vanishes (the primary fill is the brand's own violet): the label's ink stands out there.
    switch (m_variant) {
    case PanelButtonVariant::primary:
    case PanelButtonVariant::danger: return labelColor();
    case PanelButtonVariant::quiet:
    case PanelButtonVariant::ghost: break;
    }
    return AppPalette::current().accent;
}

qreal PanelButton::radius() const
{
    return metrics(m_size).radius;
}

void PanelButton::refresh()
{
    const SizeMetrics &m = metrics(m_size);
    setFixedHeight(m.height);
    m_row->setContentsMargins(m.padding, 0, m.padding, 0);
    m_label->setPixelSize(m.labelPx);

    // The spinner always stands before the label; an icon after the label only when not loading.
    m_spinner->setVisible(isLoading());
    // Both glyphs carry the same icon, and the conditions below let at most one of them show.
    m_iconBefore->setIcon(m_icon);
    m_iconAfterGlyph->setIcon(m_icon);
    const bool hasIcon = m_icon != Icon::none;
    m_iconBefore->setVisible(!isLoading() && hasIcon && !m_iconAfter);
    m_iconAfterGlyph->setVisible(!isLoading() && hasIcon && m_iconAfter);

    // Maximum caps the width at the size hint, so the button hugs its content; Expanding lets it
    // take spare width.
    setSizePolicy(m_expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_opacity->setEnabled(!isInteractive());
    updateGeometry();
    if (m_glow)
        m_glow->refresh();
    update();
}

void PanelButton::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal r = radius();
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);

    p.setPen(Qt::NoPen);
    switch (m_variant) {
    case PanelButtonVariant::primary: p.fillPath(shape, AppPalette::brandGradient().across(box)); break;
    case PanelButtonVariant::quiet: p.fillPath(shape, pal.surface); break;
    case PanelButtonVariant::ghost: break;
    case PanelButtonVariant::danger: p.fillPath(shape, pal.danger); break;
    }
    // Ink goes over the fill but under the border and the ring, so a press doesn't tint either.
    paintInk(p, shape, pressColor());
    if (m_variant == PanelButtonVariant::quiet) {
        constexpr qreal border = tokens::hairline::width;
        // The stroke is centred on its path, so half of it would fall outside the widget and be
        // clipped without this inset.
        constexpr qreal half = border / 2;
        p.setPen(QPen(pal.divider, border));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
    }
    if (showsFocusRing()) {
        constexpr qreal inset = st::focusRingInset;
        p.setPen(QPen(withAlpha(focusRingColor(), tokens::buttonFocusRing::alpha), tokens::buttonFocusRing::width));
        p.setBrush(Qt::NoBrush);
        // Taking the inset off the radius too keeps the ring parallel to the corner: a radius of
        // 12 with an inset of 3 gives 9.
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r - inset, r - inset);
    }
}

} // namespace tarovel
