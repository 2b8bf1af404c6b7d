#include "shell_divider.h"

#include "client/ui/app_palette.h"

#include <QPainter>

namespace tarovel {

ShellDivider::ShellDivider(int inset, QWidget *parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShellDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1), AppPalette::current().divider);
}

} // namespace tarovel
