#pragma once

#include "app_tokens.h"

#include <QWidget>

namespace tarovel {

// The product's logo, scaled smoothly into a square of the given size
// (22 in the title bar, 34 in the menu sheet and sign-in, 72 offline, 108 splash).
class AppLogo : public QWidget
{
    Q_OBJECT
public:
    explicit AppLogo(int size = tokens::appLogo::defaultSize, QWidget *parent = nullptr);

    void setLogoSize(int size);
    int logoSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

} // namespace tarovel
