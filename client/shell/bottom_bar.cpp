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
constexpr qreal kDarkFill = 0.86;
constexpr qreal kLightFill = 0.92;
constexpr qreal kBorderWidth = 0.8;
} // namespace

BottomBar::BottomBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(0);
    for (int i = 0; i < kMainSectionCount; ++i) {
        const PanelSection section = panelSectionAt(i);
        auto *item = new BottomBarItem(sectionLabel(section), sectionIcon(section, false),
                                       sectionIcon(section, true));
        item->setObjectName(QStringLiteral("bottomBarItem%1").arg(i));
        connect(item, &BottomBarItem::tapped, this, [this, i] { emit sectionTapped(i); });
        m_items[std::size_t(i)] = item;
        row->addWidget(item, 1);
    }
    setFixedHeight(BottomBarItem::kColumnHeight + 2 * kPadV);
    m_shadow = new ShadowUnderlay(this, [this]() -> std::optional<ShadowUnderlay::Shape> {
        return ShadowUnderlay::Shape{QRectF(rect()), qreal(kRadius), AppPalette::current().shadowLarge};
    });
}

QRect BottomBar::geometryIn(const QSize &area, int bottomInset)
{
    const int h = BottomBarItem::kColumnHeight + 2 * kPadV;
    return {kSideMargin, area.height() - bottomInset - kBottomMargin - h, std::max(0, area.width() - 2 * kSideMargin), h};
}

void BottomBar::setSelectedSection(int index)
{
    for (int i = 0; i < kMainSectionCount; ++i)
        m_items[std::size_t(i)]->setSelected(i == index);
}

void BottomBar::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    // Qt Widgets cannot blur what lies beneath a widget without grabbing and
    // re-rendering the pages on every frame, so the bar keeps only its
    // translucent fill.
    painter.setPen(QPen(p.isDark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 15), kBorderWidth));
    painter.setBrush(withAlpha(p.surface, p.isDark ? kDarkFill : kLightFill));
    painter.drawRoundedRect(box, kRadius, kRadius);
}

} // namespace tarovel
