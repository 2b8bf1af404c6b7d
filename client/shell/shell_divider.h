#pragma once

#include <QWidget>

namespace tarovel {

// A 1 px line in the divider colour across the width, less the insets.
class ShellDivider : public QWidget
{
    Q_OBJECT
public:
    explicit ShellDivider(int inset = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_inset;
};

} // namespace tarovel
