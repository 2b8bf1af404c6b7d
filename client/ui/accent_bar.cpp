#include "accent_bar.h"

#include "app_palette.h"

#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::accentBar;
}

AccentBar::AccentBar(int minimumHeight, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(st::width);
    setMinimumHeight(minimumHeight);
    // Preferred, not Expanding: a row fills the bar's height anyway, and an
    // expanding bar would make every header claim spare vertical space.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void AccentBar::setMinimumBarHeight(int height)
{
    setMinimumHeight(height);
}

QSize AccentBar::sizeHint() const
{
    return {st::width, minimumHeight()};
}

void AccentBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::brandGradient().across(r));
    p.drawRoundedRect(r, st::width / 2.0, st::width / 2.0);
}

} // namespace tarovel
