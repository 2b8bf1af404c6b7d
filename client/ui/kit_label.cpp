/*
 * Lays out and paints wrapped plain text with QTextLayout. Measuring and painting both go through
 * layoutInto(), so the line count reported for a width matches what is painted at it. Setters that
 * can alter the size end in changed(), which drops the cached measures and requests a new layout,
 * while colour and alignment just repaint. The const size queries fill that cache on demand.
 */
#include "kit_label.h"

#include "app_fonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include <cmath>

namespace tarovel {

namespace {
// Number of widths whose line counts are kept; a full cache is emptied at once rather than
// trimmed.
constexpr qsizetype kKeptWidths = 16;
} // namespace

KitLabel::KitLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicks go through to the widget underneath, so a label does not block a pressable parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont KitLabel::kitFont(qreal pixelSize, int weight)
{
    QFont font(QString::fromLatin1(kAppFontFamily));
    // Within 0.01 of a whole number counts as whole: 13.995 is set as 14 px.
    if (std::abs(pixelSize - std::round(pixelSize)) < 0.01) {
        font.setPixelSize(int(std::round(pixelSize)));
    } else {
        // setPixelSize takes whole pixels only; a point size at the logical
        // DPI gives the fractional pixel size.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        // At 96 DPI, 13.5 px becomes 10.125 pt.
        font.setPointSizeF(pixelSize * 72.0 / dpi);
    }
    font.setWeight(QFont::Weight(qBound(100, weight, 900)));
    return font;
}

void KitLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The runs are character ranges of the old text, so callers set them again after a new text.
    m_runs.clear();
    changed();
}

void KitLabel::setPixelSize(qreal px)
{
    m_px = px;
    changed();
}

void KitLabel::setWeight(int weight)
{
    m_weight = weight;
    changed();
}

void KitLabel::setTextStyle(TextStyle style)
{
    m_px = style.px;
    m_weight = style.weight;
    changed();
}

void KitLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    changed();
}

void KitLabel::setMaxLines(int lines)
{
    m_maxLines = qMax(0, lines);
    changed();
}

void KitLabel::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    update();
}

void KitLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// Each entry is ((start, length), weight). Call it after setText(), which clears the runs.
void KitLabel::setWeightRuns(const QList<QPair<QPair<int, int>, int>> &runs)
{
    m_runs = runs;
    changed();
}

QColor KitLabel::currentColor() const
{
    const AppPalette &p = AppPalette::current();
    return m_color ? m_color(p) : p.text;
}

QFont KitLabel::baseFont() const
{
    return kitFont(m_px, m_weight);
}

// Depends on the pixel size alone, not on font metrics: 20 px with a factor of 1.5 gives 30.
qreal KitLabel::lineStep() const
{
    return m_px * m_lineHeight;
}

QString KitLabel::elidedLine(const QString &text, const QFont &font, qreal width, Qt::LayoutDirection direction)
{
    QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    if (direction != Qt::RightToLeft || elided == text || text.isRightToLeft())
        return elided;
    const bool hasLatin = std::any_of(text.cbegin(), text.cend(),
                                      [](QChar c) { return c.direction() == QChar::DirL; });
    // The ellipsis is neutral: after a left-to-right run in a right-to-left
    // paragraph it would take the paragraph's side, before the text. The mark
    // holds it to the run's end.
    if (hasLatin)
        elided += QChar(0x200E);
    return elided;
}

QTextOption KitLabel::textOption(qreal) const
{
    QTextOption option;
    // Whole words only; minimumSizeHint keeps the longest word on one line.
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    // Vertical flags are masked out here; paintEvent() applies them to the whole block.
    option.setAlignment(QStyle::visualAlignment(layoutDirection(), m_alignment & Qt::AlignHorizontal_Mask));
    return option;
}

int KitLabel::layoutInto(QTextLayout &layout, qreal width, int maxLines, bool *cut) const
{
    layout.setText(m_text);
    layout.setFont(baseFont());
    layout.setTextOption(textOption(width));
    QList<QTextLayout::FormatRange> formats;
    for (const auto &run : m_runs) {
        QTextLayout::FormatRange range;
        range.start = run.first.first;
        range.length = run.first.second;
        range.format.setFontWeight(run.second);
        formats << range;
    }
    layout.setFormats(formats);
    layout.beginLayout();
    int count = 0;
    *cut = false;
    const qreal step = lineStep();
    // With no limit, the loop ends when createLine() runs out of text.
    while (maxLines == 0 || count < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, count * step + (step - line.height()) / 2));
        ++count;
    }
    // Text left beyond the last kept line means a cut: a line starting at 30 with 12 characters
    // ends at 42, short of a 50-character text.
    if (maxLines > 0 && count == maxLines) {
        const QTextLine last = layout.lineAt(count - 1);
        *cut = last.textStart() + last.textLength() < m_text.size();
    }
    layout.endLayout();
    return count;
}

int KitLabel::lineCountForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    // Margins wider than the widget would make this zero or negative.
    width = qMax(1, width);
    if (const auto known = m_measures.linesForWidth.constFind(width); known != m_measures.linesForWidth.cend())
        return *known;
    QTextLayout layout;
    bool cut = false;
    const int lines = layoutInto(layout, width, m_maxLines, &cut);
    // A window being resized asks for every width it passes through.
    if (m_measures.linesForWidth.size() >= kKeptWidths)
        m_measures.linesForWidth.clear();
    m_measures.linesForWidth.insert(width, lines);
    return lines;
}

int KitLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int lines = lineCountForWidth(width - m.left() - m.right());
    // Rounded up so a fractional step is not clipped: 3 lines of 20.25 take 61 pixels, plus
    // margins.
    return int(std::ceil(lines * lineStep())) + m.top() + m.bottom();
}

QSize KitLabel::sizeHint() const
{
    if (!m_measures.naturalWidth) {
        QTextLayout layout;
        bool cut = false;
        // The natural width is the text on one line.
        layoutInto(layout, 1.0e6, m_maxLines, &cut);
        qreal natural = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            natural = qMax(natural, layout.lineAt(i).naturalTextWidth());
        m_measures.naturalWidth = natural;
    }
    const QMargins m = contentsMargins();
    // A natural width of 80.3 gives 81 and one spare pixel, 82 before margins, so the text still
    // fits on one line at its own hint.
    const int w = int(std::ceil(*m_measures.naturalWidth)) + 1 + m.left() + m.right();
    return {w, heightForWidth(w)};
}

QSize KitLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    if (!m_measures.longestWord) {
        // As narrow as the longest word, so shrinking never cuts a word apart.
        QTextLayout layout;
        bool cut = false;
        // A width of 1 forces a break at every opportunity, and the line limit is lifted so that
        // words beyond it are measured too.
        layoutInto(layout, 1.0, 0, &cut);
        qreal longest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            longest = qMax(longest, layout.lineAt(i).naturalTextWidth());
        m_measures.longestWord = longest;
    }
    const QMargins m = contentsMargins();
    const int w = qMin(hint.width(), int(std::ceil(*m_measures.longestWord)) + 1 + m.left() + m.right());
    // The height belongs to the hint's width, not to this narrow one, where wrapping would demand
    // a tall minimum. heightForWidth() reports the extra height when the label really is narrower.
    return {w, heightForWidth(hint.width())};
}

void KitLabel::changed()
{
    // Stale measures must go before the parent layout asks for sizes again.
    m_measures = {};
    updateGeometry();
    update();
}

void KitLabel::changeEvent(QEvent *event)
{
    // The direction feeds textOption(), so the text is measured and painted anew.
    if (event->type() == QEvent::LayoutDirectionChange)
        changed();
    QWidget::changeEvent(event);
}

void KitLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    const QRectF area = contentsRect();
    QTextLayout layout;
    bool cut = false;
    const int count = layoutInto(layout, area.width(), m_maxLines, &cut);
    if (count == 0)
        return;

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(currentColor());
    const qreal step = lineStep();
    const qreal used = count * step;
    qreal top = area.top();
    // Two lines of 20 in an area 60 high start 10 down when centred.
    if (m_alignment & Qt::AlignVCenter)
        top += (area.height() - used) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top += area.height() - used;

    // A cut last line is left out here, as the elided tail takes its place and would otherwise be
    // drawn over it.
    const int plain = cut ? count - 1 : count;
    for (int i = 0; i < plain; ++i)
        layout.lineAt(i).draw(&p, QPointF(area.left(), top));
    if (!cut)
        return;

    // The last kept line carries the rest of the text, cut with an ellipsis.
    const QTextLine last = layout.lineAt(count - 1);
    const QFont font = baseFont();
    // Collapses line breaks and repeated spaces, so the remainder reads as a single line.
    const QString rest = m_text.mid(last.textStart()).simplified();
    QTextLayout tail(elidedLine(rest, font, area.width(), layoutDirection()), font);
    tail.setTextOption(textOption(area.width()));
    tail.beginLayout();
    QTextLine line = tail.createLine();
    line.setLineWidth(area.width());
    // Same formula as in layoutInto(), so the tail lands exactly where the line it replaces would
    // be.
    line.setPosition(QPointF(0, (count - 1) * step + (step - line.height()) / 2));
    tail.endLayout();
    tail.draw(&p, QPointF(area.left(), top));
}

} // namespace tarovel
