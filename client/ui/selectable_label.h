#pragma once

#include "app_palette.h"

#include <QLabel>

namespace tarovel {

// Plain text the user can select and copy, in a palette slot, with the
// accent's selection. The kit's labels take no selection, and a QLabel keeps
// its colours in its QPalette, so the palette's slots are read again
// whenever it paints.
class SelectableLabel : public QLabel
{
public:
    explicit SelectableLabel(const QString &text = {}, QColor AppPalette::*colour = &AppPalette::text,
                             QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followPalette();

    QColor AppPalette::*m_colour;
};

} // namespace tarovel
