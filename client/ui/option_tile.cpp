/*
 * Lays out an icon, two stacked labels and an optional trailing widget in one row, and paints the
 * tile's ground, press ink, border and focus ring. Icon, text and trailing setters change the
 * children or the row directly, while selection is a flag read when painting. Painting and hit
 * testing share one rectangle, which leaves out the gap under the tile.
 */
#include "option_tile.h"

#include "focus_ring.h"
#include "icon_box.h"
#include "kit_label.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::optionTile;
} // namespace

OptionTile::OptionTile(const QString &title, const QString &subtitle, QWidget *parent)
    : TappableWidget(parent)
    , m_icon(new IconBox(Icon::none, st::iconSide, this))
    , m_title(new KitLabel(title, this))
    , m_subtitle(new KitLabel({}, this))
    , m_row(new QHBoxLayout(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    m_title->setTextStyle(tokens::tileText::title);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setTextStyle(tokens::tileText::subtitle);
    m_subtitle->setLineHeight(tokens::tileText::subtitleLineHeight);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));

    // The gap below is added to the bottom margin so the content centres in the painted tile, not
    // in the taller widget; tileRect() cuts off the same amount.
    m_row->setContentsMargins(st::padH, st::padV, st::padH, st::padV + st::gapBelow);
    m_row->setSpacing(0);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_row->addSpacing(st::iconGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_row->setAlignment(texts, Qt::AlignVCenter);

    m_opacity->setOpacity(tokens::disabledLook::opacity);
    setGraphicsEffect(m_opacity);
    setIcon(Icon::none);
    setSubtitle(subtitle);
    setDisabledWhileInert(true);
    setFocusableWhileInteractive(true);
    setAction({});
}

void OptionTile::setIcon(Icon icon)
{
    m_icon->setIcon(icon);
    const bool shown = icon != Icon::none;
    m_icon->setVisible(shown);
    // Index 1 is the spacer the constructor put after the icon, so the row must be filled before
    // this runs. Layouts cache sizes, hence the invalidate().
    m_row->itemAt(1)->spacerItem()->changeSize(shown ? st::iconGap : 0, 0);
    m_row->invalidate();
}

void OptionTile::setTitle(const QString &title)
{
    m_title->setText(title);
}

void OptionTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void OptionTile::setTrailing(QWidget *trailing)
{
    // Without this, passing the current widget again would delete it and then add it back.
    if (trailing == m_trailing)
        return;
    if (m_trailing) {
        // Looked up before removal, since the gap sits just before the widget: in icon, gap,
        // texts, gap, trailing the index is 4 and the spacer to delete is 3.
        const int index = m_row->indexOf(m_trailing);
        m_row->removeWidget(m_trailing);
        delete m_row->takeAt(index - 1);
        delete m_trailing;
    }
    m_trailing = trailing;
    if (m_trailing) {
        m_row->addSpacing(st::trailingGap);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void OptionTile::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void OptionTile::actionChanged()
{
    m_opacity->setEnabled(!hasAction());
}

qreal OptionTile::paintOpacity() const
{
    return m_opacity->isEnabled() ? m_opacity->opacity() : 1.0;
}

QRectF OptionTile::tileRect() const
{
    return QRectF(rect()).adjusted(0, 0, 0, -st::gapBelow);
}

bool OptionTile::isInTapArea(const QPointF &pos) const
{
    return tileRect().contains(pos);
}

void OptionTile::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = tileRect();
    QPainterPath shape;
    constexpr qreal r = st::cornerRadius;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, m_selected ? pal.accentSoft : pal.surfaceMuted);
    paintInk(p, shape, withAlpha(pal.accent, tokens::pressInk::alpha));
    const qreal border = m_selected ? st::selectedBorderWidth : tokens::hairline::width;
    // The pen straddles its path, so the outline moves in by half its width: a width of 2 insets
    // it by 1 and takes 1 off the radius.
    const qreal half = border / 2;
    p.setPen(QPen(m_selected ? pal.accent : pal.divider, border));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
    if (showsFocusRing())
        paintFocusRingInside(p, box, r, border);
}

} // namespace tarovel
