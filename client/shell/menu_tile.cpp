/*
 * Builds a menu row from child widgets in a layout and paints only the ink and the focus ring
 * behind them. The colour is never pushed into the children: they ask for it through callbacks
 * that read m_color, so a change needs no more than a repaint. The badge exists from the start,
 * and its hidden flag alone records whether the row has one.
 */
#include "menu_tile.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/focus_ring.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/status_badge.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {
namespace st = tokens::menuTile;
constexpr qreal kInkAlpha = 0.08;
} // namespace

MenuTile::MenuTile(Icon icon, const QString &label, QWidget *parent)
    : TappableWidget(parent)
{
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setKeyActivation(true);
    setMinimumHeight(st::minHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // The callback reads m_color each time it is asked, so setColor takes effect without touching
    // the glyph. An empty m_color falls back to the muted colour here, to the text colour for the
    // label and to the accent for the ink.
    m_glyph = new IconGlyph(icon, tokens::shellEntry::glyphPx,
                            [this](const AppPalette &p) { return m_color ? m_color(p) : p.textMuted; });
    m_label = makeKitLabel(label, tokens::rowLabel, nullptr,
                           [this](const AppPalette &p) { return m_color ? m_color(p) : p.text; });
    m_label->setMaxLines(2);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge = new StatusBadge({}, Tone::danger);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    // The three children were made without a parent; adding them to a layout installed on the tile
    // makes the tile their owner.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    row->setSpacing(0);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    row->addSpacing(st::iconGap);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    // This gap stays when the badge is hidden, while the badge itself then takes no room.
    row->addSpacing(st::badgeGap);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
}

QString MenuTile::label() const
{
    return m_label->text();
}

Icon MenuTile::icon() const
{
    return m_glyph->icon();
}

void MenuTile::setIcon(Icon icon)
{
    m_glyph->setIcon(icon);
}

void MenuTile::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    m_glyph->update();
    m_label->update();
    // The ink uses the same colour, so the tile repaints along with its two children.
    update();
}

void MenuTile::setBadge(const QString &text, Tone tone, bool dot)
{
    m_badge->setLabel(text);
    m_badge->setTone(tone);
    m_badge->setDot(dot);
    m_badge->show();
}

void MenuTile::clearBadge()
{
    m_badge->hide();
}

std::optional<QString> MenuTile::badgeText() const
{
    // isHidden looks at the badge's own flag, so a tile on a closed sheet still reports its badge;
    // isVisible would be false there.
    if (m_badge->isHidden())
        return std::nullopt;
    return m_badge->label();
}

void MenuTile::focusInEvent(QFocusEvent *event)
{
    TappableWidget::focusInEvent(event);
    m_keyboardFocus = isKeyboardTravel(event->reason());
    update();
}

void MenuTile::focusOutEvent(QFocusEvent *event)
{
    TappableWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

QSize MenuTile::sizeHint() const
{
    // The base hint comes from the layout, so a label wrapped onto a second line can raise the
    // height above the minimum. The width is fixed by the token.
    return {st::widthHint, std::max(st::minHeight, QWidget::sizeHint().height())};
}

void MenuTile::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);
    paintInk(painter, shape, withAlpha(m_color ? m_color(p) : p.accent, kInkAlpha));
    constexpr qreal inset = tokens::shellEntry::focusRingInset;
    if (m_keyboardFocus)
        paintFocusRing(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), st::cornerRadius);
}

} // namespace tarovel
