/*
 * Builds a route's card from an icon, one or two text lines and a latency badge, then keeps two
 * things current: the selected look and the reading. The text is fixed at construction, which is
 * why the proxy page makes a new row when a server's label or country changes. The key given at
 * construction links the row to its entry in the ping results.
 */
#include "client/proxy/proxy_route_row.h"

#include "client/proxy/proxy_ping_badge.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_box.h"
#include "client/ui/icon_title_body.h"
#include "client/ui/kit_label.h"
#include "client/ui/shown_text.h"

namespace tarovel {

namespace {
namespace st = tokens::proxyRouteRow;
} // namespace

ProxyRouteRow::ProxyRouteRow(Icon icon, const QString &key, const QString &title, const QString &subtitle,
                             QWidget *parent)
    : PanelCard(CardVariant::normal, parent)
    , m_key(key)
    , m_badge(new ProxyPingBadge)
{
    setPadding(QMargins(st::padH, st::padV, st::padH, st::padV));

    // Both lines are cut, never wrapped: every row keeps one height. A Latin
    // server name reads left to right, so a cut one ends in its ellipsis.
    const IconTitleBodyStyle style{
        .titleLines = 1,
        .titleDirection = LineDirection::byText,
        .subtitle = st::subtitle,
        .subtitleLines = 1,
        .subtitleDirection = LineDirection::byText,
    };
    auto *body = new IconTitleBody(style, icon, shownLine(title));
    m_icon = body->iconBox();
    m_icon->setObjectName(QStringLiteral("routeIcon"));
    m_title = body->titleLabel();
    m_title->setObjectName(QStringLiteral("routeTitle"));
    // With an empty subtitle no second label is kept: m_subtitle stays null, and subtitle() has to
    // allow for that.
    if (!subtitle.isEmpty()) {
        body->setSubtitle(shownLine(subtitle));
        m_subtitle = body->subtitleLabel();
        m_subtitle->setObjectName(QStringLiteral("routeSubtitle"));
    }
    m_badge->setObjectName(QStringLiteral("routeBadge"));
    body->addTrailing(m_badge, st::badgeGap);
    setChild(body);

    // The first look is applied here because m_selected starts false, so a later
    // setSelected(false) returns early.
    applySelectedLook();
}

QString ProxyRouteRow::title() const
{
    // This is the text after shownLine, not the raw title, so a caller comparing it with a
    // server's label must pass that label through shownLine first.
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
    // Border and icon use the default PaletteColor in opposite states: the border when not
    // selected, the icon when selected.
    setBorderColor(m_selected ? paletteSlot(&AppPalette::accent) : PaletteColor());
    setBorderWidth(m_selected ? st::selectedBorderWidth : st::borderWidth);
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
    // The row finds its own entry by m_key, so callers can hand the same full results to every
    // row.
    m_badge->setReading(results, m_key, runGoing);
}

} // namespace tarovel
