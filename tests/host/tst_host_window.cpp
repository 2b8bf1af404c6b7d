/*
 * Checks where the frameless edges of HostWindow resize it and which cursor they show. A new
 * window of fixed size is made for each row, asked for its edges at a point with resizeEdgesAt(),
 * then sent a pointer move there to see the cursor follow. The cursor is read from the
 * application-wide override cursor, so a window that leaves one behind would spoil later rows. The
 * last test lays the client's real title bar over the window and scans it pixel by pixel, so that
 * no resize zone lies over a button.
 */
#include "client/core/settings_store.h"
#include "client/shell/title_bar.h"
#include "client/shell/top_resize_strip.h"
#include "client/shell/window_chrome.h"
#include "client/shell/window_drag_area.h"
#include "client/shell/workspace_switch.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_controller.h"
#include "host/host_window.h"

#include "tests/support/memory_secure_store.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <memory>


namespace {

constexpr QSize kWindowSize(500, 640);

// Negative coordinates count from the right or bottom: -1 is the last pixel.
QPoint inWindow(const QWidget &window, QPoint pos)
{
    // In the 500 by 640 window (-5, 300) becomes (495, 300) and (250, -5) becomes (250, 635). Zero
    // counts from the left or top.
    return {pos.x() < 0 ? window.width() + pos.x() : pos.x(), pos.y() < 0 ? window.height() + pos.y() : pos.y()};
}

// What the pointer shows over the window, with nothing under it setting its own.
Qt::CursorShape shownCursor()
{
    // A null pointer means that no override is set, which is reported as the plain arrow.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test row and cleanup() after it, so the rows share no window
    // state.
    void init()
    {
        m_window = std::make_unique<host::HostWindow>();
        m_window->resize(kWindowSize);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The points in the tables assume this size. A window manager that imposed another would
        // fail here rather than at some pixel.
        QCOMPARE(m_window->size(), kWindowSize);
    }

    void cleanup()
    {
        // The window goes first, since its destruction has to take its override cursor along. The
        // check then sees what would leak into the next row.
        m_window.reset();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The left edge starts below the title bar (its top-left corner is the
    // close button's); the right edge reaches the top, where the top-right
    // corner resizes both ways. The rest of the top edge is the bar's own.
    void edgesAndCursorAtPoints_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<Qt::Edges>("edges");
        QTest::addColumn<Qt::CursorShape>("cursor");

        // Rows must stream exactly the column's type, hence this variable and the Qt::Edges(...)
        // around single edges below.
        const Qt::Edges none;
        const Qt::Edges topRight = Qt::TopEdge | Qt::RightEdge;
        const Qt::Edges bottomRight = Qt::BottomEdge | Qt::RightEdge;
        const Qt::Edges bottomLeft = Qt::BottomEdge | Qt::LeftEdge;

        QTest::newRow("top-right pixel") << QPoint(-1, 0) << topRight << Qt::SizeBDiagCursor;
        // The corner is an L of two arms, each 14 long and 5 thick. (-14, 4) is the far inner
        // pixel of the top arm; one further left or one further down is outside.
        QTest::newRow("top edge, 14 from the right") << QPoint(-14, 4) << topRight << Qt::SizeBDiagCursor;
        QTest::newRow("top edge, 15 from the right") << QPoint(-15, 0) << none << Qt::ArrowCursor;
        QTest::newRow("top edge, below the corner") << QPoint(-10, 5) << none << Qt::ArrowCursor;
        // The far inner pixel of the arm that runs down the side. From 14 down the same column
        // belongs to the right edge alone.
        QTest::newRow("right edge, 13 down") << QPoint(-5, 13) << topRight << Qt::SizeBDiagCursor;
        QTest::newRow("right edge, 14 down") << QPoint(-1, 14) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
        QTest::newRow("right edge over the title bar") << QPoint(-3, 37) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
        QTest::newRow("right edge below the title bar") << QPoint(-5, 300) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
        QTest::newRow("6 from the right") << QPoint(-6, 300) << none << Qt::ArrowCursor;
        QTest::newRow("bottom-right pixel") << QPoint(-1, -1) << bottomRight << Qt::SizeFDiagCursor;
        QTest::newRow("right edge, 14 up") << QPoint(-1, -14) << bottomRight << Qt::SizeFDiagCursor;
        QTest::newRow("bottom edge") << QPoint(250, -5) << Qt::Edges(Qt::BottomEdge) << Qt::SizeVerCursor;
        QTest::newRow("6 from the bottom") << QPoint(250, -6) << none << Qt::ArrowCursor;
        QTest::newRow("bottom-left pixel") << QPoint(0, -1) << bottomLeft << Qt::SizeBDiagCursor;
        QTest::newRow("bottom edge, 13 from the left") << QPoint(13, -1) << bottomLeft << Qt::SizeBDiagCursor;
        QTest::newRow("bottom edge, 14 from the left") << QPoint(14, -1) << Qt::Edges(Qt::BottomEdge) << Qt::SizeVerCursor;
        // Row 38 is the first where the left edge counts; at 37, in the next row, the same side
        // gives nothing.
        QTest::newRow("left edge below the title bar") << QPoint(0, 38) << Qt::Edges(Qt::LeftEdge) << Qt::SizeHorCursor;
        QTest::newRow("left edge over the title bar") << QPoint(4, 37) << none << Qt::ArrowCursor;
        QTest::newRow("top-left pixel") << QPoint(0, 0) << none << Qt::ArrowCursor;
        QTest::newRow("top edge, 13 from the left") << QPoint(13, 0) << none << Qt::ArrowCursor;
        QTest::newRow("middle") << QPoint(250, 320) << none << Qt::ArrowCursor;
    }

    void edgesAndCursorAtPoints()
    {
        QFETCH(QPoint, pos);
        QFETCH(Qt::Edges, edges);
        QFETCH(Qt::CursorShape, cursor);

        const QPoint at = inWindow(*m_window, pos);
        QCOMPARE(m_window->resizeEdgesAt(at), edges);
        // Sent to the QWindow and not to a widget, so the move takes Qt's usual route through the
        // window to whatever lies under the pointer.
        QTest::mouseMove(m_window->windowHandle(), at);
        QCOMPARE(shownCursor(), cursor);
    }

    // From the corner down the right edge and into the window: each step
    // replaces the cursor, and none is left behind.
    void cursorFollowsThePointerFromTheCorner()
    {
        // Override cursors form a stack. A window that pushed one per step and popped one on
        // leaving would still show an older shape at the last point, 40 from the right and so
        // outside the corner.
        const QList<std::pair<QPoint, Qt::CursorShape>> path{
            {QPoint(-1, 0), Qt::SizeBDiagCursor},  {QPoint(-2, 20), Qt::SizeHorCursor},
            {QPoint(-2, -2), Qt::SizeFDiagCursor}, {QPoint(-1, 0), Qt::SizeBDiagCursor},
            {QPoint(-40, 0), Qt::ArrowCursor},
        };
        for (const auto &[pos, cursor] : path) {
            QTest::mouseMove(m_window->windowHandle(), inWindow(*m_window, pos));
            QCOMPARE(shownCursor(), cursor);
        }
    }

    void noEdgesWhileMaximizedOrFullScreen_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::newRow("maximized") << Qt::WindowMaximized;
        QTest::newRow("full screen") << Qt::WindowFullScreen;
    }

    void noEdgesWhileMaximizedOrFullScreen()
    {
        QFETCH(Qt::WindowState, state);
        m_window->setWindowState(state);
        // Polled, because a window system may apply the new state some time after the call.
        QTRY_VERIFY(m_window->windowState() & state);
        // In a normal window these points give the top-right corner, the right edge and the
        // bottom-right corner, so an empty answer comes from the state.
        for (const QPoint pos : {QPoint(-1, 0), QPoint(-1, 300), QPoint(-1, -1)})
            QCOMPARE(m_window->resizeEdgesAt(inWindow(*m_window, pos)), Qt::Edges());
    }

    // Over the client's title bar the window's zones take presses before any
    // widget: they may lie only over the bar's bare drag area and its top
    // strip, at every width and with everything the shell can put in the bar.
    void zonesOverTheTitleBarCoverNoButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("published");

        // Six widths, each with and without the shell's additions, make twelve rows.
        for (const int width : {420, 500, 640, 759, 760, 1180}) {
            QTest::addRow("%d, bare", width) << width << false;
            QTest::addRow("%d, with the shell's buttons and switch", width) << width << true;
        }
    }

    void zonesOverTheTitleBarCoverNoButton()
    {
        QFETCH(int, width);
        QFETCH(bool, published);

        // Declared before the bar, which is built on references to them: locals are destroyed in
        // reverse order, so the bar goes first. It also goes before its parent window, which
        // cleanup() deletes later.
        tarovel::WindowChrome chrome;
        tarovel::WorkspaceController workspace;
        tarovel::SettingsStore settings(std::make_unique<testsupport::MemorySecureStore>());
        tarovel::ThemeController theme(settings);
        if (published) {
            chrome.publishTitleBarActions(tarovel::TitleBarActions{});
            workspace.beginSession({QStringLiteral("s1")});
        }
        m_window->resize(width, kWindowSize.height());
        // Gone before what it refers to.
        const auto bar = std::make_unique<tarovel::TitleBar>(chrome, workspace, theme, m_window.get());
        bar->setGeometry(0, 0, width, tarovel::TitleBar::kHeight);
        bar->show();
        // Waits until the bar has taken up the published state. Without this a published row could
        // scan a bar that is still bare, and pass.
        QTRY_COMPARE(bar->workspaceSwitch()->isVisible(), published);

        int covered = 0;
        for (int y = 0; y < bar->height(); ++y) {
            for (int x = 0; x < width; ++x) {
                if (!m_window->resizeEdgesAt({x, y}))
                    continue;
                ++covered;
                // childAt() gives the visible child on top at that pixel, or null where there is
                // none. Null fails too and is reported as "nothing".
                const QWidget *under = bar->childAt(x, y);
                if (under != bar->dragArea() && under != bar->resizeStrip())
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) resizes over %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(QString::fromLatin1(under ? under->metaObject()->className() : "nothing"))));
            }
        }
        // The right edge down the bar, and the corner's top arm.
        QCOMPARE(covered, 5 * tarovel::TitleBar::kHeight + 9 * 5);
    }

private:
    std::unique_ptr<host::HostWindow> m_window;
};

// Widgets need a full QApplication, so the guiless main won't do here.
QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
