/*
 * Draws one line of text that shrinks to the available width instead of wrapping or being cut.
 * Measuring and painting share layOutLine(), so the scale is computed from the same layout that is
 * drawn. Setters that affect size go through changed(), which renews both the geometry and the
 * picture.
 */
#include "fit_label.h"

#include "kit_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tarovel {

namespace {

// Wide enough that the line's own width never limits the text.
constexpr qreal kUnbounded = 1.0e6;

// One unwrapped line in the widget's reading direction, laid out at x = 0.
void layOutLine(QTextLayout &layout, const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    // AlignAbsolute stops Qt from mirroring the alignment. Without it, right-to-left text would
    // sit at the far end of the very wide line.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnbounded);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

} // namespace

FitLabel::FitLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FitLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void FitLabel::setPixelSize(qreal px)
{
    m_px = px;
    changed();
}

void FitLabel::setWeight(int weight)
{
    m_weight = weight;
    changed();
}

void FitLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    changed();
}

void FitLabel::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    // A colour does not alter the size, so a repaint is enough.
    update();
}

QColor FitLabel::currentColor() const
{
    const AppPalette &p = AppPalette::current();
    // With no colour set, the palette's text colour applies.
    return m_color ? m_color(p) : p.text;
}

qreal FitLabel::lineHeight() const
{
    return m_px * m_lineHeight;
}

qreal FitLabel::naturalWidth() const
{
    if (m_text.isEmpty())
        return 0;
    QTextLayout layout;
    layOutLine(layout, m_text, KitLabel::kitFont(m_px, m_weight), layoutDirection());
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
}

// The text is only ever shrunk: 200 wide in 150 of room gives 0.75, while 100 in 150 stays at 1.
// With no room at all the result is 0, and paintEvent() draws nothing.
qreal FitLabel::scaleFactor() const
{
    const qreal natural = naturalWidth();
    const qreal room = contentsRect().width();
    if (natural <= 0 || natural <= room)
        return 1;
    return room > 0 ? room / natural : 0;
}

QSize FitLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up, so a label given its hint is not scaled: 80.2 asks for 81, where 80 would shrink
    // the text slightly.
    return {int(std::ceil(naturalWidth())) + m.left() + m.right(),
            int(std::ceil(lineHeight())) + m.top() + m.bottom()};
}

QSize FitLabel::minimumSizeHint() const
{
    // Any width will do: the text shrinks instead.
    const QMargins m = contentsMargins();
    // The height stays that of unscaled text, so a row keeps its height when the text shrinks.
    return {m.left() + m.right(), sizeHint().height()};
}

void FitLabel::changed()
{
    updateGeometry();
    update();
}

void FitLabel::changeEvent(QEvent *event)
{
    // The text is laid out in the widget's direction, so its measured width may change too.
    if (event->type() == QEvent::LayoutDirectionChange)
        changed();
    QWidget::changeEvent(event);
}

void FitLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QTextLayout layout;
    layOutLine(layout, m_text, KitLabel::kitFont(m_px, m_weight), layoutDirection());
    if (layout.lineCount() == 0)
        return;
    const QTextLine line = layout.lineAt(0);
    const QRectF area = contentsRect();
    const qreal natural = line.naturalTextWidth();
    const qreal scale = scaleFactor();
    if (scale <= 0)
        return;

    // The start edge is the right one in a right-to-left widget.
    const qreal width = natural * scale;
    const qreal x = isRightToLeft() ? area.right() + 1 - width : area.left();
    const qreal y = area.top() + (area.height() - line.height() * scale) / 2;

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(currentColor());
    // Translate comes before scale so that x and y stay in widget pixels; the other way round, the
    // offset would shrink too.
    p.translate(x, y);
    p.scale(scale, scale);
    // Drawn from the text's own left edge, wherever the layout placed it.
    layout.draw(&p, QPointF(-line.naturalTextRect().left(), 0));
}

} // namespace tarovel
