#pragma once

#include <QWidget>

namespace tarovel {

// How much of a subscription's time is left: a thin rounded track filled
// from the start side, in the brand gradient or, near the end, in warning.
class ValidityBar : public QWidget
{
    Q_OBJECT
public:
    explicit ValidityBar(QWidget *parent = nullptr);

    // Clamped to the bar's minimum fill and 1.
    void setFraction(qreal fraction);
    qreal fraction() const { return m_fraction; }
    void setWarning(bool warning);
    bool isWarning() const { return m_warning; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction = 1;
    bool m_warning = false;
};

} // namespace tarovel
