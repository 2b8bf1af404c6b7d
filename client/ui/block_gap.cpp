/*
 * Makes a parentless spacer widget of fixed height, which the caller must place or delete.
 */
#include "block_gap.h"

#include <QWidget>

namespace tarovel {

QWidget *makeBlockGap(int height)
{
    auto *gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

} // namespace tarovel
