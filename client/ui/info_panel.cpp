#include "info_panel.h"

#include "app_palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tarovel {

namespace {
constexpr qreal kRadius = 16;
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kGap = 12;
} // namespace

InfoPanel::InfoPanel(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    m_row->setSpacing(kGap);
}

void InfoPanel::addChild(QWidget *child)
{
    const bool first = m_row->count() == 0;
    m_row->addWidget(child, first ? 1 : 0, first ? Qt::Alignment() : Qt::AlignVCenter);
}

void InfoPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::current().surfaceMuted);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace tarovel
