#pragma once

#include "app_tokens.h"

#include <QWidget>

namespace tarovel {

// A 5 px fully rounded bar in the brand gradient, stretched to the height of
// the row it stands in and never shorter than its minimum.
class AccentBar : public QWidget
{
    Q_OBJECT
public:
    explicit AccentBar(int minimumHeight = tokens::accentBar::minHeight, QWidget *parent = nullptr);

    void setMinimumBarHeight(int height);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarovel
