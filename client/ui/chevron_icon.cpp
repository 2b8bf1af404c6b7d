/*
 * Paints a fixed-size chevron, choosing glyph and colour at each paint from the layout direction
 * and current palette.
 */
#include "chevron_icon.h"

#include "app_palette.h"
#include "app_tokens.h"
#include "icons.h"

#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::chevronIcon;
}

ChevronIcon::ChevronIcon(QWidget *parent)
    : QWidget(parent)
{
    // Clicks pass through to the widget underneath, so a row stays clickable under its chevron.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(st::size, st::size);
}

void ChevronIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, isRightToLeft() ? Icon::chevronLeft : Icon::chevronRight, rect(), st::size,
                 AppPalette::current().textFaint);
}

} // namespace tarovel
