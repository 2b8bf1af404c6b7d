#pragma once

#include "app_tokens.h"
#include "tone.h"

#include <QHash>
#include <QTextLayout>
#include <QWidget>

#include <optional>

namespace tarovel {

// The kit's text: always plain text (server strings never become markup),
// fractional pixel sizes, a line height as a factor of the font size, at most
// N lines with an ellipsis, and the colour read from the palette at paint time.
// It wraps, so it reports its height for a width and can shrink with the space.
class KitLabel : public QWidget
{
    Q_OBJECT
public:
    explicit KitLabel(const QString &text = {}, QWidget *parent = nullptr);

    // "Vazirmatn" at a pixel size that may be fractional (13.5) and a CSS weight.
    static QFont kitFont(qreal pixelSize, int weight);
    static QFont kitFont(TextStyle style) { return kitFont(style.px, style.weight); }
    // The text cut to width with an ellipsis at its own end: in a right-to-left
    // label a left-to-right text (a Latin name) keeps the ellipsis at its right.
    static QString elidedLine(const QString &text, const QFont &font, qreal width, Qt::LayoutDirection direction);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setPixelSize(qreal px);
    void setWeight(int weight);
    // Both at once, from one of the tokens' text styles.
    void setTextStyle(TextStyle style);
    void setLineHeight(qreal factor);
    // 0 = no limit.
    void setMaxLines(int lines);
    void setColor(PaletteColor colour);
    // Logical alignment (leading/trailing follow the widget's direction).
    void setAlignment(Qt::Alignment alignment);
    // Bold or otherwise styled runs inside one paragraph, by character range.
    void setWeightRuns(const QList<QPair<QPair<int, int>, int>> &runs);

    qreal pixelSize() const { return m_px; }
    int weight() const { return m_weight; }
    QColor currentColor() const;
    int lineCountForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont baseFont() const;
    qreal lineStep() const;
    // Lays the text out at the width; returns the lines kept and whether the last is cut.
    int layoutInto(QTextLayout &layout, qreal width, int maxLines, bool *cut) const;
    QTextOption textOption(qreal width) const;
    void changed();

    // A layout of a long text costs milliseconds, and a layout pass asks the
    // same sizes many times over: the answers last until the text or its
    // look changes.
    struct Measures
    {
        std::optional<qreal> naturalWidth;
        std::optional<qreal> longestWord;
        QHash<int, int> linesForWidth;
    };

    QString m_text;
    mutable Measures m_measures;
    qreal m_px = tokens::kitLabel::text.px;
    int m_weight = tokens::kitLabel::text.weight;
    qreal m_lineHeight = tokens::kitLabel::lineHeight;
    int m_maxLines = 0;
    PaletteColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeading | Qt::AlignTop;
    QList<QPair<QPair<int, int>, int>> m_runs;
};

} // namespace tarovel
