/*
 * Fills the widget with the current palette's background, looked up at each paint.
 */
#include "backdrop.h"

#include "client/ui/app_palette.h"

#include <QPainter>

namespace testsupport {

void Backdrop::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), tarovel::AppPalette::current().background);
}

} // namespace testsupport
