#include "chevron_icon.h"

#include "app_palette.h"
#include "icons.h"

#include <QPainter>

namespace tarovel {

namespace {
constexpr int kChevronSize = 22;
}

ChevronIcon::ChevronIcon(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kChevronSize, kChevronSize);
}

void ChevronIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, isRightToLeft() ? Icon::chevronLeft : Icon::chevronRight, rect(), kChevronSize,
                 AppPalette::current().textFaint);
}

} // namespace tarovel
