#pragma once

#include <QWidget>

namespace tarovel {

// A forward chevron: it points left in right-to-left text, right otherwise.
class ChevronIcon : public QWidget
{
    Q_OBJECT
public:
    explicit ChevronIcon(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarovel
