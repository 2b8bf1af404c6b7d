/*
 * Sets its children side by side in one row and paints a rounded, muted background behind them.
 */
#include "info_panel.h"

#include "app_palette.h"
#include "app_tokens.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::infoPanel;
} // namespace

InfoPanel::InfoPanel(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    m_row->setSpacing(st::gap);
}

void InfoPanel::addChild(QWidget *child)
{
    // Read before addWidget() raises the count: the first child gets stretch 1 and fills the row's
    // height, later ones get stretch 0 and are centred vertically.
    const bool first = m_row->count() == 0;
    m_row->addWidget(child, first ? 1 : 0, first ? Qt::Alignment() : Qt::AlignVCenter);
}

void InfoPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::current().surfaceMuted);
    p.drawRoundedRect(QRectF(rect()), st::cornerRadius, st::cornerRadius);
}

} // namespace tarovel
