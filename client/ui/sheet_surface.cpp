/*
 * Paints a surface with rounded top corners behind one scroll area and takes its height from the
 * layout of the column inside that area. sizeHint() asks heightForWidth() at the preferred width,
 * so the sheet has no height of its own until a layout is set on column().
 */
#include "sheet_surface.h"

#include "app_palette.h"
#include "make_bare_scroll_area.h"

#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarovel {

SheetSurface::SheetSurface(int preferredWidth, QWidget *parent)
    : QWidget(parent)
    , m_preferredWidth(preferredWidth)
    , m_column(new QWidget)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_column->setObjectName(QStringLiteral("sheetColumn"));
    m_scroll = makeBareScrollArea(m_column, this);
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

int SheetSurface::heightForWidth(int width) const
{
    QLayout *layout = m_column->layout();
    if (!layout)
        return 0;
    // Applies pending layout changes first, so content added just before the call counts in the
    // height.
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

QSize SheetSurface::sizeHint() const
{
    return {m_preferredWidth, heightForWidth(m_preferredWidth)};
}

QPainterPath SheetSurface::outline(const QRectF &r)
{
    const qreal d = 2 * kTopRadius;
    QPainterPath shape;
    shape.moveTo(r.left(), r.bottom() + 1);
    shape.lineTo(r.left(), r.top() + kTopRadius);
    // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
    // clockwise from the left edge to the top.
    shape.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    shape.lineTo(r.right() - kTopRadius, r.top());
    shape.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    shape.lineTo(r.right(), r.bottom() + 1);
    shape.closeSubpath();
    return shape;
}

void SheetSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(outline(QRectF(rect())), AppPalette::current().surface);
}

} // namespace tarovel
