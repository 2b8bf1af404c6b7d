#pragma once

#include "client/shell/drag_start_area.h"

namespace tarovel {

// The thin strip along the window's top edge that resizes it upwards. The
// title bar keeps it off the caption buttons and hides it while maximised.
class TopResizeStrip : public DragStartArea
{
    Q_OBJECT

public:
    static constexpr int kHeight = 3;

    explicit TopResizeStrip(QWidget *parent = nullptr);

signals:
    void resizeStarted();

protected:
    void dragPastSlop() override;
};

} // namespace tarovel
