/*
 * Exercises the tab strip, toolbar, options menu and toast bar with synthetic input and checks
 * both what they show and what they ask of the page. TestPage plays the page: it logs the calls it
 * gets, applies tab changes to a real WorkspaceTabs model and emits tabsChanged, which the widgets
 * follow. A test builds a page with pageWith, puts a Chrome over it, shows that, acts, and then
 * compares the log, the model's order and the widgets. The page must outlive its Chrome, since the
 * widgets call back into it. ToastHost sets up the toast bar with a notifier of its own, and
 * renderScreens saves pictures in both themes at two widths.
 */
#include "client/core/persian_format.h"
#include "client/ui/icon_glyph.h"
#include "client/ui/kit_label.h"
#include "client/ui/loading_spinner.h"
#include "client/ui/service_logo.h"
#include "client/ui/toast.h"
#include "client/workspace/compact_icon_button.h"
#include "client/workspace/tab_strip.h"
#include "client/workspace/tab_ui_state.h"
#include "client/workspace/toast_bar.h"
#include "client/workspace/workspace_options_menu.h"
#include "client/workspace/workspace_page_ops.h"
#include "client/workspace/workspace_toolbar.h"
#include "tests/support/backdrop.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <map>
#include <memory>

using namespace tarovel;

namespace {

// These texts are compared exactly with what the widgets show, and some are the keys for finding
// menu entries, so a new wording in the client has to be repeated here.
const QString kNewTab = QStringLiteral("تب جدید");
const QString kReload = QStringLiteral("بارگذاری مجدد");
const QString kCloseThisTab = QStringLiteral("بستنِ این تب");
const QString kBackToPanel = QStringLiteral("بازگشت به پنل");
const QString kPickService = QStringLiteral("یک سرویس انتخاب کنید");
const QString kSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><circle cx=\"12\" cy=\"12\" r=\"10\" "
    "fill=\"#10A37F\"/><path d=\"M7 12h10M12 7v10\" stroke=\"white\" stroke-width=\"2\"/></svg>");

// The id doubles as slug and as part of the choice cookie: "a" gives product id "p-a" and cookie
// "mg_ws_a". A workspace is set on each record because TestPage dereferences it without a check.
Subscription service(const QString &id, const QString &name, qint64 days = 24, bool withIcon = false)
{
    Subscription s;
    s.id = id;
    s.isActive = true;
    s.daysRemaining = days;
    s.product.id = QStringLiteral("p-") + id;
    s.product.slug = id;
    s.product.name = name;
    if (withIcon)
        s.product.iconSvg = kSvg;
    Workspace w;
    w.url = QStringLiteral("https://chat.tarovel.example/");
    w.cookieDomain = QStringLiteral(".tarovel.example");
    w.choiceCookie = QStringLiteral("mg_ws_") + id;
    s.workspace = w;
    return s;
}

// The page as the chrome sees it: a real tab model and real tab states,
// with every call the chrome makes written down and carried out.
class TestPage : public WorkspacePageOps
{
public:
    explicit TestPage(const Subscription &first)
        : m_tabs(first, *first.workspace)
    {
        // The model already holds the first tab, so its state has to exist before a widget asks
        // for it.
        syncStates();
    }

    // In the order the calls came. Tests compare the whole list, so an extra call fails as well.
    // The helpers open(), blank() and select() write nothing here, which keeps the set-up out of
    // the log.
    QStringList calls;

    const WorkspaceTabs &tabModel() const override { return m_tabs; }
    // Null for an id that has no tab. The pointer stays good for as long as the tab exists, see
    // syncStates.
    TabUiState *uiState(WorkspaceTabId id) const override
    {
        const auto it = m_states.find(id);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    TabUiState *currentState() const { return uiState(m_tabs.current()); }

    void activateTab(WorkspaceTabId id) override
    {
        calls << QStringLiteral("activate %1").arg(id);
        // Logged above in any case, but announced only when the model reports a change, so a call
        // without effect still shows in the log.
        if (m_tabs.activateTab(id))
            emit tabsChanged();
    }
    void closeTab(WorkspaceTabId id, const std::optional<QString> &message) override
    {
        // For id 3 this reads "close 3", and with the message x it reads "close 3 x".
        calls << QStringLiteral("close %1%2").arg(id).arg(message ? QStringLiteral(" ") + *message : QString());
        if (m_tabs.closeTab(id) == TabClose::removed) {
            // States are brought in line before the signal, so a listener that looks up a tab's
            // state while handling tabsChanged finds the map matching the model.
            syncStates();
            emit tabsChanged();
        }
    }
    void newBlankTab() override
    {
        calls << QStringLiteral("new");
        m_tabs.newBlankTab();
        syncStates();
        emit tabsChanged();
    }
    // Only written down: there is no web view here to reload.
    void reloadCurrentTab() override { calls << QStringLiteral("reload"); }
    void reorderTab(int oldIndex, int newIndex) override
    {
        calls << QStringLiteral("reorder %1 %2").arg(oldIndex).arg(newIndex);
        // newIndex names the slot to insert before, counted while the tab is still in its old
        // place: 0 to 3 on a, b, c, d gives b, c, a, d.
        if (m_tabs.reorderTab(oldIndex, newIndex))
            emit tabsChanged();
    }
    void hideWorkspace() override { calls << QStringLiteral("hide"); }
    QCoro::Task<> openOrActivateTab(std::optional<WorkspaceTabId>, Subscription subscription, Workspace) override
    {
        calls << QStringLiteral("open ") + subscription.id;
        co_return;
    }

    // Opens a service tab as the page would after a pick, and makes it current.
    WorkspaceTabId open(const Subscription &subscription)
    {
        // The placement is worked out from the tabs as they stand, so it is taken directly before
        // openTab with no change to the model in between.
        const TabPlacement placement = m_tabs.placeTab(subscription, *subscription.workspace);
        const OpenedTab opened = m_tabs.openTab(std::nullopt, subscription, placement);
        syncStates();
        emit tabsChanged();
        return opened.id;
    }
    void blank()
    {
        m_tabs.newBlankTab();
        syncStates();
        emit tabsChanged();
    }
    // index counts in the model's order and must be in range. The signal goes out even if that tab
    // was current already.
    void select(int index)
    {
        m_tabs.activateTab(m_tabs.tabs().at(index).id);
        emit tabsChanged();
    }
    QStringList order() const
    {
        QStringList ids;
        for (const WorkspaceTab &tab : m_tabs.tabs())
            ids << (tab.isBlank() ? QStringLiteral("+") : tab.subscription->id);
        return ids;
    }

private:
    // Builds the map anew from the model: a tab that stays keeps its state, a new one gets a fresh
    // state, and those of closed tabs are destroyed with the old map. Only the owning pointers
    // move, not the objects, so a TabUiState pointer held by a test or a widget survives tabs
    // being added or reordered.
    void syncStates()
    {
        std::map<WorkspaceTabId, std::unique_ptr<TabUiState>> kept;
        for (const WorkspaceTab &tab : m_tabs.tabs()) {
            auto it = m_states.find(tab.id);
            kept[tab.id] = it != m_states.end() ? std::move(it->second) : std::make_unique<TabUiState>();
        }
        m_states = std::move(kept);
    }

    WorkspaceTabs m_tabs;
    std::map<WorkspaceTabId, std::unique_ptr<TabUiState>> m_states;
};

// A page with the services named, in that order, the last one current.
std::unique_ptr<TestPage> pageWith(const QStringList &ids)
{
    // ids must not be empty and has to begin with a service, since a page cannot start blank here:
    // a leading "+" would become a service of that name. {"a", "b", "+"} constructs the page with
    // a, opens b and adds a blank tab.
    auto page = std::make_unique<TestPage>(service(ids.first(), ids.first()));
    for (const QString &id : ids.mid(1)) {
        if (id == QStringLiteral("+"))
            page->blank();
        else
            page->open(service(id, id));
    }
    return page;
}

// The chrome over the page's background, as the workspace stacks it.
struct Chrome
{
    // The layout makes strip and toolbar children of this window, so it owns them and the two
    // pointers are good as long as the struct. toolbar stays null unless it was asked for.
    testsupport::Backdrop window;
    TabStrip *strip = nullptr;
    WorkspaceToolbar *toolbar = nullptr;

    Chrome(TestPage &page, int width, bool withToolbar = false)
    {
        window.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The layout kind is passed once, from the requested width: 800 is wide, 420 is narrow.
        strip = new TabStrip(page, width >= 720);
        column->addWidget(strip);
        if (withToolbar) {
            toolbar = new WorkspaceToolbar(page);
            column->addWidget(toolbar);
        }
        // Takes up the spare height, so the strip and the toolbar stay at the top.
        column->addStretch(1);
        window.resize(width, withToolbar ? 140 : 90);
    }

    bool show()
    {
        window.show();
        // Tests check this result before they use positions, visibility or clicks, which mean
        // little until the window is on screen.
        return QTest::qWaitForWindowExposed(&window);
    }
};

// A toast bar of its own notifier, across the top of a window as the page lays it.
struct ToastHost
{
    // Declared before the window and so destroyed after it: the bar, a child of the window, never
    // outlives the notifier it listens to.
    ToastNotifier notifier;
    testsupport::Backdrop window;
    ToastBar *bar;

    explicit ToastHost(int width)
        : bar(new ToastBar(&notifier))
    {
        window.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(bar);
        column->addStretch(1);
        window.resize(width, 90);
        // Shown without waiting for exposure; renderScreens, which takes a picture, waits for that
        // itself.
        window.show();
    }
};

// Mouse events at fixed screen positions: a chip moves under the pointer
// while it is dragged, so positions local to it would drift.
void sendMouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    // Delivered at once, so the event can live on the stack and its effects can be checked right
    // after the call.
    QApplication::sendEvent(target, &event);
}

void dragChip(TabChip *chip, int dx)
{
    const QPoint start = chip->mapToGlobal(QPoint(chip->width() / 4, chip->height() / 2));
    sendMouse(chip, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A move names no button of its own, only the held one. For dx -100 the moves land at -25,
    // -50, -75 and -100; for dx -1 integer division gives 0, 0, 0 and -1, so the travel stays one
    // pixel.
    for (int step = 1; step <= 4; ++step)
        sendMouse(chip, QEvent::MouseMove, start + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(chip, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

// The disabled title line is an action like the others, so it is part of the list when the current
// tab has one.
QStringList entryLabels(WorkspaceOptionsMenu *menu)
{
    QStringList labels;
    for (QAction *action : menu->entries()->actions())
        labels << action->text();
    return labels;
}

} // namespace

class TestWorkspaceChrome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::setUpPersianApplication(); }
    // Runs after each test and each data row, so a test that switches to the dark theme does not
    // colour the next.
    void cleanup() { testsupport::resetTheme(); }

    void chipWidthSharesTheArea_data()
    {
        // The expected widths follow (area - 44) / tabs, rounded down and held to 120..230 on a
        // wide window or 104..190 on a narrow one. So 956 / 5 gives 191 and 375 / 3 gives 125,
        // while 956 / 10 gives 95 and is raised to 120.
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("width");
        QTest::newRow("ten tabs in 1000 px") << 1000 << 10 << true << 120;
        QTest::newRow("one wide tab") << 1000 << 1 << true << 230;
        QTest::newRow("five wide tabs") << 1000 << 5 << true << 191;
        QTest::newRow("the button's room first") << 344 << 2 << true << 150;
        QTest::newRow("one narrow tab") << 420 << 1 << false << 190;
        QTest::newRow("three narrow tabs") << 419 << 3 << false << 125;
        QTest::newRow("seven narrow tabs") << 383 << 7 << false << 104;
        // 20 - 44 is negative; the lower bound still yields a usable chip.
        QTest::newRow("no room at all") << 20 << 2 << true << 120;
    }
    void chipWidthSharesTheArea()
    {
        QFETCH(int, area);
        QFETCH(int, tabs);
        QFETCH(bool, wide);
        QFETCH(int, width);
        QCOMPARE(tabChipWidth(area, tabs, wide), width);
    }

    // The model allows seven tabs at most (six services and a blank one): in a
    // window that holds fewer, the chips keep their least width and scroll.
    void chipsScrollWhenTheyDoNotFit()
    {
        auto page = pageWith({"a", "b", "c", "d", "e", "f", "+"});
        // Beside the button 756 px are left. Shared by seven that is 108 each, below the least
        // width of 120, and seven times 120 is 840, so the row has to scroll.
        Chrome chrome(*page, 800);
        QVERIFY(chrome.show());
        const QList<TabChip *> chips = chrome.strip->chips();
        QCOMPARE(chips.size(), 7);
        for (TabChip *chip : chips)
            QCOMPARE(chip->width(), 120);
        QScrollArea *area = chrome.strip->chipArea();
        QCOMPARE(area->width(), 800 - 44);
        QVERIFY(area->horizontalScrollBar()->maximum() > 0);
        // The current tab (the blank one, at the end) is scrolled into view.
        TabChip *current = chips.last();
        // Polled, as the scrolling may need a turn of the event loop. The chip's position is
        // mapped into the viewport, since its own geometry does not tell how far the area is
        // scrolled.
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(current->mapTo(area->viewport(), QPoint(0, 0)), current->size())));
        // Selecting the first brings it back into view.
        page->select(0);
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(chips.first()->mapTo(area->viewport(), QPoint(0, 0)), chips.first()->size())));
        // The new-tab button stays beside the chip area.
        QVERIFY(chrome.strip->newTabButton()->isVisible());
        QVERIFY(!chrome.strip->newTabButton()->geometry().intersects(area->geometry()));
    }

    void oneTabTakesTheWidestChip()
    {
        auto page = pageWith({"a"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        QCOMPARE(chrome.strip->chips().constFirst()->width(), 230);
        QCOMPARE(chrome.strip->chipArea()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(chrome.strip->height(), 44);
        // A wide strip returns null here, so tests use the menu only on narrow windows; the wide
        // layout has its reload button in the toolbar.
        QVERIFY(!chrome.strip->optionsMenu());

        auto narrow = pageWith({"a"});
        Chrome phone(*narrow, 420);
        QVERIFY(phone.show());
        QCOMPARE(phone.strip->chips().constFirst()->width(), 190);
        QCOMPARE(phone.strip->height(), 48);
        QVERIFY(phone.strip->optionsMenu());
    }

    void closeButtonAndMiddleClickClose_data()
    {
        QTest::addColumn<bool>("middleClick");
        QTest::newRow("close button") << false;
        QTest::newRow("middle click") << true;
    }
    void closeButtonAndMiddleClickClose()
    {
        QFETCH(bool, middleClick);
        auto page = pageWith({"a", "b", "c"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        TabChip *second = chrome.strip->chips().at(1);
        // Read before the click: closing the tab removes its chip, so the pointer must not be used
        // afterwards.
        const WorkspaceTabId id = second->tabId();
        QCOMPARE(second->closeButton()->toolTip(), QStringLiteral("بستنِ تب"));
        if (middleClick)
            QTest::mouseClick(second, Qt::MiddleButton, {}, QPoint(20, second->height() / 2));
        else
            QTest::mouseClick(second->closeButton(), Qt::LeftButton);
        // No confirmation and no message: the page closes it at once.
        QCOMPARE(page->calls, QStringList{QStringLiteral("close %1").arg(id)});
        QCOMPARE(page->order(), (QStringList{"a", "c"}));
        QCOMPARE(chrome.strip->chips().size(), 2);
        // Looking up the id of a closed tab gives null, not a leftover chip.
        QVERIFY(!chrome.strip->chip(id));
    }

    void aTapSelectsAndTheCurrentChipIsMarked()
    {
        auto page = pageWith({"a", "b", "c"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        TabChip *first = chrome.strip->chips().constFirst();
        // pageWith leaves the last tab current, so the first one starts unmarked.
        QVERIFY(!first->isCurrent());
        QCOMPARE(first->backgroundColor(), QColor(Qt::transparent));
        // Enter and leave are sent by hand, so the hover colour does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), first->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(first, &enter);
        QCOMPARE(first->backgroundColor(), AppPalette::current().surfaceMuted);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(first, &leave);
        QCOMPARE(first->backgroundColor(), QColor(Qt::transparent));
        QCOMPARE(first->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
        QCOMPARE(page->calls, QStringList{QStringLiteral("activate %1").arg(first->tabId())});
        QVERIFY(first->isCurrent());
        QCOMPARE(first->backgroundColor(), AppPalette::current().surface);
        QVERIFY(!chrome.strip->chips().at(2)->isCurrent());

        // The interface belongs to QAccessible and is not deleted here. Its state is read from the
        // chip at each call, so the same pointer is asked again after the next tap.
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(first);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::Button);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("a"));
        QVERIFY(shown->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(chrome.strip->chips().at(2))->state().checked);
        // A tap on the current chip leaves it current.
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
        QVERIFY(shown->state().checked);

        // The blank tab's chip is titled as such.
        QTest::mouseClick(chrome.strip->newTabButton(), Qt::LeftButton);
        QCOMPARE(page->calls.last(), QStringLiteral("new"));
        QCOMPARE(chrome.strip->chips().last()->title(), kNewTab);
        QVERIFY(chrome.strip->chips().last()->isCurrent());
    }

    // The strip reports the index a chip ended at; the page wants the slot it
    // was dropped before.
    void aDropReordersWithTheInsertBeforeIndex_data()
    {
        // steps counts slots towards the end of the strip, negative ones towards its start. Chip 0
        // moved by 2 ends at index 2, which the page is told as slot 3 because the chip's old
        // place still counts; towards the start nothing is added, so 3 moved by -2 is slot 1.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("towards the end") << 0 << 2 << "reorder 0 3" << QStringList{"b", "c", "a", "d"};
        QTest::newRow("one towards the end") << 1 << 1 << "reorder 1 3" << QStringList{"a", "c", "b", "d"};
        QTest::newRow("towards the start") << 3 << -2 << "reorder 3 1" << QStringList{"a", "d", "b", "c"};
        // Five slots from index 2 lead past the first place, so the drop is held at 0.
        QTest::newRow("to the very start") << 2 << -5 << "reorder 2 0" << QStringList{"c", "a", "b", "d"};
    }
    void aDropReordersWithTheInsertBeforeIndex()
    {
        QFETCH(int, from);
        QFETCH(int, steps);
        QFETCH(QString, call);
        QFETCH(QStringList, order);
        auto page = pageWith({"a", "b", "c", "d"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        TabChip *moved = chrome.strip->chips().at(from);
        // The 2 is the gap between chips. Four tabs in 1000 px give 230 px chips, so a slot is 232
        // px and two steps are a drag of 464 px.
        const int slot = moved->width() + 2;
        // Right to left: the strip's end lies to the left.
        dragChip(moved, -steps * slot);
        QCOMPARE(page->calls, QStringList{call});
        QCOMPARE(page->order(), order);
        // pageWith uses the id as the name, so the title finds the new place. It must be the very
        // same widget: a reorder moves chips and does not rebuild them.
        QCOMPARE(chrome.strip->chips().at(order.indexOf(moved->title())), moved);
        // The chips stand in their slots again, in the new order.
        const QList<TabChip *> chips = chrome.strip->chips();
        // Laid out right to left, each following chip has the smaller x.
        for (int i = 1; i < chips.size(); ++i)
            QVERIFY(chips.at(i)->x() < chips.at(i - 1)->x());
    }

    void aShortMoveIsATap()
    {
        auto page = pageWith({"a", "b"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        TabChip *first = chrome.strip->chips().constFirst();
        // 155 px for a 230 px chip: less than a whole slot of 232 but more than half of one, which
        // is enough to trade places with the neighbour.
        dragChip(first, -(first->width() / 2 + 40));
        QCOMPARE(page->calls, QStringList{"reorder 0 2"});
        // The swap has put the other tab first, so the log is emptied and the first chip is looked
        // up again.
        page->calls.clear();
        // Moved less than the drag distance: a tap.
        TabChip *chip = chrome.strip->chips().constFirst();
        dragChip(chip, -1);
        QCOMPARE(page->calls, QStringList{QStringLiteral("activate %1").arg(chip->tabId())});
    }

    // On a narrow window a sweep over the strip does not move a chip; a long press does.
    void narrowChipsMoveOnlyAfterALongPress()
    {
        auto page = pageWith({"a", "b"});
        Chrome chrome(*page, 420);
        QVERIFY(chrome.show());
        TabChip *first = chrome.strip->chips().constFirst();
        dragChip(first, -(first->width() + 2));
        // Only a reorder is ruled out; whether the sweep also counts as a tap is left open.
        QVERIFY(!page->calls.join(u' ').contains(QStringLiteral("reorder")));
        QCOMPARE(page->order(), (QStringList{"a", "b"}));

        QSignalSpy started(first, &TabChip::dragStarted);
        const QPoint start = first->mapToGlobal(QPoint(first->width() / 4, first->height() / 2));
        sendMouse(first, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // The button stays down and the pointer still until the chip reports the drag. A move sent
        // before that would be a sweep like the one above.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
        const QPoint end = start - QPoint(first->width() + 2, 0);
        sendMouse(first, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        sendMouse(first, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        // The last entry is compared because the sweep may have logged something earlier. With two
        // tabs, dropping the first behind the second is slot 2.
        QCOMPARE(page->calls.last(), QStringLiteral("reorder 0 2"));
        QCOMPARE(page->order(), (QStringList{"b", "a"}));
    }

    void theLeadingMarkFollowsTheTabState()
    {
        auto page = pageWith({"a"});
        Chrome chrome(*page, 1000);
        QVERIFY(chrome.show());
        TabChip *chip = chrome.strip->chips().constFirst();
        TabUiState *state = page->currentState();
        QVERIFY(qobject_cast<ServiceLogo *>(chip->leading()));
        // Not started yet: the logo, even with some progress.
        state->setProgress(0.3);
        QVERIFY(qobject_cast<ServiceLogo *>(chip->leading()));
        state->markReady();
        // A QPointer turns null when its widget is deleted, so a new spinner that happened to
        // reuse the address could not pass for the old one.
        QPointer<QWidget> spinner = chip->leading();
        QVERIFY(qobject_cast<LoadingSpinner *>(spinner));
        // The load moves on: the same spinner keeps turning.
        state->setProgress(0.6);
        QCOMPARE(chip->leading(), spinner.data());
        state->setProgress(1);
        QVERIFY(qobject_cast<ServiceLogo *>(chip->leading()));
        // A child added to a parent already on screen is not shown by itself, so the logo's return
        // is checked for visibility as well as type.
        QVERIFY(chip->leading()->isVisible());

        page->blank();
        TabChip *blank = chrome.strip->chips().last();
        QVERIFY(qobject_cast<IconGlyph *>(blank->leading()));
        // The other chip kept its widget.
        QCOMPARE(chrome.strip->chips().constFirst(), chip);
    }

    // Reload is offered only once the current tab's session has started.
    void reloadWaitsForTheCurrentTab_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("failed");
        QTest::newRow("starting") << false << false;
        QTest::newRow("start failed") << false << true;
        QTest::newRow("ready") << true << false;
    }
    void reloadWaitsForTheCurrentTab()
    {
        QFETCH(bool, ready);
        QFETCH(bool, failed);
        auto page = pageWith({"a", "b"});
        // Both layouts sit on one page, so a single change of state has to reach the toolbar
        // button and the menu entry alike.
        Chrome wide(*page, 1200, true);
        Chrome narrow(*page, 420);
        QVERIFY(wide.show());
        QVERIFY(narrow.show());
        TabUiState *state = page->currentState();
        // A failed start is an overlay on a tab that never became ready; the overlay alone must
        // not turn reload on.
        if (failed)
            state->setOverlayShown(true);
        if (ready)
            state->markReady();
        CompactIconButton *button = wide.toolbar->reloadButton();
        QAction *entry = narrow.strip->optionsMenu()->entry(kReload);
        QVERIFY(entry);
        QCOMPARE(button->isEnabled(), ready);
        QCOMPARE(entry->isEnabled(), ready);
        // Clicked in each row, also while disabled: the empty log then shows that nothing got
        // through.
        QTest::mouseClick(button, Qt::LeftButton);
        if (entry->isEnabled())
            entry->trigger();
        // One reload from the toolbar and one from the menu when ready, none otherwise.
        QCOMPARE(page->calls, ready ? QStringList({"reload", "reload"}) : QStringList());

        // Another tab that has not started takes the offer away again.
        page->select(0);
        QVERIFY(!button->isEnabled());
        // The entry is looked up afresh, as the menu may have rebuilt its actions when the current
        // tab changed.
        QVERIFY(!narrow.strip->optionsMenu()->entry(kReload)->isEnabled());
    }

    void theMenuOffersTheTabsActions()
    {
        auto page = pageWith({"a", "b"});
        Chrome chrome(*page, 420);
        QVERIFY(chrome.show());
        WorkspaceOptionsMenu *menu = chrome.strip->optionsMenu();
        QCOMPARE(menu->toolTip(), QStringLiteral("گزینه\u200cها"));
        // The two escapes are the Unicode isolate marks that keep a Latin name from disturbing the
        // right-to-left line around it. 24 is the default number of days in service().
        const QString line = QStringLiteral("\u2068b\u2069 · ") + formatDaysLeft(24);
        QCOMPARE(entryLabels(menu), (QStringList{line, kReload, kNewTab, kCloseThisTab, kBackToPanel}));
        // The service line is a heading, not a choice, so it cannot be triggered.
        QVERIFY(!menu->titleEntry()->isEnabled());
        // Read before the close, after which another tab is current.
        const WorkspaceTabId current = page->tabModel().current();
        menu->entry(kCloseThisTab)->trigger();
        QCOMPARE(page->calls.last(), QStringLiteral("close %1").arg(current));
        menu->entry(kBackToPanel)->trigger();
        QCOMPARE(page->calls.last(), QStringLiteral("hide"));
        menu->entry(kNewTab)->trigger();
        QCOMPARE(page->calls.last(), QStringLiteral("new"));
        // A blank tab has no service line.
        QVERIFY(!menu->titleEntry());
        QCOMPARE(entryLabels(menu), (QStringList{kReload, kNewTab, kCloseThisTab, kBackToPanel}));
    }

    void theToolbarNamesTheCurrentTab()
    {
        auto page = pageWith({"a"});
        Subscription titled = service(QStringLiteral("t"), QStringLiteral("Claude"), 3);
        // A subscription's own title takes the place of the product name, so the toolbar has to
        // show this text and not "Claude".
        titled.title = QStringLiteral("اکانت تیم");
        page->open(titled);
        Chrome chrome(*page, 1200, true);
        QVERIFY(chrome.show());
        WorkspaceToolbar *bar = chrome.toolbar;
        QCOMPARE(bar->height(), 46);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("اکانت تیم"));
        QCOMPARE(bar->daysLabel()->text(), formatDaysLeft(3));
        QVERIFY(bar->daysLabel()->isVisible());
        QCOMPARE(bar->pillIcon()->currentColor(), AppPalette::current().success);
        page->blank();
        QCOMPARE(bar->titleLabel()->text(), kPickService);
        QCOMPARE(bar->titleLabel()->currentColor(), AppPalette::current().textFaint);
        // A blank tab has no subscription and therefore no days to show, so the label is hidden,
        // not left with the previous tab's text.
        QVERIFY(!bar->daysLabel()->isVisible());
        QVERIFY(!bar->reloadButton()->isEnabled());
        // The same colour that a compact button without an action has, which marks it as disabled.
        QCOMPARE(bar->reloadButton()->glyph()->currentColor(), AppPalette::current().outline);
    }

    void compactButtonsWithoutAnActionAreDisabled()
    {
        int runs = 0;
        CompactIconButton with(Icon::add, QStringLiteral("x"), [&] { ++runs; });
        // With no callback there is nothing a click could run, so the button disables itself
        // instead of seeming to work.
        CompactIconButton without(Icon::add, QStringLiteral("y"));
        QCOMPARE(with.size(), QSize(42, 42));
        QVERIFY(with.isEnabled());
        QCOMPARE(with.glyph()->currentColor(), AppPalette::current().textMuted);
        QVERIFY(!without.isEnabled());
        QCOMPARE(without.glyph()->currentColor(), AppPalette::current().outline);
        with.show();
        QTest::mouseClick(&with, Qt::LeftButton);
        QCOMPARE(runs, 1);
    }

    // The button shows only with both a label and an action.
    void theToastShowsItsActionOnlyWhenComplete_data()
    {
        // The rows are the four combinations of label and action. An empty string and an empty
        // std::function both count as missing.
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("button");
        QTest::newRow("message only") << QString() << false << false;
        QTest::newRow("a label but no action") << QStringLiteral("باز کن") << false << false;
        QTest::newRow("an action but no label") << QString() << true << false;
        QTest::newRow("both") << QStringLiteral("باز کن") << true << true;
    }
    void theToastShowsItsActionOnlyWhenComplete()
    {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, button);
        ToastHost host(600);
        ToastNotifier &notifier = host.notifier;
        ToastBar &bar = *host.bar;
        QVERIFY(!bar.isVisible());
        // Set from inside the action: the notifier must already be empty when it runs. In that
        // order a toast shown by the action itself would not be wiped by the hiding of the old
        // one.
        bool hiddenFirst = false;
        int runs = 0;
        std::function<void()> action;
        if (withAction)
            action = [&] {
                hiddenFirst = !notifier.value().has_value();
                ++runs;
            };
        notifier.show(QStringLiteral("پیام"), label, 4, action);
        QVERIFY(bar.isVisible());
        QCOMPARE(bar.message()->text(), QStringLiteral("پیام"));
        QCOMPARE(bar.actionButton() != nullptr, button);
        if (button) {
            QCOMPARE(bar.actionButton()->text(), label);
            QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
            QCOMPARE(runs, 1);
            QVERIFY(hiddenFirst);
            QVERIFY(!bar.isVisible());
        }
    }

    void theToastClosesAndFollowsTheNotifier()
    {
        ToastHost host(600);
        ToastNotifier &notifier = host.notifier;
        ToastBar &bar = *host.bar;
        notifier.show(QStringLiteral("اول"), QStringLiteral("برو"), 4, [] {});
        QVERIFY(bar.actionButton());
        // A plain message replaces one with an action; the old button has to go too, or it would
        // offer the first toast's action under the second one's text.
        notifier.show(QStringLiteral("دوم"));
        QCOMPARE(bar.message()->text(), QStringLiteral("دوم"));
        QVERIFY(!bar.actionButton());
        QCOMPARE(bar.closeButton()->toolTip(), QStringLiteral("بستن"));
        QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
        QVERIFY(!notifier.value());
        QVERIFY(!bar.isVisible());
        QCOMPARE(bar.fillColor(), QColor(0x2E, 0x2E, 0x3A));
        // The bar exists already when the theme changes, so this shows that its colour follows the
        // theme and is not fixed at construction.
        testsupport::applyTheme(Brightness::dark);
        QCOMPARE(bar.fillColor(), QColor(0x2B, 0x2B, 0x36));
    }

    // Checks only that the windows appear and the pictures are saved, not how they look. Names
    // carry theme, width and number of tabs, as in "chrome-strip-dark-420-3tabs", so the rounds do
    // not overwrite each other.
    void renderScreens()
    {
        const QList<QStringList> strips = {
            {"a"},
            {"a", "b", "+"},
            {"a", "b", "c", "d", "e", "f"},
        };
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Switched before the widgets of this round are built, so they are drawn in that theme
            // from the start.
            testsupport::applyTheme(brightness);
            const QString theme = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const int width : {420, 1200}) {
                const QString tag = theme + QLatin1Char('-') + QString::number(width);
                for (const QStringList &ids : strips) {
                    auto page = std::make_unique<TestPage>(service("a", QStringLiteral("ChatGPT Plus"), 24, true));
                    // Read by the same index as ids, so it needs an entry for each position. The
                    // first is empty because that tab is created above with its own name.
                    const QStringList names{"", "Claude Pro", "Perplexity", "Gemini Advanced with a long name",
                                            "Midjourney", "ChatGPT Team"};
                    for (int i = 1; i < ids.size(); ++i) {
                        if (ids.at(i) == QStringLiteral("+")) {
                            page->blank();
                        } else {
                            // The days differ from tab to tab, from 4 at index 1 to 8 at index 5,
                            // and only even positions get an icon, so both kinds of logo stand
                            // side by side.
                            Subscription s = service(ids.at(i), names.at(i), 3 + i, i % 2 == 0);
                            if (i == 2)
                                s.title = QStringLiteral("اکانت تیمِ طراحی");
                            page->open(s);
                        }
                    }
                    if (ids.size() == 6) {
                        // Puts the third tab in the middle of a load, so the six-tab picture
                        // includes a turning spinner and a current chip that is not the last.
                        page->select(2);
                        page->currentState()->markReady();
                        page->currentState()->setProgress(0.4);
                    }
                    Chrome chrome(*page, width, width >= 720);
                    QVERIFY(chrome.show());
                    QVERIFY(testsupport::saveScreen(chrome.window,
                                                    QStringLiteral("chrome-strip-%1-%2tabs").arg(tag).arg(ids.size())));
                    if (width < 720 && ids.size() == 3) {
                        // Index 1 is a service that has finished loading, so the menu is pictured
                        // with its service line and with reload enabled.
                        page->select(1);
                        page->currentState()->markReady();
                        page->currentState()->setProgress(1);
                        QMenu *menu = chrome.strip->optionsMenu()->entries();
                        // popup() returns at once, where exec() would block until the menu closed.
                        // 48 is the height of the narrow strip, so the menu opens right below it.
                        menu->popup(chrome.window.mapToGlobal(QPoint(0, 48)));
                        QVERIFY(QTest::qWaitForWindowExposed(menu));
                        QVERIFY(testsupport::saveScreen(*menu, QStringLiteral("chrome-menu-%1").arg(tag)));
                        menu->close();
                        // Index 2 is the blank tab, pictured now as the current one.
                        page->select(2);
                        QVERIFY(testsupport::saveScreen(chrome.window, QStringLiteral("chrome-strip-%1-blank").arg(tag)));
                    }
                }
                for (const bool withAction : {false, true}) {
                    ToastHost host(width);
                    // The variant with an action also has the longer text, so at 420 px the
                    // picture shows how message and button share the room.
                    host.notifier.show(withAction ? QStringLiteral("دسترسی به میکروفون داده نشد؛ از تنظیماتِ سیستم آن را "
                                                              "روشن کنید و دوباره امتحان کنید، سپس صفحه را تازه کنید.")
                                             : QStringLiteral("حداکثر ۶ سرویس همزمان باز می\u200cشود؛ اول یکی را ببندید."),
                                  withAction ? QStringLiteral("تنظیمات") : QString(), 4, withAction ? [] {} : std::function<void()>());
                    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
                    QVERIFY(testsupport::saveScreen(
                        host.window, QStringLiteral("chrome-toast-%1-%2").arg(tag, withAction ? "action" : "plain")));
                }
            }
        }
    }
};

QTEST_MAIN(TestWorkspaceChrome)
#include "tst_workspace_chrome.moc"
