#pragma once

#include "tone.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tarovel {

// An indeterminate progress ring, centred in its rectangle. It turns only
// while it is visible.
class LoadingSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget *parent = nullptr);

    void setDiameter(int diameter);
    void setStrokeWidth(qreal width);
    // Empty = accent.
    void setColor(PaletteColor colour);

    int diameter() const { return m_diameter; }
    QColor currentColor() const;
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    PaletteColor m_color;
    QVariantAnimation m_turn;
};

// A page's whole look while it first reads: the spinner alone, in the middle.
QWidget *makeLoadingLook();

} // namespace tarovel
