/*
 * Paints a fixed-height rule that stretches with its layout and lets the mouse through.
 */
#include "shell_divider.h"

#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"

#include <QPainter>

namespace tarovel {

ShellDivider::ShellDivider(int inset, QWidget *parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(tokens::shellDivider::thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShellDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At a width of 300 and an inset of 16 the line is 268 px long; below 32 px it is held at 0.
    painter.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), tokens::shellDivider::thickness),
                     AppPalette::current().divider);
}

} // namespace tarovel
