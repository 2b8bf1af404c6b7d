#pragma once

#include "app_tokens.h"
#include "tone.h"

#include <QWidget>

namespace tarovel {

// One line of plain text at the start of its width. Text wider than the
// widget is scaled down as a whole rather than wrapped or cut, so a large
// figure stays readable in a narrow tile.
class FitLabel : public QWidget
{
    Q_OBJECT
public:
    explicit FitLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setPixelSize(qreal px);
    void setWeight(int weight);
    void setLineHeight(qreal factor);
    void setColor(PaletteColor colour);

    qreal pixelSize() const { return m_px; }
    int weight() const { return m_weight; }
    QColor currentColor() const;
    // The width of the text at full size.
    qreal naturalWidth() const;
    // How much the text is shrunk at the current width: 1 when it fits.
    qreal scaleFactor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal lineHeight() const;
    void changed();

    QString m_text;
    qreal m_px = tokens::kitLabel::text.px;
    int m_weight = tokens::kitLabel::text.weight;
    qreal m_lineHeight = tokens::kitLabel::lineHeight;
    PaletteColor m_color;
};

} // namespace tarovel
