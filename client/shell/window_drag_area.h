#pragma once

#include "client/shell/drag_start_area.h"

namespace tarovel {

// The title bar's background. It takes every press no button takes: a drag
// that starts here moves the window, a double click maximises or restores it.
class WindowDragArea : public DragStartArea
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

signals:
    void dragStarted();
    void doubleClicked();

protected:
    void dragPastSlop() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace tarovel
