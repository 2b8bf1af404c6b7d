/*
 * Draws a pill around two segments, panel and services, and passes their taps on as signals.
 * Nothing here changes the selection on a tap: setState() does that from the values it is given.
 * The segments are positioned by hand from their size hints, so they are placed again after a
 * change of state, size or layout direction.
 */
#include "client/shell/workspace_switch.h"

#include "client/core/persian_format.h"
#include "client/shell/switch_segment.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"

#include <QEvent>
#include <QPainter>

namespace tarovel {

namespace {
namespace st = tokens::workspaceSwitch;
constexpr int kBadgeFromTabs = 2;

// The glyphs of the two sides of the switch.
constexpr auto kPanelIcon = Icon::dashboard;
constexpr auto kServicesIcon = Icon::apps;
} // namespace

WorkspaceSwitch::WorkspaceSwitch(QWidget *parent)
    : QWidget(parent),
      m_panel(new SwitchSegment(QStringLiteral("پنل"), kPanelIcon, this)),
      m_services(new SwitchSegment(QStringLiteral("سرویس\u200cها"), kServicesIcon, this))
{
    setLayoutDirection(Qt::RightToLeft);
    m_panel->setSelected(true);
    connect(m_panel, &SwitchSegment::tapped, this, &WorkspaceSwitch::panelTapped);
    connect(m_services, &SwitchSegment::tapped, this, &WorkspaceSwitch::servicesTapped);
    resize(sizeHint());
}

void WorkspaceSwitch::setState(bool workspaceShown, int tabCount, bool narrow)
{
    m_panel->setSelected(!workspaceShown);
    m_services->setSelected(workspaceShown);
    m_panel->setNarrow(narrow);
    m_services->setNarrow(narrow);
    // With 0 or 1 tabs no badge is set; from 2 on it carries the count.
    m_services->setBadge(tabCount >= kBadgeFromTabs ? std::optional(formatPersianNumber(tabCount)) : std::nullopt);
    // The new state can change the segments' hints. They are also placed directly, since an
    // unchanged widget size brings no resize event.
    updateGeometry();
    placeSegments();
}

QSize WorkspaceSwitch::sizeHint() const
{
    return {m_panel->sizeHint().width() + m_services->sizeHint().width() + 2 * st::inset, st::height};
}

void WorkspaceSwitch::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so pulling the pill in by half the border keeps the whole
    // line inside the widget.
    const qreal half = st::borderWidth / 2;
    const QRectF pill = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(p.divider, st::borderWidth));
    painter.setBrush(p.surfaceMuted);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void WorkspaceSwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSegments();
}

bool WorkspaceSwitch::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        placeSegments();
    return QWidget::event(event);
}

void WorkspaceSwitch::placeSegments()
{
    // "پنل" at the logical start, the services after it.
    const QSize first = m_panel->sizeHint();
    const QSize second = m_services->sizeHint();
    const int y = (height() - tokens::switchSegment::height) / 2;
    // With a width of 184, an inset of 2 and hints 80 and 100 wide, right to left puts the panel
    // at 102 and the services at 2; left to right puts them at 2 and 82.
    if (isRightToLeft()) {
        m_panel->setGeometry(width() - st::inset - first.width(), y, first.width(), first.height());
        m_services->setGeometry(width() - st::inset - first.width() - second.width(), y, second.width(),
                                second.height());
    } else {
        m_panel->setGeometry(st::inset, y, first.width(), first.height());
        m_services->setGeometry(st::inset + first.width(), y, second.width(), second.height());
    }
}

} // namespace tarovel
