/*
 * Creates every entry once and then drives them from a few stored values. Each setter for the
 * form, the selection or the badges stores its input and calls refresh(), which applies the whole
 * state again, so no setter has to know what another one affects. The user's name goes its own
 * way: it depends on the rail's width, so fitName() runs when the name is set and on each resize.
 */
#include "side_rail.h"

#include "rail_item.h"
#include "shell_divider.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_bare_scroll_area.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"
#include "client/ui/window_layers.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace tarovel {

namespace {
namespace st = tokens::sideRail;

// The name wraps only where a line may break, so one piece wider than the
// room would spill over the rail's edge and ask the footer to be wider than
// the rail. The first such piece is cut with an ellipsis and the rest left out.
QString fittedName(const QString &name, const QFont &font, qreal room, Qt::LayoutDirection direction)
{
    const QFontMetricsF metrics(font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
    qsizetype start = 0;
    while (breaks.toNextBoundary() != -1) {
        const qsizetype end = breaks.position();
        // A piece runs up to the next allowed break and so carries its trailing space, which must
        // not count towards the width. "Anna Smith" gives "Anna" and "Smith"; if only "Smith" is
        // too wide, the result is "Anna " and the cut "Smith".
        const QString piece = name.mid(start, end - start).trimmed();
        if (metrics.horizontalAdvance(piece) > room)
            return name.left(start) + KitLabel::elidedLine(piece, font, room, direction);
        start = end;
    }
    // Each piece fits on a line by itself. The whole may still need more lines than the label
    // allows, which its own line limit deals with.
    return name;
}
} // namespace

SideRail::SideRail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sideRail"));
    // Qt then skips clearing the background, so paintEvent() has to cover the full rectangle on
    // every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    auto *listWidget = new QWidget;
    m_list = new QVBoxLayout(listWidget);
    m_list->setSpacing(st::itemGap);
    m_list->setAlignment(Qt::AlignTop);

    for (int i = 0; i < kPanelSectionCount; ++i) {
        const PanelSection section = panelSectionAt(i);
        auto *item = new RailItem(sectionIcon(section), sectionLabel(section));
        item->setObjectName(QStringLiteral("railItem%1").arg(i));
        // The index is captured by value, as the loop variable is gone by the time of a tap.
        connect(item, &RailItem::tapped, this, [this, i] { emit sectionTapped(i); });
        m_items[std::size_t(i)] = item;
        if (i == kMainSectionCount) {
            // The layout already puts itemGap between neighbouring widgets, so only the difference
            // is added to arrive at groupGap on each side of the line.
            m_list->addSpacing(st::groupGap - st::itemGap);
            m_list->addWidget(new ShellDivider);
            m_list->addSpacing(st::groupGap - st::itemGap);
        }
        m_list->addWidget(item);
    }
    // The rail paints its own surface under the list.
    m_scroll = makeBareScrollArea(listWidget);
    // The stretch hands all spare height to the list, which scrolls when short of room, while the
    // footer keeps its height at the bottom.
    column->addWidget(m_scroll, 1);
    column->addWidget(new ShellDivider);

    auto *footerWidget = new QWidget;
    m_footer = new QVBoxLayout(footerWidget);
    m_footer->setSpacing(0);
    m_name = makeKitLabel(QString(), st::userName, nullptr);
    m_name->setObjectName(QStringLiteral("railUserName"));
    m_name->setMaxLines(2);
    // Lined up with the entries' glyphs.
    auto *nameRow = new QHBoxLayout;
    // In the full form the footer's margin already adds fullPadH, so the row adds just the rest to
    // reach nameInset. The compact form hides the name.
    nameRow->setContentsMargins(st::nameInset - st::fullPadH, 0, st::nameInset - st::fullPadH, 0);
    nameRow->addWidget(m_name);
    m_footer->addLayout(nameRow);
    m_footer->addSpacing(st::nameGap);
    m_signOut = new RailItem(Icon::logout, QStringLiteral("خروج"));
    m_signOut->setObjectName(QStringLiteral("railSignOut"));
    m_signOut->setColor(paletteSlot(&AppPalette::danger));
    connect(m_signOut, &RailItem::tapped, this, &SideRail::signOutTapped);
    m_footer->addWidget(m_signOut);
    column->addWidget(footerWidget);

    // The setters return early when nothing changes, so selecting section 0 on a new rail would do
    // nothing; this call applies the starting values.
    refresh();
}

// Changes the form of the contents only; the rail's width is not set here.
void SideRail::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

void SideRail::setSelectedSection(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    refresh();
}

void SideRail::setBadges(int gifts, int invites, int unread, bool proxyOn)
{
    if (gifts == m_gifts && invites == m_invites && unread == m_unread && proxyOn == m_proxyOn)
        return;
    m_gifts = gifts;
    m_invites = invites;
    m_unread = unread;
    m_proxyOn = proxyOn;
    refresh();
}

void SideRail::setUserName(const QString &name)
{
    // The uncut name is kept, because a name cut for a narrow rail must come back whole when the
    // rail widens.
    m_userName = shownLine(name);
    fitName();
}

// The room comes from the rail's width and not the label's. A width of 240 with an inset of 20
// would leave 240 - 40 - 1 = 199.
void SideRail::fitName()
{
    // The footer and its name row inset the name by this much on each side;
    // the label asks a pixel more than its text.
    const qreal room = width() - 2 * st::nameInset - 1;
    const QFont font = KitLabel::kitFont(m_name->pixelSize(), m_name->weight());
    m_name->setText(fittedName(m_userName, font, room, m_name->layoutDirection()));
}

void SideRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitName();
}

// Applies the stored state to every entry and may be run at any time, as it only sets values and
// adds no widgets.
void SideRail::refresh()
{
    const int padH = m_compact ? st::compactPadH : st::fullPadH;
    // The window's title bar lies over the top of the rail.
    layout()->setContentsMargins(0, WindowLayers::kTitleBarHeight + st::topGap, 0, 0);
    m_list->setContentsMargins(padH, 0, padH, st::footerGap);
    m_footer->setContentsMargins(padH, st::footerGap, padH, st::bottomGap);
    m_name->setVisible(!m_compact);

    const auto countBadge = [](RailItem *item, int count) {
        if (count > 0)
            item->setBadge(formatPersianNumber(count), Tone::danger);
        else
            item->clearBadge();
    };
    for (int i = 0; i < kPanelSectionCount; ++i) {
        RailItem *item = m_items[std::size_t(i)];
        const PanelSection section = panelSectionAt(i);
        // An index that matches no section leaves every entry unselected.
        const bool selected = i == m_selected;
        item->setCompact(m_compact);
        item->setSelected(selected);
        // The icon depends on both the selection and the proxy, so a change of either has to come
        // through here.
        item->setIcon(sectionIcon(section, selected, m_proxyOn));
        item->setLabel(m_compact ? compactSectionLabel(section) : sectionLabel(section));
    }
    countBadge(m_items[std::size_t(indexOf(PanelSection::gifts))], m_gifts);
    countBadge(m_items[std::size_t(indexOf(PanelSection::organisation))], m_invites);
    countBadge(m_items[std::size_t(indexOf(PanelSection::announcements))], m_unread);
    RailItem *proxy = m_items[std::size_t(indexOf(PanelSection::proxy))];
    // The compact form leaves out the worded badge; the proxy's state has still gone into its icon
    // above.
    if (m_proxyOn && !m_compact)
        proxy->setBadge(QStringLiteral("روشن"), Tone::success, true);
    else
        proxy->clearBadge();
    m_signOut->setCompact(m_compact);
}

void SideRail::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), p.surface);
    // The line runs along the edge that faces the pages.
    constexpr int line = tokens::shellDivider::thickness;
    // In right to left the rail's inner edge is its left one, so the line starts at 0.
    const int x = isRightToLeft() ? 0 : width() - line;
    painter.fillRect(QRect(x, 0, line, height()), p.divider);
}

} // namespace tarovel
