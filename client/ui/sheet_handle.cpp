/*
 * Draws a centred pill across the top of a sheet, in a widget of fixed height that stretches
 * sideways and never gets narrower than the pill.
 */
#include "sheet_handle.h"

#include "app_tokens.h"

#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::sheetHandle;
}

SheetHandle::SheetHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(st::height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(int(st::width));
}

void SheetHandle::setColor(PaletteColor colour)
{
    m_color = std::move(colour);
    update();
}

void SheetHandle::paintEvent(QPaintEvent *)
{
    const AppPalette &pal = AppPalette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Resolved at each paint against the current palette; with no colour function set, the outline
    // colour is used.
    p.setBrush(m_color ? m_color(pal) : pal.outline);
    const QRectF pill((width() - st::width) / 2, 0, st::width, st::height);
    p.drawRoundedRect(pill, st::height / 2.0, st::height / 2.0);
}

} // namespace tarovel
