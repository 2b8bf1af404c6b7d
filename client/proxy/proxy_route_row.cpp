#include "client/proxy/proxy_route_row.h"

#include "client/proxy/proxy_ping_badge.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarovel {

namespace {
constexpr int kIconSide = 40;
constexpr int kIconGap = 12;
constexpr int kBadgeGap = 10;
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr qreal kTitlePx = 14;
constexpr int kTitleWeight = 800;
constexpr qreal kSubtitlePx = 12;
constexpr int kSubtitleWeight = 400;

// A Latin server name is laid out left to right, so a cut one ends in its
// ellipsis instead of wearing it in front; it still sits at the row's start.
void followTextDirection(KitLabel *label)
{
    if (label->text().isRightToLeft())
        return;
    label->setLayoutDirection(Qt::LeftToRight);
    const Qt::Alignment start = QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignTop);
}
} // namespace

ProxyRouteRow::ProxyRouteRow(Icon icon, const QString &key, const QString &title, const QString &subtitle,
                             QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_key(key)
    , m_icon(new IconBox(icon, kIconSide))
    , m_badge(new ProxyPingBadge)
{
    setPadding(QMargins(kPadH, kPadV, kPadH, kPadV));

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_icon->setObjectName(QStringLiteral("routeIcon"));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);

    auto *column = new QWidget(body);
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_title = makeKitLabel(title, kTitlePx, kTitleWeight, column);
    m_title->setObjectName(QStringLiteral("routeTitle"));
    // A long server name is cut, never wrapped: every row keeps one height.
    m_title->setMaxLines(1);
    followTextDirection(m_title);
    texts->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = makeKitLabel(subtitle, kSubtitlePx, kSubtitleWeight, column, &AppPalette::textMuted);
        m_subtitle->setObjectName(QStringLiteral("routeSubtitle"));
        m_subtitle->setMaxLines(1);
        followTextDirection(m_subtitle);
        texts->addWidget(m_subtitle);
    }
    row->addWidget(column, 1, Qt::AlignVCenter);
    row->addSpacing(kBadgeGap);
    m_badge->setObjectName(QStringLiteral("routeBadge"));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    setChild(body);

    applySelectedLook();
}

QString ProxyRouteRow::title() const
{
    return m_title->text();
}

QString ProxyRouteRow::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void ProxyRouteRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    applySelectedLook();
}

void ProxyRouteRow::applySelectedLook()
{
    setBorderColor(m_selected ? paletteSlot(&AppPalette::accent) : PaletteColor());
    setBorderWidth(m_selected ? kSelectedBorder : kBorder);
    m_icon->setFill(m_selected ? PaletteColor() : paletteSlot(&AppPalette::surfaceMuted));
    m_icon->setIconColor(m_selected ? PaletteColor() : paletteSlot(&AppPalette::textMuted));
    m_icon->update();
}

void ProxyRouteRow::setTapAction(std::function<void()> action)
{
    if (action)
        setAction(std::move(action));
    else
        clearAction();
}

void ProxyRouteRow::setReading(const PingResults &results, bool runGoing)
{
    m_badge->setReading(results, m_key, runGoing);
}

} // namespace tarovel
