#include "option_tile.h"

#include "icon_box.h"
#include "kit_label.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr qreal kRadius = 16;
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr int kBelow = 8;
constexpr int kBoxSide = 38;
constexpr int kIconGap = 12;
constexpr int kTrailingGap = 10;
constexpr qreal kTitlePx = 14;
constexpr int kTitleWeight = 800;
constexpr qreal kSubtitlePx = 12;
constexpr qreal kSubtitleLineHeight = 1.6;
constexpr qreal kSelectedBorder = 1.5;
constexpr qreal kBorder = 1;
constexpr qreal kDisabledOpacity = 0.5;
} // namespace

OptionTile::OptionTile(const QString &title, const QString &subtitle, QWidget *parent)
    : TappableWidget(parent)
    , m_icon(new IconBox(Icon::none, kBoxSide, this))
    , m_title(new KitLabel(title, this))
    , m_subtitle(new KitLabel({}, this))
    , m_row(new QHBoxLayout(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
{
    m_title->setPixelSize(kTitlePx);
    m_title->setWeight(kTitleWeight);
    m_title->setColor(paletteSlot(&AppPalette::text));
    m_subtitle->setPixelSize(kSubtitlePx);
    m_subtitle->setLineHeight(kSubtitleLineHeight);
    m_subtitle->setColor(paletteSlot(&AppPalette::textMuted));

    m_row->setContentsMargins(kPadH, kPadV, kPadH, kPadV + kBelow);
    m_row->setSpacing(0);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_row->addSpacing(kIconGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_row->setAlignment(texts, Qt::AlignVCenter);

    m_opacity->setOpacity(kDisabledOpacity);
    setGraphicsEffect(m_opacity);
    setIcon(Icon::none);
    setSubtitle(subtitle);
    setDisabledWhileInert(true);
    setAction({});
}

void OptionTile::setIcon(Icon icon)
{
    m_icon->setIcon(icon);
    const bool shown = icon != Icon::none;
    m_icon->setVisible(shown);
    m_row->itemAt(1)->spacerItem()->changeSize(shown ? kIconGap : 0, 0);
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
    if (trailing == m_trailing)
        return;
    if (m_trailing) {
        const int index = m_row->indexOf(m_trailing);
        m_row->removeWidget(m_trailing);
        delete m_row->takeAt(index - 1);
        delete m_trailing;
    }
    m_trailing = trailing;
    if (m_trailing) {
        m_row->addSpacing(kTrailingGap);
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
    return QRectF(rect()).adjusted(0, 0, 0, -kBelow);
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
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, m_selected ? pal.accentSoft : pal.surfaceMuted);
    paintInk(p, shape, withAlpha(pal.accent, 0.10));
    const qreal border = m_selected ? kSelectedBorder : kBorder;
    const qreal half = border / 2;
    p.setPen(QPen(m_selected ? pal.accent : pal.divider, border));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
}

} // namespace tarovel
