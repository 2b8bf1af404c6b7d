#pragma once

#include <QWidget>

namespace tarovel {

// A hairline in the divider colour across the width: between the rows of a
// card or the parts of a sheet. It takes no mouse input.
class DividerLine : public QWidget
{
    Q_OBJECT
public:
    explicit DividerLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarovel
