/*
 * Drives the window's layer stack and the layouts used inside it with real widgets and synthetic
 * input, then reads back geometry, focus and route state. The layer tests build a Window, whose
 * home page is the bottom route, push pages or modals over it and close them by pop(),
 * closeRoute(), Escape or a click. The layout tests need no layers: they hand a layout a rectangle
 * and compare where the children land. Tests that send clicks or keys first wait until the window
 * is exposed or active.
 */
#include "client/ui/app_fonts.h"
#include "client/ui/icon_action.h"
#include "client/ui/responsive_grid.h"
#include "client/ui/screen_kind.h"
#include "client/ui/section_page.h"
#include "client/ui/shell_section_scope.h"
#include "client/ui/two_column_layout.h"
#include "client/ui/window_layers.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace tarovel;

namespace {

// A widget of a fixed height for a given width, to read placements from.
class Tile : public QWidget
{
public:
    explicit Tile(int height = 40) : m_height(height) {}
    // The width of 50 matches no width the grid and column tests expect, so a layout that kept the
    // hint instead of its own column width would fail. The height does reach the expected
    // rectangles.
    QSize sizeHint() const override { return QSize(50, m_height); }

private:
    int m_height;
};

// Counts presses that reach it, standing in for the window's title bar.
class ClickStrip : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The base class handler is not called: it would ignore the event and let the press go on
        // to the parent.
        ++presses;
        e->accept();
    }
};

// A shown top-level window with its layers and one page. The layers are a child of top, so
// destroying a Window deletes them too, and the plain pointers must not be used after that.
struct Window
{
    QWidget top;
    WindowLayers *layers;
    QWidget *home;

    explicit Window(QSize size = QSize(1000, 700))
    {
        // The size is set and the home page pushed before show(), so the window first appears
        // complete. Other tests rely on the default width of 1000 and on home being the bottom
        // route.
        top.resize(size);
        layers = new WindowLayers(&top);
        home = new QWidget;
        layers->pushPage(home);
        top.show();
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data fills the
// rows for the slot it is named after. Each layer test builds its own Window, so no routes carry
// over from one to the next.
class TestWindowLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set for the whole application, so widgets that choose no direction of their own are
        // mirrored. The layout tests also set it on their host, which keeps their expected
        // positions independent of this line.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        registerAppFonts();
    }

    // Both limits are pinned from either side: 680 is the first tablet width and 1040 the first
    // desktop width.
    void screenKindByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<ScreenKind>("kind");
        QTest::newRow("narrow") << 420 << ScreenKind::phone;
        QTest::newRow("679") << 679 << ScreenKind::phone;
        QTest::newRow("680") << 680 << ScreenKind::tablet;
        QTest::newRow("999") << 999 << ScreenKind::tablet;
        QTest::newRow("1039") << 1039 << ScreenKind::tablet;
        QTest::newRow("1040") << 1040 << ScreenKind::desktop;
        QTest::newRow("wide") << 1920 << ScreenKind::desktop;
    }

    void screenKindByWidth()
    {
        QFETCH(int, width);
        QFETCH(ScreenKind, kind);
        // Compared as text, so a failure prints the names of both kinds.
        QCOMPARE(toString(screenKindForWidth(width)), toString(kind));
    }

    void screenKindReadsTheWindowNotTheParent()
    {
        QWidget top;
        top.resize(1100, 600);
        // At 300 wide this parent would count as a phone, while the window's 1100 is past the
        // desktop limit of 1040. A desktop answer for the inner widget can therefore only come
        // from the window.
        auto *narrow = new QWidget(&top);
        narrow->setGeometry(0, 0, 300, 300);
        auto *inner = new QWidget(narrow);
        QVERIFY(screenKindOf(inner) == ScreenKind::desktop);
        QCOMPARE(toString(ScreenKind::tablet), QStringLiteral("ScreenKind.tablet"));
    }

    // The expected numbers come from fitting n tiles and n - 1 gaps into the width. At 1100, three
    // tiles of at least 340 and two gaps of 16 need 1052 and a fourth would need 1408, so there
    // are three columns of (1100 - 32) / 3 = 356.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("minTile");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tile");
        QTest::newRow("700 two") << 700 << 6 << 340 << 16 << 2 << 342;
        QTest::newRow("1100 three") << 1100 << 6 << 340 << 16 << 3 << 356;
        // With two children the third column would stay empty, so it is given up and the tiles
        // grow to (1100 - 16) / 2 = 542.
        QTest::newRow("two children drop to two") << 1100 << 2 << 340 << 16 << 2 << 542;
        // A lone child is the exception to that: it keeps the width of one column in three instead
        // of stretching across the row.
        QTest::newRow("a single child keeps three") << 1100 << 1 << 340 << 16 << 3 << 356;
        // There is at least one column even when no tile fits, and the tile then shrinks below its
        // minimum to the 200 available.
        QTest::newRow("narrower than a tile") << 200 << 4 << 340 << 16 << 1 << 200;
        // Five columns would need 5 * 130 + 4 * 12 = 698, so four share the width: (600 - 36) / 4
        // = 141.
        QTest::newRow("stat tiles") << 600 << 8 << 130 << 12 << 4 << 141;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, children);
        QFETCH(int, minTile);
        QFETCH(int, gap);
        QFETCH(int, columns);
        QFETCH(int, tile);
        const int cols = ResponsiveGrid::columnsFor(width, children, minTile, gap);
        // QCOMPARE leaves the function on a mismatch, so the tile width is checked only once the
        // column count is right.
        QCOMPARE(cols, columns);
        QCOMPARE(ResponsiveGrid::tileWidthFor(width, cols, gap), tile);
    }

    void gridPlacesFromTheStartSideAndWraps()
    {
        QWidget host;
        host.setLayoutDirection(Qt::RightToLeft);
        auto *grid = new ResponsiveGrid(340, 16, &host);
        QList<Tile *> tiles;
        for (int i = 0; i < 3; ++i) {
            // Heights of 40, 50 and 60 differ so that the run's height can be told from that of
            // its first tile.
            tiles << new Tile(40 + i * 10);
            grid->addWidget(tiles.last());
        }
        host.resize(700, grid->heightForWidth(700));
        // The host is never shown and no events run, so the layout is placed by hand here.
        grid->setGeometry(host.rect());
        // Right to left: the first tile stands at the right edge.
        QCOMPARE(tiles[0]->geometry(), QRect(358, 0, 342, 40));
        QCOMPARE(tiles[1]->geometry(), QRect(0, 0, 342, 50));
        // The second run starts below the taller tile of the first, after the gap.
        QCOMPARE(tiles[2]->geometry(), QRect(358, 66, 342, 60));
        // The first run's 50, the gap of 16 and the second run's 60 add up to 126.
        QCOMPARE(grid->heightForWidth(700), 126);
    }

    void twoColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("two");
        QTest::newRow("759") << 759 << false;
        QTest::newRow("760") << 760 << true;
    }

    void twoColumns()
    {
        QFETCH(int, width);
        QFETCH(bool, two);
        QWidget host;
        host.setLayoutDirection(Qt::RightToLeft);
        auto *layout = new TwoColumnLayout(&host);
        auto *a = new Tile(30), *b = new Tile(20), *c = new Tile(50);
        layout->addStartWidget(a);
        layout->addStartWidget(b);
        layout->addEndWidget(c);
        host.resize(width, layout->heightForWidth(width));
        layout->setGeometry(host.rect());
        if (two) {
            // The columns stand 18 apart. At 760 each is (760 - 18) / 2 = 371 wide, so the start
            // column begins at x = 389 and the end column at 0.
            const int column = (width - 18) / 2;
            QCOMPARE(a->geometry(), QRect(width - column, 0, column, 30));
            // Children in a column stand 14 apart, so b starts at 30 + 14 = 44.
            QCOMPARE(b->geometry(), QRect(width - column, 44, column, 20));
            QCOMPARE(c->geometry(), QRect(0, 0, column, 50));
            // The taller column decides: 44 + 20 = 64 for the start side against 50 for the end
            // side.
            QCOMPARE(layout->heightForWidth(width), 64);
        } else {
            // One column: the start children first, every child full width.
            QCOMPARE(a->geometry(), QRect(0, 0, width, 30));
            QCOMPARE(b->geometry(), QRect(0, 44, width, 20));
            // The end child follows the last start child after the same gap: 44 + 20 + 14 = 78.
            QCOMPARE(c->geometry(), QRect(0, 78, width, 50));
        }
    }

    // The same kind of page is pushed twice. Wrapped in a ShellSectionScope it leaves out its app
    // bar; pushed as a route of its own it shows one, with a back button because other routes lie
    // beneath it.
    void sectionPageInsideTheShellHasNoAppBar()
    {
        Window w;
        auto *scope = new ShellSectionScope;
        auto *inShell = new SectionPage(QStringLiteral("هدیه"), new QLabel(QStringLiteral("بدنه")));
        scope->setChild(inShell);
        w.layers->pushPage(scope);
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        QVERIFY(!inShell->hasAppBar());

        auto *pushed = new SectionPage(QStringLiteral("هدیه"), new QLabel(QStringLiteral("بدنه")));
        w.layers->pushPage(pushed);
        QTRY_VERIFY(pushed->isVisible());
        QVERIFY(pushed->hasAppBar());
        QCOMPARE(pushed->title(), QStringLiteral("هدیه"));
        QVERIFY(pushed->backButton()->isVisible());
        // The app bar leaves the title bar's strip free.
        QCOMPARE(pushed->appBar()->height(), WindowLayers::kTitleBarHeight + SectionPage::kAppBarHeight);
    }

    void backButtonClosesItsOwnPage()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        // A QPointer turns null when the page is destroyed, which lets the test tell the two
        // stages apart: the page first leaves the stack and is then deleted. A plain pointer would
        // dangle in the last check.
        QPointer<SectionPage> page = new SectionPage(QStringLiteral("کیف پول"), new QWidget);
        w.layers->pushPage(page);
        QTRY_VERIFY(page->backButton()->isVisible());
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.layers->contains(page));
        QVERIFY(w.layers->isCurrent(w.home));
        QTRY_VERIFY(!page);

        // The first page offers no way back.
        auto *first = new SectionPage(QStringLiteral("خانه"), new QWidget);
        WindowLayers alone;
        alone.resize(600, 400);
        alone.pushPage(first);
        alone.show();
        // Waiting for the page matters for the negative check below: in a window not yet shown no
        // button is visible, so that check would prove nothing.
        QTRY_VERIFY(first->isVisible());
        QVERIFY(first->hasAppBar());
        QVERIFY(!first->backButton()->isVisible());
    }

    // With a single route, pop(), back() and closeRoute() all answer false and leave it in place,
    // so the window is never left without a page.
    void popNeverRemovesTheFirstPage()
    {
        Window w;
        QVERIFY(!w.layers->canPop());
        QVERIFY(!w.layers->pop());
        QVERIFY(!w.layers->back());
        QVERIFY(!w.layers->closeRoute(w.home));
        QCOMPARE(w.layers->routeCount(), 1);

        auto *second = new QWidget;
        w.layers->pushPage(second);
        // The covered page is hidden by the push itself and shown again by pop() itself, so
        // neither check waits for the event loop.
        QVERIFY(!w.home->isVisible());
        QVERIFY(w.layers->pop());
        QVERIFY(w.home->isVisible());
        QVERIFY(w.layers->isCurrent(w.home));
    }

    void escapeIsTheBackGesture()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        auto *second = new QLineEdit;
        w.layers->pushPage(second);
        // Escape is sent to a focused text field, so the gesture has to work from the widget being
        // typed in and not just from the bare page.
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Escape);
        QCOMPARE(w.layers->routeCount(), 1);
        QVERIFY(w.layers->isCurrent(w.home));
    }

    void popResolvesTheRouteResult()
    {
        Window w;
        auto *second = new QWidget;
        w.layers->pushPage(second);
        auto task = w.layers->result(second);
        // The zero timer fires only once await() runs the event loop, so the route closes while
        // the task is already waiting for it. Popping directly would close the route before the
        // wait began.
        QTimer::singleShot(0, w.layers, [&] { w.layers->pop(QStringLiteral("done")); });
        QCOMPARE(testsupport::await(std::move(task)).toString(), QStringLiteral("done"));
    }

    // The layers going end the wait for their routes with no result, even when
    // the deferred deletes are sent before the event loop turns again, as
    // QTest does after each test function.
    void layersGoneEndTheWaitForARoute()
    {
        // Held by pointer so the window and its layers can be destroyed while the task is still
        // pending.
        auto w = std::make_unique<Window>();
        auto *second = new QWidget;
        w->layers->pushPage(second);
        QCoro::Task<QVariant> task = w->layers->result(second);
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An invalid QVariant stands for no result, which a caller can tell from a value passed to
        // pop().
        QVERIFY(!testsupport::await(std::move(task), 10000).isValid());
    }

    void titleBarStaysClickableAboveABarrier()
    {
        Window w;
        auto *strip = new ClickStrip;
        w.layers->setTitleBar(strip);
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));

        auto *surface = new Tile(300);
        ModalOptions options;
        options.placement = ModalPlacement::bottom;
        w.layers->pushModal(surface, options);
        QCOMPARE(strip->geometry(), QRect(0, 0, 1000, WindowLayers::kTitleBarHeight));

        // The click goes to the native window and not to the strip, so Qt picks the receiver by
        // position. A barrier lying over the strip would take the press and the count would stay
        // at 0.
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(500, 10));
        QCOMPARE(strip->presses, 1);
        // The press must not count as one on the barrier either, so the sheet is still there.
        QVERIFY(w.layers->contains(surface));

        // The same holds above the blocking loader.
        ModalOptions blocking;
        blocking.blocking = true;
        blocking.barrierDismisses = false;
        w.layers->pushModal(new Tile(72), blocking);
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(strip->presses, 2);
    }

    void modalKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("bottom");
        QTest::addColumn<bool>("blocking");
        QTest::newRow("dialog") << false << false;
        QTest::newRow("sheet") << true << false;
        QTest::newRow("loader") << false << true;
    }

    // Tab and Shift+Tab cycle inside the top route and never reach the page under
    // its barrier; closing it hands focus back to the page's field that had it.
    void modalKeepsTheFocus()
    {
        QFETCH(bool, bottom);
        QFETCH(bool, blocking);
        Window w;
        auto *bar = new QLineEdit;
        bar->setObjectName(QStringLiteral("titleBarField"));
        w.layers->setTitleBar(bar);
        auto *pageColumn = new QVBoxLayout(w.home);
        pageColumn->setContentsMargins(20, 60, 20, 20);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        pageColumn->addWidget(first);
        pageColumn->addWidget(second);
        pageColumn->addStretch();
        // Exposure is not enough here: QApplication::focusWidget() reports a widget only while its
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        // The second field is used so that focus coming back at the end cannot be mistaken for
        // focus merely landing on the page's first field.
        second->setFocus();
        QCOMPARE(QApplication::focusWidget(), second);

        auto *surface = new QWidget;
        auto *column = new QVBoxLayout(surface);
        auto *field = new QLineEdit(surface);
        auto *ok = new QPushButton(QStringLiteral("تأیید"), surface);
        auto *off = new QPushButton(QStringLiteral("غیرفعال"), surface);
        // A disabled button takes no focus, so the cycle has to step over it.
        off->setEnabled(false);
        column->addWidget(field);
        column->addWidget(ok);
        column->addWidget(off);
        ModalOptions options;
        options.placement = bottom ? ModalPlacement::bottom : ModalPlacement::centre;
        options.blocking = blocking;
        w.layers->pushModal(surface, options);
        QVERIFY(!second->hasFocus());

        // Widgets wrapped around the surface count as inside too, so focus may rest on the route's
        // own container. The page's fields and the title bar field are not among its ancestors and
        // fail the test.
        const auto inside = [&](QWidget *f) { return f && (f == surface || surface->isAncestorOf(f) || f->isAncestorOf(surface)); };
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            QList<QWidget *> seen;
            // Six presses take focus around the two enabled widgets more than once, so the wrap is
            // crossed in both directions.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                QWidget *now = QApplication::focusWidget();
                QVERIFY2(inside(now), now ? qPrintable(now->metaObject()->className()) : "no focus");
                seen.append(now);
            }
            // Both enabled widgets take turns: the cycle wraps at either end.
            QVERIFY(seen.contains(field) && seen.contains(ok));
            QVERIFY(!seen.contains(off));
            // Each press has to move focus; a sequence such as field, field, ok would pass the
            // checks above but fail here.
            for (int i = 1; i < seen.size(); ++i)
                QVERIFY(seen[i] != seen[i - 1]);
        }

        // Code that focuses the page under the barrier does not win either.
        field->setFocus();
        // No events run before the comparison, so focus must be back in the modal's field by the
        // time setFocus() returns.
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);

        // The title bar above every layer still takes focus.
        bar->setFocus();
        QCOMPARE(QApplication::focusWidget(), bar);
        // Tab out of the title bar leads into the top route and not to the page beneath it.
        QTest::keyClick(bar, Qt::Key_Tab);
        QVERIFY(inside(QApplication::focusWidget()));

        QVERIFY(w.layers->closeRoute(surface));
        // Focus has been through the title bar since, yet it returns to the field that had it when
        // the modal was pushed.
        QCOMPARE(QApplication::focusWidget(), second);
        // Once closed, the page is reachable again.
        QTest::keyClick(second, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(!inside(QApplication::focusWidget()));
    }

    // A dialog over a sheet: closing the sheet first leaves focus in the dialog,
    // and closing the dialog then returns it to the page, not the closed sheet.
    void focusSkipsAClosedRouteBeneath()
    {
        Window w;
        auto *column = new QVBoxLayout(w.home);
        auto *pageField = new QLineEdit;
        column->addWidget(pageField);
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        pageField->setFocus();

        auto *sheet = new QLineEdit;
        ModalOptions bottom;
        bottom.placement = ModalPlacement::bottom;
        w.layers->pushModal(sheet, bottom);
        sheet->setFocus();
        auto *dialog = new QLineEdit;
        w.layers->pushModal(dialog, ModalOptions{});
        // The sheet had focus when the dialog opened, so it is the obvious place to return to.
        // Once it is closed, the search has to go one route further down.
        dialog->setFocus();

        // closeRoute() can take out a route that is not on top, which pop() cannot do.
        QVERIFY(w.layers->closeRoute(sheet));
        QCOMPARE(QApplication::focusWidget(), dialog);
        QVERIFY(w.layers->closeRoute(dialog));
        QCOMPARE(QApplication::focusWidget(), pageField);
    }

    void layersFollowTheirParent()
    {
        Window w;
        w.top.resize(800, 640);
        // The sizes are read straight after resize(), so the layers and their page must follow at
        // once and not on a later turn of the event loop.
        QCOMPARE(w.layers->size(), QSize(800, 640));
        QCOMPARE(w.home->size(), QSize(800, 640));
        // of() finds the layers both from a widget inside them and from the window that holds
        // them; a window without layers gives nullptr.
        QCOMPARE(WindowLayers::of(w.home), w.layers);
        QCOMPARE(WindowLayers::of(&w.top), w.layers);
        QWidget elsewhere;
        QCOMPARE(WindowLayers::of(&elsewhere), nullptr);
    }
};

QTEST_MAIN(TestWindowLayers)
#include "tst_window_layers.moc"
