#pragma once

class QWidget;

namespace tarovel {

// The space below a block of a page's column, shown and hidden with it. A
// container of the block's own would clip the shadows and glows of its cards.
QWidget *makeBlockGap(int height);

} // namespace tarovel
