/*
 * Draws a tinted pill behind a row of dot, icon and label, and collapses the leading parts that
 * are not in use. The constructor builds the row as dot, gap, icon, gap, label, and setDot() and
 * setIcon() reach the gaps by their index, 1 and 3, so that order must not change. m_tone drives
 * the fill, the ink and the glow.
 */
#include "status_badge.h"

#include "icon_glyph.h"
#include "kit_label.h"
#include "shadow_underlay.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::statusBadge;

// The dot is painted by the badge itself; this only holds its place in the row.
QWidget *makeSpacer(int w, int h, QWidget *parent)
{
    auto *s = new QWidget(parent);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setFixedSize(w, h);
    return s;
}
} // namespace

StatusBadge::StatusBadge(const QString &label, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_dotWidget(makeSpacer(st::dotPx, st::dotPx, this))
    , m_icon(new IconGlyph(Icon::none, st::iconPx, {}, this))
    , m_label(new KitLabel(label, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    row->setSpacing(0);
    row->addWidget(m_dotWidget);
    row->addSpacing(st::dotGap);
    row->addWidget(m_icon);
    row->addSpacing(st::iconGap);
    row->addWidget(m_label, 1);
    // Reads m_tone when it is called, so setTone() needs no new setColor() on the icon or the
    // label.
    const PaletteColor ink = [this](const AppPalette &) { return toneColor(m_tone); };
    m_icon->setColor(ink);
    m_label->setColor(ink);
    m_label->setTextStyle(st::label);
    m_label->setLineHeight(st::labelLineHeight);
    m_label->setMaxLines(2);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_glow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        // No shape means no glow; only the brand tone has one.
        if (m_tone != Tone::brand)
            return std::nullopt;
        return ShadowUnderlay::Shape{QRectF(rect()), height() / 2.0, AppPalette::brandGlow()};
    });
    // The row starts with both gaps at full width. These calls hide the dot and the icon and set
    // the gaps to 0, so a plain badge holds just its label and padding.
    setDot(false);
    setIcon(Icon::none);
}

void StatusBadge::setLabel(const QString &label)
{
    m_label->setText(label);
    updateGeometry();
}

QString StatusBadge::label() const
{
    return m_label->text();
}

void StatusBadge::setTone(Tone tone)
{
    m_tone = tone;
    // A change to or from brand turns the glow on or off, so its shape is asked for again.
    m_glow->refresh();
    update();
}

void StatusBadge::setDot(bool dot)
{
    m_dot = dot;
    auto *row = static_cast<QHBoxLayout *>(layout());
    m_dotWidget->setVisible(dot);
    // A hidden widget gives up its place in the row, but a spacer does not, so the gap is closed
    // by hand.
    row->itemAt(1)->spacerItem()->changeSize(dot ? st::dotGap : 0, 0);
    // changeSize() does not tell the layout; without this the row would keep its cached sizes.
    row->invalidate();
    update();
}

void StatusBadge::setIcon(Icon icon)
{
    m_icon->setIcon(icon);
    auto *row = static_cast<QHBoxLayout *>(layout());
    m_icon->setVisible(icon != Icon::none);
    row->itemAt(3)->spacerItem()->changeSize(icon != Icon::none ? st::iconGap : 0, 0);
    row->invalidate();
}

QColor StatusBadge::badgeFill(Tone tone)
{
    const AppPalette &p = AppPalette::current();
    switch (tone) {
    case Tone::neutral: return p.track;
    case Tone::accent: return p.accentSoft;
    case Tone::brand: return p.accent; // painted with the brand gradient instead
    case Tone::success:
    case Tone::warning:
    case Tone::danger:
    case Tone::info: return withAlpha(toneColor(tone), tokens::toneFill::alpha);
    }
    // Reached only by a value outside the listed tones.
    return p.track;
}

void StatusBadge::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_glow->refresh();
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Half the shorter side: a badge 60 by 20 gets a radius of 10 and fully round ends.
    const qreal r = qMin(box.height(), box.width()) / 2;
    p.setPen(Qt::NoPen);
    if (m_tone == Tone::brand)
        p.setBrush(AppPalette::brandGradient().across(box));
    else
        p.setBrush(badgeFill(m_tone));
    p.drawRoundedRect(box, r, r);
    if (m_dot) {
        p.setBrush(toneColor(m_tone));
        // The placeholder is a direct child, so its geometry is already in the badge's coordinates
        // and follows the row in either direction.
        p.drawEllipse(QRectF(m_dotWidget->geometry()));
    }
}

} // namespace tarovel
