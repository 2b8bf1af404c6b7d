#pragma once

#include "app_tokens.h"
#include "tappable_widget.h"
#include "tone.h"

#include <QMargins>

class QPainter;
class QRectF;
class QVBoxLayout;

namespace tarovel {

class ShadowUnderlay;

// The white circle that decorates the brand gradient, by the physical left
// edge of box in either direction. The caller clips it to its shape.
void paintBrandCircle(QPainter &painter, const QRectF &box);

// The kit's card: a child inside the variant's box. With a tap action the
// whole card is pressable, with an ink ripple clipped to its corners.
class PanelCard : public TappableWidget
{
    Q_OBJECT
public:
    static constexpr qreal kRadius = tokens::panelCard::cornerRadius;
    static constexpr qreal kHeroRadius = tokens::panelCard::heroRadius;

    explicit PanelCard(CardVariant variant = CardVariant::normal, QWidget *parent = nullptr);
    ~PanelCard() override;

    // Takes ownership; replaces (and deletes) the previous child.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    // horizontal x vertical, the way the kit writes paddings.
    void setPadding(int horizontal, int vertical);
    void setVariant(CardVariant variant);
    CardVariant variant() const { return m_variant; }
    // Empty = none given (normal cards then use divider).
    void setBorderColor(PaletteColor colour);
    void setBorderWidth(qreal width);
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    CardVariant m_variant;
    QWidget *m_child = nullptr;
    QVBoxLayout *m_layout;
    PaletteColor m_borderColor;
    qreal m_borderWidth = tokens::hairline::width;
    qreal m_radius = kRadius;
    ShadowUnderlay *m_shadow = nullptr;
};

} // namespace tarovel
