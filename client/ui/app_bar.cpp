/*
 * Keeps a bar of fixed height and paints its background and hairline itself. The two side margins
 * are stored as leading and trailing and mapped to left and right on each change of them or of the
 * layout direction.
 */
#include "app_bar.h"

#include "app_palette.h"
#include "window_layers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tarovel {

AppBar::AppBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    // The paint covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(WindowLayers::kTitleBarHeight + kRowHeight);
    m_row->setSpacing(0);
    setRowMargins(0, 0);
}

void AppBar::setRowMargins(int leading, int trailing)
{
    m_leading = leading;
    m_trailing = trailing;
    applyRowMargins();
}

void AppBar::applyRowMargins()
{
    const bool rtl = isRightToLeft();
    // Margins of 8 leading and 4 trailing become left 8, right 4, or left 4, right 8 in right to
    // left. The bottom margin keeps the row off the hairline.
    m_row->setContentsMargins(rtl ? m_trailing : m_leading, WindowLayers::kTitleBarHeight,
                              rtl ? m_leading : m_trailing, tokens::hairline::width);
}

void AppBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        applyRowMargins();
    QWidget::changeEvent(event);
}

void AppBar::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), p.surface);
    constexpr int line = tokens::hairline::width;
    painter.fillRect(QRect(0, height() - line, width(), line), p.divider);
}

} // namespace tarovel
