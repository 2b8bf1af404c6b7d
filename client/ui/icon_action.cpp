/*
 * A fixed-size button that keeps one child centred, either its own glyph or a supplied widget, and
 * paints the press ink and focus ring on its own surface. Changing the child or resizing the
 * button runs place() again, while a change of action only recolours the glyph.
 */
#include "icon_action.h"

#include "app_palette.h"
#include "app_tokens.h"
#include "focus_ring.h"
#include "icon_glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {
namespace st = tokens::iconAction;
const QColor kPressDark(0x86, 0x5C, 0xFF, 38);   // 15 %
const QColor kPressLight(0xED, 0xE7, 0xFF, 179); // 70 %
} // namespace

IconAction::IconAction(Icon icon, const QString &tooltip, QWidget *parent)
    : TappableWidget(parent)
    , m_glyph(new IconGlyph(icon, st::iconPx, paletteSlot(&AppPalette::textMuted), this))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setMinimumSize(st::minSide, st::minSide);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setDisabledWhileInert(true);
    setAction({});
}

void IconAction::setIcon(Icon icon)
{
    m_glyph->setIcon(icon);
}

void IconAction::setIconWidget(QWidget *widget)
{
    // Without this check, passing the current widget again would delete it and then use it.
    if (m_custom == widget)
        return;
    delete m_custom;
    m_custom = widget;
    if (m_custom) {
        // Reparenting hides a widget, so show() has to follow. Mouse events pass through it to the
        // button.
        m_custom->setParent(this);
        m_custom->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_custom->show();
    }
    m_glyph->setVisible(!m_custom);
    place();
}

void IconAction::setTooltipText(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void IconAction::actionChanged()
{
    // Disabled: the icon is dimmed through its colour.
    m_glyph->setColor(hasAction() ? paletteSlot(&AppPalette::textMuted) : PaletteColor([](const AppPalette &pal) {
        return withAlpha(pal.textMuted, st::disabledOpacity);
    }));
}

QSize IconAction::sizeHint() const
{
    return {st::minSide, st::minSide};
}

QSize IconAction::minimumSizeHint() const
{
    return {st::minSide, st::minSide};
}

void IconAction::resizeEvent(QResizeEvent *event)
{
    TappableWidget::resizeEvent(event);
    place();
}

void IconAction::place()
{
    QWidget *shown = m_custom ? m_custom : static_cast<QWidget *>(m_glyph);
    // The glyph has no layout or size hint of its own, so its fixed size is used. A 60x20 child in
    // a 40x40 button is bounded to 40x20 and placed at (0, 10).
    QSize s = shown->sizeHint().isValid() ? shown->sizeHint() : shown->size();
    s = s.boundedTo(size());
    shown->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void IconAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);
    paintInk(p, shape, AppPalette::current().isDark ? kPressDark : kPressLight);
    if (showsFocusRing()) {
        // Half a stroke inwards keeps the ring's outer edge within the widget, where it would
        // otherwise be clipped.
        constexpr qreal inset = tokens::focusRing::width / 2;
        paintFocusRing(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), st::cornerRadius - inset);
    }
}

} // namespace tarovel
