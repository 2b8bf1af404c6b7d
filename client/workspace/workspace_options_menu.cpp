/*
 * A button whose menu is rebuilt from the current tab. followCurrentTab() runs on each
 * tabsChanged, moves the state connection to the new current tab and calls refresh(), which
 * replaces the entries; opening the menu calls refresh() as well. Between rebuilds only the reload
 * entry changes, enabled while the tab's state is ready. The entries act through WorkspacePageOps,
 * and the menu keeps no tab data of its own beyond the pointer to that state.
 */
#include "workspace_options_menu.h"

#include "tab_ui_state.h"
#include "workspace_page_ops.h"

#include "client/core/persian_format.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_tokens.h"
#include "client/ui/icons.h"
#include "client/ui/kit_label.h"
#include "client/ui/make_kit_label.h"
#include "client/ui/shown_text.h"

#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidgetAction>

#include <cmath>

namespace tarovel {

namespace {

namespace st = tokens::workspace::optionsMenu;

const QString kOptions = QStringLiteral("گزینه\u200cها");
const QString kReload = QStringLiteral("بارگذاری مجدد");
const QString kNewTab = QStringLiteral("تب جدید");
const QString kCloseThisTab = QStringLiteral("بستنِ این تب");
const QString kBackToPanel = QStringLiteral("بازگشت به پنل");

// Entries of one height whatever the font's own line height.
QString menuStyle()
{
    // The padding is what the text leaves of the entry height, halved. With a height of 40 and a
    // font height of 18.4, the text counts as 19 and each side gets 10, so an odd remainder loses
    // one pixel. A font taller than the entry gives 0, not a negative padding.
    const QFont font = KitLabel::kitFont(st::entryPx, tokens::weight::regular);
    const int padV = std::max(0, (st::entryHeight - int(std::ceil(QFontMetricsF(font).height()))) / 2);
    return QStringLiteral("QMenu::item { padding: %1px %2px; font-size: %3px; }")
        .arg(padV)
        .arg(st::entryPadH)
        .arg(st::entryPx);
}

} // namespace

WorkspaceOptionsMenu::WorkspaceOptionsMenu(WorkspacePageOps &page, QWidget *parent)
    : QToolButton(parent)
    , m_page(page)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("workspaceOptionsMenu"));
    setToolTip(kOptions);
    setAccessibleName(kOptions);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    m_menu->setObjectName(QStringLiteral("workspaceOptionsEntries"));
    m_menu->setStyleSheet(menuStyle());
    setMenu(m_menu);
    // Icons are drawn in the palette of the moment the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &WorkspaceOptionsMenu::refresh);
    connect(&m_page, &WorkspacePageOps::tabsChanged, this, &WorkspaceOptionsMenu::followCurrentTab);
    // Fills the menu at once, so entry() and titleEntry() have answers before it is first opened.
    followCurrentTab();
}

// Matches the whole text exactly and returns the first hit. The pointer lasts only until the next
// refresh(), which deletes the actions.
QAction *WorkspaceOptionsMenu::entry(const QString &label) const
{
    for (QAction *action : m_menu->actions()) {
        if (action->text() == label)
            return action;
    }
    return nullptr;
}

QSize WorkspaceOptionsMenu::sizeHint() const
{
    // The icon size is rounded up before the padding is added on both sides: 20.5 with a padding
    // of 8 gives 21 + 16 = 37.
    const int side = int(std::ceil(st::buttonIconPx)) + 2 * st::buttonPad;
    return {side, side};
}

void WorkspaceOptionsMenu::paintEvent(QPaintEvent *)
{
    // The base class is not called, so the style's own button frame and menu arrow are not drawn.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette &pal = AppPalette::current();
    if (isDown() || underMouse())
        p.fillRect(rect(), withAlpha(pal.surfaceMuted, 0.8));
    Icons::paint(p, Icon::moreVert, QRectF(rect()), st::buttonIconPx, pal.textMuted);
}

void WorkspaceOptionsMenu::followCurrentTab()
{
    TabUiState *state = m_page.uiState(m_page.tabModel().current());
    if (state != m_state) {
        // The old connection goes first, so moving between tabs does not pile up connections to
        // states no longer shown.
        disconnect(m_stateConnection);
        m_state = state;
        // Load progress changes the state many times a second; only reload follows it.
        if (state)
            m_stateConnection = connect(state, &TabUiState::changed, this, [this] {
                // Reads m_reload at the time of the signal, because refresh() replaces the action
                // while this connection stays.
                if (m_reload)
                    m_reload->setEnabled(m_state && m_state->ready());
            });
    }
    // Runs even when the state is the same, since the title or the tab behind it may have changed.
    refresh();
}

void WorkspaceOptionsMenu::refresh()
{
    // An entry's own action may be what changed the tabs: it goes once its signal is over.
    for (QAction *old : m_menu->actions()) {
        // deleteLater() alone would leave the old entries in the menu beside the new ones until
        // the event loop runs. actions() returns a copy of the list, so removing inside the loop
        // skips none.
        m_menu->removeAction(old);
        old->deleteLater();
    }
    // A plain pointer to an action now due for deletion. A blank tab sets no new one, so it has to
    // be cleared here.
    m_title = nullptr;
    const AppPalette &pal = AppPalette::current();
    const int iconPx = int(std::round(st::entryIconPx));
    const WorkspaceTab &tab = m_page.tabModel().currentTab();
    // Copied by value for the close entry, which outlives this reference and closes the tab that
    // was current when the menu was built.
    const WorkspaceTabId tabId = tab.id;

    // The subscription is dereferenced below, so this part is only for a tab that has one.
    if (!tab.isBlank()) {
        auto *line = new QWidget;
        line->setFixedHeight(st::titleHeight);
        auto *box = new QVBoxLayout(line);
        box->setContentsMargins(st::entryPadH, 0, st::entryPadH, 0);
        // Isolated, so that a Latin name does not pull the day count's digits into its run.
        KitLabel *label = makeKitLabel(QChar(0x2068) + shownLine(tabTitle(tab)) + QChar(0x2069) + QStringLiteral(" · ") +
                                           formatDaysLeft(tab.subscription->daysRemaining),
                                       st::titlePx, tokens::weight::regular, nullptr, &AppPalette::textMuted);
        label->setMaxLines(1);
        box->addWidget(label, 0, Qt::AlignVCenter);
        auto *title = new QWidgetAction(m_menu);
        // The action takes ownership of the widget, so deleting the action in the next refresh()
        // deletes the line too.
        title->setDefaultWidget(line);
        // The text is not what is drawn here, the widget is; it lets entry() find the line by its
        // label.
        title->setText(label->text());
        title->setEnabled(false);
        m_menu->addAction(title);
        m_title = title;
    }

    auto add = [&](Icon icon, const QString &label, std::function<void()> run) {
        // The icon colour is fixed at this point, so a palette change shows only after the next
        // rebuild.
        QAction *action = m_menu->addAction(Icons::icon(icon, iconPx, pal.textMuted), label);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return action;
    };
    m_reload = add(Icon::refresh, kReload, [this] { m_page.reloadCurrentTab(); });
    // Sets the starting value; the connection made in followCurrentTab() keeps it current
    // afterwards. Without a state, reload stays disabled.
    m_reload->setEnabled(m_state && m_state->ready());
    add(Icon::add, kNewTab, [this] { m_page.newBlankTab(); });
    add(Icon::close, kCloseThisTab, [this, tabId] { m_page.closeTab(tabId); });
    add(Icon::home, kBackToPanel, [this] { m_page.hideWorkspace(); });
}

} // namespace tarovel
