/*
 * Fills its whole rect with the divider colour of the current palette at each paint.
 */
#include "divider_line.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QPainter>

namespace tarovel {

DividerLine::DividerLine(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(tokens::hairline::width);
    // The width stretches with the layout while the height stays at the hairline.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::current().divider);
}

} // namespace tarovel
