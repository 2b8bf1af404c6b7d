#include "sheet_handle.h"

#include <QPainter>

namespace tarovel {

namespace {
constexpr qreal kHandleWidth = 40;
constexpr int kHandleHeight = 4;
}

SheetHandle::SheetHandle(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHandleHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(int(kHandleWidth));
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
    p.setBrush(m_color ? m_color(pal) : pal.outline);
    const QRectF pill((width() - kHandleWidth) / 2, 0, kHandleWidth, kHandleHeight);
    p.drawRoundedRect(pill, kHandleHeight / 2.0, kHandleHeight / 2.0);
}

} // namespace tarovel
