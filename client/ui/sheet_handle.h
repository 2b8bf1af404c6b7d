#pragma once

#include "tone.h"

#include <QWidget>

namespace tarovel {

// The drag handle of a bottom sheet: a 40 x 4 pill centred in a full-width row.
class SheetHandle : public QWidget
{
    Q_OBJECT
public:
    explicit SheetHandle(QWidget *parent = nullptr);

    // Empty = outline.
    void setColor(PaletteColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaletteColor m_color;
};

} // namespace tarovel
