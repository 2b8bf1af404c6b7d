#pragma once

class QScrollArea;
class QWidget;

namespace tarovel {

// A vertical scroll area over content, kept to its width, that paints nothing
// of its own: whatever its owner paints beneath shows through. Its scroll bar
// lies over the content's edge, so the content never narrows. Takes content.
QScrollArea *makeBareScrollArea(QWidget *content, QWidget *parent = nullptr);

} // namespace tarovel
