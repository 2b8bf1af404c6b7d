/*
 * Builds the bar and keeps it in step with the current tab. A tabsChanged signal runs
 * followCurrentTab(), which moves its connection to the current tab's TabUiState and then calls
 * refresh(); a change within that state calls refresh() directly. refresh() rewrites the button,
 * icon and labels from the page's tab model each time, so nothing from the previous tab stays
 * visible.
 */
#include "workspace_toolbar.h"

#include "compact_icon_button.h"
#include "tab_ui_state.h"
#include "workspace_page_ops.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QWebEngineView>

namespace tarovel {

namespace {

namespace st = tokens::workspace::toolbar;

const QString kReload = QStringLiteral("بارگذاری مجدد");
const QString kPickService = QStringLiteral("یک سرویس انتخاب کنید");

// The fully rounded field that names what the tab shows.
class ToolbarPill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::current().surfaceMuted);
        // Half the height as the radius makes both ends semicircles: a height of 30 gives 15.
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

WorkspaceToolbar::WorkspaceToolbar(WorkspacePageOps &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_reload(new CompactIconButton(Icon::refresh, kReload))
    , m_icon(new IconGlyph(Icon::lock, st::iconPx))
    , m_title(makeKitLabel(QString(), st::title, nullptr))
    , m_days(makeKitLabel(QString(), st::days, nullptr, &AppPalette::accent))
{
    setObjectName(QStringLiteral("workspaceToolbar"));
    setFixedHeight(st::height);
    m_reload->setObjectName(QStringLiteral("toolbarReload"));
    m_title->setObjectName(QStringLiteral("toolbarTitle"));
    m_title->setMaxLines(1);
    m_days->setObjectName(QStringLiteral("toolbarDays"));
    m_days->setMaxLines(1);

    // The pill and the widgets made above are given no parent here. A layout installed on a widget
    // reparents what is added to it, so that widget comes to own and delete them.
    auto *pill = new ToolbarPill;
    pill->setFixedHeight(st::pillHeight);
    auto *inside = new QHBoxLayout(pill);
    inside->setContentsMargins(st::pillPadH, 0, st::pillPadH, 0);
    inside->setSpacing(0);
    inside->addWidget(m_icon, 0, Qt::AlignVCenter);
    inside->addSpacing(st::iconGap);
    // The stretch of 1 gives the title all spare width and pushes the days label to the far end.
    inside->addWidget(m_title, 1, Qt::AlignVCenter);
    inside->addSpacing(st::daysGap);
    inside->addWidget(m_days, 0, Qt::AlignVCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st::padH, 0, st::padH, 0);
    row->setSpacing(0);
    row->addWidget(m_reload, 0, Qt::AlignVCenter);
    row->addSpacing(st::pillGap);
    row->addWidget(pill, 1, Qt::AlignVCenter);

    // The signal reports later changes only, so the first tab is picked up by the direct call
    // below.
    connect(&m_page, &WorkspacePageOps::tabsChanged, this, &WorkspaceToolbar::followCurrentTab);
    followCurrentTab();
}

void WorkspaceToolbar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppPalette::current().surface);
}

void WorkspaceToolbar::followCurrentTab()
{
    TabUiState *state = m_page.uiState(m_page.tabModel().current());
    // Without the disconnect, a tab left behind would still trigger refreshes, and returning to it
    // would connect a second time. A destroyed state reads as null here, and Qt has already
    // dropped its connection.
    if (state != m_state) {
        disconnect(m_stateConnection);
        m_state = state;
        if (state)
            m_stateConnection = connect(state, &TabUiState::changed, this, &WorkspaceToolbar::refresh);
    }
    // Needed even when the state is the same object, since the texts come from the tab model.
    refresh();
}

void WorkspaceToolbar::refresh()
{
    // No state, or one that isn't ready, leaves the button without an action.
    if (m_state && m_state->ready())
        m_reload->setAction([this] { m_page.reloadCurrentTab(); });
    else
        m_reload->clearAction();

    const WorkspaceTab &tab = m_page.tabModel().currentTab();
    if (tab.isBlank()) {
        m_icon->setIcon(Icon::apps);
        m_icon->setColor(paletteSlot(&AppPalette::textFaint));
        m_title->setText(kPickService);
        m_title->setColor(paletteSlot(&AppPalette::textFaint));
        // The label keeps its old text while hidden, so the other branch has to set the text and
        // show it again.
        m_days->hide();
    } else {
        m_icon->setIcon(Icon::lock);
        m_icon->setColor(paletteSlot(&AppPalette::success));
        m_title->setText(shownLine(serviceTitle(*tab.subscription)));
        m_title->setColor(paletteSlot(&AppPalette::text));
        m_days->setText(formatDaysLeft(tab.subscription->daysRemaining));
        m_days->show();
    }
}

} // namespace tarovel
