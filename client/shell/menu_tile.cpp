#include "menu_tile.h"

#include "client/ui/app_palette.h"
#include "client/ui/focus_ring.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/status_badge.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {
constexpr qreal kIconPx = 21;
constexpr int kIconGap = 12;
constexpr qreal kLabelPx = 14;
constexpr int kLabelWeight = 700;
constexpr int kPadH = 14;
constexpr int kPadV = 6;
constexpr int kBadgeGap = 8;
constexpr qreal kRadius = 16;
constexpr qreal kInkAlpha = 0.08;
} // namespace

MenuTile::MenuTile(Icon icon, const QString &label, QWidget *parent)
    : TappableWidget(parent)
{
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setKeyActivation(true);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    m_glyph = new IconGlyph(icon, kIconPx, [this](const AppPalette &p) { return m_color ? m_color(p) : p.textMuted; });
    m_label = new KitLabel(label);
    m_label->setPixelSize(kLabelPx);
    m_label->setWeight(kLabelWeight);
    m_label->setMaxLines(2);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setColor([this](const AppPalette &p) { return m_color ? m_color(p) : p.text; });
    m_badge = new StatusBadge({}, Tone::danger);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(0);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addSpacing(kBadgeGap);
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
    return {320, std::max(kMinHeight, QWidget::sizeHint().height())};
}

void MenuTile::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    paintInk(painter, shape, withAlpha(m_color ? m_color(p) : p.accent, kInkAlpha));
    if (m_keyboardFocus)
        paintFocusRing(painter, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kRadius);
}

} // namespace tarovel
