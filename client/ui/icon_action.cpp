#include "icon_action.h"

#include "app_palette.h"
#include "icon_glyph.h"
#include "ink_ripple.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tarovel {

namespace {
constexpr int kMinSide = 44;
constexpr qreal kRadius = 14;
constexpr int kIconPx = 21;
constexpr qreal kDisabledOpacity = 0.38;
const QColor kPressDark(0x86, 0x5C, 0xFF, 38);   // 15 %
const QColor kPressLight(0xED, 0xE7, 0xFF, 179); // 70 %
} // namespace

IconAction::IconAction(Icon icon, const QString &tooltip, QWidget *parent)
    : QWidget(parent)
    , m_glyph(new IconGlyph(icon, kIconPx, paletteSlot(&AppPalette::textMuted), this))
    , m_ink(new InkRipple(this))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setMinimumSize(kMinSide, kMinSide);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAction({});
}

void IconAction::setIcon(Icon icon)
{
    m_glyph->setIcon(icon);
}

void IconAction::setIconWidget(QWidget *widget)
{
    if (m_custom == widget)
        return;
    delete m_custom;
    m_custom = widget;
    if (m_custom) {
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

void IconAction::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!m_action)
        m_pressed = false;
    // Disabled: the icon is dimmed through its colour.
    m_glyph->setColor(m_action ? paletteSlot(&AppPalette::textMuted) : PaletteColor([](const AppPalette &pal) {
        return withAlpha(pal.textMuted, kDisabledOpacity);
    }));
    update();
}

void IconAction::clearAction()
{
    setAction({});
}

QSize IconAction::sizeHint() const
{
    return {kMinSide, kMinSide};
}

QSize IconAction::minimumSizeHint() const
{
    return {kMinSide, kMinSide};
}

void IconAction::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void IconAction::place()
{
    QWidget *shown = m_custom ? m_custom : static_cast<QWidget *>(m_glyph);
    QSize s = shown->sizeHint().isValid() ? shown->sizeHint() : shown->size();
    s = s.boundedTo(size());
    shown->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void IconAction::mousePressEvent(QMouseEvent *event)
{
    if (!m_action || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_ink->press(event->position());
}

void IconAction::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    m_ink->release();
    if (!m_action || !rect().contains(event->position().toPoint()))
        return;
    QPointer<IconAction> self(this);
    const auto action = m_action;
    action();
    if (self)
        emit clicked();
}

void IconAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    m_ink->paint(p, shape, AppPalette::current().isDark ? kPressDark : kPressLight);
}

} // namespace tarovel
