#pragma once

#include "tone.h"

#include <QWidget>

namespace tarovel {

// A fully rounded bar of a fixed height, filled from the leading edge to a
// fraction of its width on the track colour. Assistive tools read it as a
// progress bar: its accessible name, and the value text given.
class MeterBar : public QWidget
{
    Q_OBJECT
public:
    explicit MeterBar(int height, PaletteColor fill = {}, QWidget *parent = nullptr);

    // Clamped to 0..1.
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }
    void setValueText(const QString &text);
    QString valueText() const { return m_valueText; }
    // Empty = accent.
    void setFillColor(PaletteColor fill);
    // The brand's gradient across the filled part, in place of one colour.
    void setBrandFill(bool brand);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_height;
    PaletteColor m_fill;
    qreal m_fraction = 0;
    bool m_brandFill = false;
    QString m_valueText;
};

} // namespace tarovel
