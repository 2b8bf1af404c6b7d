/*
 * Builds a row of equally stretched section buttons and paints the rounded, translucent box behind
 * them. A tap travels from an item's tapped signal to sectionTapped, carrying the item's index;
 * this class moves the selection only in setSelectedSection(). The fixed height and the rectangle
 * from geometryIn() come from the same helper, so they can't drift apart.
 */
#include "bottom_bar.h"

#include "bottom_bar_item.h"
#include "panel_section.h"

#include "client/ui/app_palette.h"
#include "client/ui/shadow_underlay.h"
#include "client/ui/tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarovel {

namespace {
namespace st = tokens::bottomBar;
constexpr qreal kDarkFill = 0.86;
constexpr qreal kLightFill = 0.92;

int barHeight()
{
    return tokens::bottomBarItem::columnHeight + 2 * st::padV;
}
} // namespace

BottomBar::BottomBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, st::padV, st::padH, st::padV);
    row->setSpacing(0);
    for (int i = 0; i < kMainSectionCount; ++i) {
        const PanelSection section = panelSectionAt(i);
        auto *item = new BottomBarItem(sectionLabel(section), sectionIcon(section, false),
                                       sectionIcon(section, true));
        item->setObjectName(QStringLiteral("bottomBarItem%1").arg(i));
        connect(item, &BottomBarItem::tapped, this, [this, i] { emit sectionTapped(i); });
        // m_items has four slots and is not bounds-checked, so kMainSectionCount must not grow
        // past four without widening the array.
        m_items[std::size_t(i)] = item;
        row->addWidget(item, 1);
    }
    setFixedHeight(barHeight());
    m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(rect()), qreal(st::cornerRadius), AppPalette::current().shadowLarge};
    });
}

QRect BottomBar::geometryIn(const QSize &area, int bottomInset)
{
    const int h = barHeight();
    // Measured up from the area's lower edge: first the inset, then the margin, then the bar's
    // height. An area narrower than both side margins gives width 0, not a negative one.
    return {st::sideMargin, area.height() - bottomInset - st::bottomMargin - h,
            std::max(0, area.width() - 2 * st::sideMargin), h};
}

void BottomBar::setSelectedSection(int index)
{
    // An index that matches no item leaves the whole bar unselected.
    for (int i = 0; i < kMainSectionCount; ++i)
        m_items[std::size_t(i)]->setSelected(i == index);
}

void BottomBar::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = st::borderWidth / 2;
    // A stroke is centred on its path, so the box shrinks by half the border to keep the outline
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    // Qt Widgets cannot blur what lies beneath a widget without grabbing and
    // re-rendering the pages on every frame, so the bar keeps only its
    // translucent fill.
    painter.setPen(QPen(p.isDark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 15), st::borderWidth));
    painter.setBrush(withAlpha(p.surface, p.isDark ? kDarkFill : kLightFill));
    painter.drawRoundedRect(box, st::cornerRadius, st::cornerRadius);
}

} // namespace tarovel
