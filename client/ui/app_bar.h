#pragma once

#include "app_tokens.h"

#include <QWidget>

class QHBoxLayout;

namespace tarovel {

// The bar a page's title sits in at the window's top: the surface with a
// hairline along its bottom. Its top strip stays free for the window's title
// bar; the row below it holds the leading button and the title.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    // The row's height, below the title bar's strip.
    static constexpr int kRowHeight = tokens::appBar::rowHeight;

    explicit AppBar(QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }
    // The row's side margins at its leading and trailing ends (right and left
    // in right to left); a layout's own margins are not mirrored.
    void setRowMargins(int leading, int trailing);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyRowMargins();

    QHBoxLayout *m_row;
    int m_leading = 0;
    int m_trailing = 0;
};

} // namespace tarovel
