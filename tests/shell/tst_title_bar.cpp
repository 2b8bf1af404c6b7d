/*
 * Drives the window's title bar with both ends of its messenger inside the test process, so the
 * bar's messages and the host's reports can be checked without a native host. A test usually
 * publishes state into the chrome or the workspace, builds a bar over them in a frame of a chosen
 * width, then acts by mouse or by a host call. Method names the bar sends are collected in m_sent;
 * they arrive through the channel, so checks on them wait. Each test function and data row gets
 * its own set of objects, taken down with the frame first because the bar was built on the others.
 */
#include "client/core/settings_store.h"
#include "client/shell/caption_button.h"
#include "client/shell/notification_bell.h"
#include "client/shell/switch_segment.h"
#include "client/shell/title_bar.h"
#include "client/shell/top_resize_strip.h"
#include "client/shell/window_chrome.h"
#include "client/shell/window_drag_area.h"
#include "client/shell/workspace_switch.h"
#include "client/ui/app_fonts.h"
#include "client/ui/app_logo.h"
#include "client/ui/app_palette.h"
#include "client/ui/kit_label.h"
#include "client/ui/theme_controller.h"
#include "client/workspace/workspace_controller.h"

#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/screens.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tarovel;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResponse;
using engine::MethodResult;

namespace window = engine::channels::window;

namespace {

// The window the bar lives in, painting the page background the bar shows through.
class Frame : public QWidget
{
protected:
    // The palette is read at each paint, so a frame repainted after a theme switch takes the new
    // background without being told.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AppPalette::current().background); }
};

// The id doubles as the title, so only the id and the current flag tell two of these tabs apart.
OpenTabInfo tab(const QString &id, bool current)
{
    OpenTabInfo info;
    info.subscriptionId = id;
    info.title = id;
    info.product.id = QStringLiteral("chatgpt");
    info.isCurrent = current;
    return info;
}

// The callbacks stay unset; tests that check what a tap runs fill them in. Even with the defaults
// this counts as published actions, which is not the same as publishing std::nullopt: the bar
// shows the shell's buttons for the first and hides them for the second.
TitleBarActions actions(int unread = 0, bool proxyOn = false)
{
    TitleBarActions a;
    a.unreadCount = unread;
    a.proxyOn = proxyOn;
    return a;
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(), so the bars of the whole run are laid out with the same
    // fonts.
    void initTestCase()
    {
        registerAppFonts();
    }

    // The order follows the dependencies: the messenger supplies the ends that the host channel
    // and the chrome attach to, and the theme controller is built on the settings.
    void init()
    {
        AppPalette::apply(Brightness::light);
        m_messenger = std::make_unique<engine::LocalMessenger>();
        m_hostChannel = std::make_unique<MethodChannel>(m_messenger->hostEnd(), engine::channels::kWindow);
        m_sent.clear();
        // Plays the host: it notes the method name, then answers with an empty success. Arguments
        // are not recorded, so no test here can check them through m_sent.
        m_hostChannel->setMethodCallHandler([this](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            m_sent.append(call.method);
            result->success();
        });
        m_chrome = std::make_unique<WindowChrome>();
        m_chrome->listenToHost(m_messenger->clientEnd());
        m_workspace = std::make_unique<WorkspaceController>();
        m_settings = std::make_unique<SettingsStore>(std::make_unique<testsupport::MemorySecureStore>());
        m_theme = std::make_unique<ThemeController>(*m_settings);
        QTest::qWait(0); // the first theme read
    }

    void cleanup()
    {
        // The frame owns the bar, and the bar was given references to the theme, workspace and
        // chrome, so it must go before them. The rest follows in the reverse of the order in
        // init().
        m_frame.reset();
        m_theme.reset();
        m_settings.reset();
        m_workspace.reset();
        m_chrome.reset();
        m_hostChannel.reset();
        m_messenger.reset();
        // The palette is shared by the whole process and outlives these objects, so a test that
        // ended in dark must not leave it that way.
        AppPalette::apply(Brightness::light);
    }

    void captionButtonsSendTheirMethods_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("width");

        QTest::newRow("close") << QStringLiteral("close") << QString(window::kClose) << QStringLiteral("بستن") << 46;
        QTest::newRow("maximize") << QStringLiteral("maximize") << QString(window::kToggle)
                                  << QStringLiteral("تمام\u200cصفحه") << 46;
        QTest::newRow("minimize") << QStringLiteral("minimize") << QString(window::kMinimize)
                                  << QStringLiteral("کوچک کردن") << 46;
    }

    void captionButtonsSendTheirMethods()
    {
        QFETCH(QString, button);
        QFETCH(QString, method);
        QFETCH(QString, label);
        QFETCH(int, width);

        TitleBar *bar = makeBar(900);
        CaptionButton *b = button == QLatin1String("close")      ? bar->closeButton()
                         : button == QLatin1String("maximize") ? bar->maximizeButton()
                                                                 : bar->minimizeButton();
        QCOMPARE(b->size(), QSize(width, 38));
        QCOMPARE(b->label(), label);
        QVERIFY(b->toolTip().isEmpty());
        // Qt's accessibility cache owns the interface, so it must not be deleted here.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(b);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), label);

        // The point lies close to the bottom left corner of a 46 by 38 button, well away from the
        // glyph, so the click shows that the whole rectangle takes the press.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 36));
        QTRY_COMPARE(m_sent, QStringList{method});
    }

    // The buttons sit from the left edge: close, maximise, minimise, a line,
    // the theme button, then the shell's two.
    void buttonRowFromTheLeft()
    {
        m_chrome->publishTitleBarActions(actions());
        TitleBar *bar = makeBar(900);
        QTRY_VERIFY(bar->announcementsButton()->isVisible());
        QCOMPARE(bar->closeButton()->x(), 0);
        QCOMPARE(bar->maximizeButton()->x(), 46);
        QCOMPARE(bar->minimizeButton()->x(), 92);
        // Three caption buttons of 46 end at 138, and 13 pixels are left for the line, which gives
        // 151. From there the buttons are 38 wide: 151 + 38 = 189 and 189 + 38 = 227. The
        // positions count from the left although the frame is laid out right to left.
        QCOMPARE(bar->themeButton()->geometry(), QRect(151, 0, 38, 38));
        QCOMPARE(bar->announcementsButton()->geometry(), QRect(189, 0, 38, 38));
        QCOMPARE(bar->proxyButton()->geometry(), QRect(227, 0, 38, 38));
        // With a right margin of 14 and a side of 22 the logo starts at 900 - 14 - 22 = 864. Its
        // top is at (38 - 22) / 2 = 8, which centres it in the bar.
        QCOMPARE(bar->logo()->geometry(), QRect(900 - 14 - 22, 8, 22, 22));
        // QRect::right() is the last pixel inside the rectangle. With the logo at 864 the title
        // may end at 856 at the latest, which leaves at least the seven pixels 857 to 863 free.
        QVERIFY(bar->titleLabel()->geometry().right() < bar->logo()->x() - 7);
    }

    // A click on a caption button leaves the focus where the user was typing.
    void captionButtonsTakeNoFocus()
    {
        TitleBar *bar = makeBar(900);
        auto *field = new QLineEdit(m_frame.get());
        field->setGeometry(10, 100, 200, 30);
        field->show();
        field->setFocus();
        // Focus arrives only once the window is active, so the test waits for it; the check after
        // the click means something only if the field had the focus before.
        QTRY_VERIFY(field->hasFocus());
        QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
        QVERIFY(field->hasFocus());
    }

    void dragOnTheBackgroundSendsDrag()
    {
        TitleBar *bar = makeBar(900);
        WindowDragArea *area = bar->dragArea();
        // The drag area spans the whole bar and lies beneath the buttons, so it gets only the
        // presses that nothing above it takes.
        QCOMPARE(area->geometry(), QRect(0, 0, 900, 38));

        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(500, 20));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(500, 20));
        // A message would arrive late, so checking for an empty list at once could pass too early.
        // The short wait gives a wrongly sent drag time to show up.
        QTest::qWait(20);
        QVERIFY(m_sent.isEmpty());

        // Two moves within one press must still give a single drag message.
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(500, 20));
        QTest::mouseMove(area, QPoint(520, 24));
        QTest::mouseMove(area, QPoint(560, 30));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(560, 30));
        QTRY_COMPARE(m_sent, QStringList{window::kDrag});
    }

    void doubleClickOnTheBackgroundToggles()
    {
        TitleBar *bar = makeBar(900);
        // QTest sends ordinary presses and releases as part of a double click. The list must hold
        // the toggle alone, so those add no message of their own.
        QTest::mouseDClick(bar->dragArea(), Qt::LeftButton, {}, QPoint(500, 20));
        QTRY_COMPARE(m_sent, QStringList{window::kToggle});
    }

    // The title and the logo let the press through to the drag area.
    void titleAndLogoFallThroughToTheDragArea()
    {
        TitleBar *bar = makeBar(900);
        for (QWidget *w : {static_cast<QWidget *>(bar->titleLabel()), static_cast<QWidget *>(bar->logo())}) {
            const QPoint inBar = w->geometry().center();
            // childAt() skips widgets that are transparent for mouse events, so it names the
            // widget that a real press at this point would reach.
            QCOMPARE(bar->childAt(inBar), bar->dragArea());
        }
    }

    // Every press in the window reports "focus" once, and still reaches its target.
    void everyPressSendsFocus()
    {
        TitleBar *bar = makeBar(900);
        auto *field = new QLineEdit(m_frame.get());
        field->setGeometry(10, 100, 200, 30);
        field->show();
        // The clicks go to the QWindow and not to a widget, so Qt picks the target as it does for
        // real input. The handle exists only because makeBar() has already shown the frame.
        QWindow *handle = m_frame->windowHandle();

        // The field covers x 10 to 209 and y 100 to 129, so this point is inside it.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 115));
        QTRY_COMPARE(m_sent, QStringList{window::kFocus});
        QVERIFY(field->hasFocus());

        m_sent.clear();
        // The button's geometry is relative to the bar. It serves as a window position because the
        // bar sits at the frame's origin.
        QTest::mouseClick(handle, Qt::LeftButton, {}, bar->minimizeButton()->geometry().center());
        // Waiting for the count first lets the next line judge the order: focus is reported ahead
        // of the button's own method.
        QTRY_COMPARE(m_sent.size(), 2);
        QCOMPARE(m_sent, (QStringList{window::kFocus, window::kMinimize}));
    }

    void topStripResizes()
    {
        TitleBar *bar = makeBar(900);
        TopResizeStrip *strip = bar->resizeStrip();
        QVERIFY(strip->isVisible());
        // The strip starts where the three caption buttons end, 3 * 46 = 138, and covers the
        // remaining 762 pixels of the width, three pixels high.
        QCOMPARE(strip->geometry(), QRect(138, 0, 900 - 138, 3));
        QCOMPARE(strip->cursor().shape(), Qt::SizeVerCursor);
        QCOMPARE(bar->childAt(QPoint(200, 1)), strip);
        // Left of x = 138 the caption buttons take the press.
        QCOMPARE(bar->childAt(QPoint(137, 1)), bar->minimizeButton());

        // Positions are local to the strip, so x = 100 is 238 in the bar. The pointer then leaves
        // through the top, as it does when a window is pulled taller.
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(100, 1));
        QTest::mouseMove(strip, QPoint(100, -10));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(100, -10));
        QTRY_COMPARE(m_sent, QStringList{window::kResizeTop});
    }

    // Only the boolean true maximises; while maximised the strip is gone and
    // the middle button restores.
    void hostReportsMaximized_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("maximized");

        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        // QVariant::toBool() would turn both 1 and "true" into true, so these two rows pass only
        // if the type of the argument is checked and not just its converted value.
        QTest::newRow("1 is not a bool") << QVariant(1) << false;
        QTest::newRow("\"true\" is not a bool") << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("none") << QVariant() << false;
    }

    void hostReportsMaximized()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, maximized);

        TitleBar *bar = makeBar(900);
        if (!maximized) {
            // Start maximised, so a non-true argument visibly restores.
            QVERIFY(hostCall(window::kMaximized, true).isSuccess());
            QVERIFY(bar->isMaximized());
        }
        // hostCall() returns after the answer has come, so the bar's state can be compared
        // directly. The answer is an empty success even for an argument of the wrong type.
        const MethodResponse response = hostCall(window::kMaximized, argument);
        QVERIFY(response.isSuccess());
        QVERIFY(response.value().isNull());
        QCOMPARE(bar->isMaximized(), maximized);
        // Strip, label, glyph and glyph size must change together with the flag; the restore glyph
        // is drawn at 13 and the maximise glyph at 16.
        QCOMPARE(bar->resizeStrip()->isVisible(), !maximized);
        QCOMPARE(bar->maximizeButton()->label(),
                 maximized ? QStringLiteral("اندازهٔ قبلی") : QStringLiteral("تمام\u200cصفحه"));
        QCOMPARE(bar->maximizeButton()->glyph(), maximized ? Icon::filterNone : Icon::cropSquare);
        QCOMPARE(bar->maximizeButton()->glyphSize(), maximized ? 13.0 : 16.0);
    }

    // While maximised the top pixels belong to what lies under them; the strip
    // comes back with the restore.
    void noResizeWhileMaximized()
    {
        TitleBar *bar = makeBar(900);
        hostCall(window::kMaximized, true);
        QCOMPARE(bar->childAt(QPoint(500, 1)), bar->dragArea());
        // The press lands in the rows the strip would otherwise cover. Nine pixels of travel, from
        // y = 1 to y = 10, are enough to send a drag, and no resize may appear in the list.
        QTest::mousePress(bar->dragArea(), Qt::LeftButton, {}, QPoint(500, 1));
        QTest::mouseMove(bar->dragArea(), QPoint(500, 10));
        QTest::mouseRelease(bar->dragArea(), Qt::LeftButton, {}, QPoint(500, 10));
        QTRY_COMPARE(m_sent, QStringList{window::kDrag});

        hostCall(window::kMaximized, false);
        QCOMPARE(bar->childAt(QPoint(500, 1)), bar->resizeStrip());
    }

    // Reported while no bar is mounted, it changes nothing: a bar made later starts restored.
    void maximizedWithoutABarChangesNothing()
    {
        QVERIFY(hostCall(window::kMaximized, true).isSuccess());
        TitleBar *bar = makeBar(900);
        QVERIFY(!bar->isMaximized());
        QVERIFY(bar->resizeStrip()->isVisible());
    }

    void shortcutReachesTheHook_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("withHook");
        QTest::addColumn<QList<int>>("codes");

        QTest::newRow("3") << QVariant(3) << true << QList<int>{3};
        // An integer may come as int or as qint64, and both must reach the hook with the same
        // code.
        QTest::newRow("3 as int64") << QVariant(qint64(3)) << true << QList<int>{3};
        QTest::newRow("any integer reaches the hook") << QVariant(42) << true << QList<int>{42};
        // 2^40 does not fit an int. Cutting it to its low 32 bits would hand the hook a 0, so the
        // value has to be dropped instead.
        QTest::newRow("int64 beyond int") << QVariant(qint64(1) << 40) << true << QList<int>{};
        // QVariant::toInt() would accept this row and the two after it, giving 3, 3 and 1. The
        // hook must stay silent for them because none holds an integer.
        QTest::newRow("text") << QVariant(QStringLiteral("3")) << true << QList<int>{};
        QTest::newRow("double") << QVariant(3.0) << true << QList<int>{};
        QTest::newRow("bool") << QVariant(true) << true << QList<int>{};
        // Without a hook the code is dropped, and the host still gets its success.
        QTest::newRow("no workspace page") << QVariant(3) << false << QList<int>{};
    }

    void shortcutReachesTheHook()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, withHook);
        QFETCH(QList<int>, codes);

        // The page only serves as the hook's owner. It lives until the end of the test, so the
        // hook is still in place when the host calls.
        QObject page;
        QList<int> received;
        if (withHook)
            m_chrome->setWorkspaceShortcutHook(&page, [&](int code) { received.append(code); });
        const MethodResponse response = hostCall(window::kShortcut, argument);
        QVERIFY(response.isSuccess());
        QVERIFY(response.value().isNull());
        QCOMPARE(received, codes);
    }

    // A page that ends clears only its own hook; a destroyed page's hook is gone.
    void shortcutHookBelongsToItsPage()
    {
        QObject oldPage;
        auto newPage = std::make_unique<QObject>();
        QList<int> received;
        // QFAIL inside a lambda records the failure but returns from the lambda only, so the test
        // function itself would run on.
        m_chrome->setWorkspaceShortcutHook(&oldPage, [](int) { QFAIL("old hook ran"); });
        m_chrome->setWorkspaceShortcutHook(newPage.get(), [&](int code) { received.append(code); });
        // The old page signs off after the new one has registered, as happens when pages overlap.
        // Clearing by owner must leave the newer hook in place, which the call with code 1 then
        // proves.
        m_chrome->clearWorkspaceShortcutHook(&oldPage);
        hostCall(window::kShortcut, 1);
        QCOMPARE(received, QList<int>{1});
        newPage.reset();
        QVERIFY(!m_chrome->hasWorkspaceShortcutHook());
        QVERIFY(hostCall(window::kShortcut, 2).isSuccess());
    }

    void unknownHostCallAnswered()
    {
        // A name the client does not know gets the same empty success as a known one, and its
        // argument has no effect.
        const MethodResponse response = hostCall(QStringLiteral("wobble"), 5);
        QVERIFY(response.isSuccess());
        QVERIFY(response.value().isNull());
    }

    // Without a channel, or with a host that does not answer the channel,
    // a send ends quietly.
    void sendsWithoutAHostEndQuietly()
    {
        WindowChrome unattached;
        // There is no value to compare in either case: the test passes when both awaits return.
        // This chrome never listened to a host at all.
        testsupport::await(unattached.invoke(QString(window::kClose)));
        // From here the chrome is still attached to its end of the messenger, but the channel that
        // answered on the other end is gone.
        m_hostChannel.reset();
        testsupport::await(m_chrome->invoke(QString(window::kClose)));
    }

    void barWithoutPublishedActions()
    {
        // A session is open on purpose, so the missing actions are the only reason left for the
        // switch to stay hidden.
        m_workspace->beginSession({QStringLiteral("s1")});
        TitleBar *bar = makeBar(900);
        QVERIFY(!bar->announcementsButton()->isVisible());
        QVERIFY(!bar->proxyButton()->isVisible());
        QVERIFY(!bar->workspaceSwitch()->isVisible());
        QVERIFY(bar->themeButton()->isVisible());
        QVERIFY(bar->titleLabel()->isVisible());
        QVERIFY(bar->logo()->isVisible());
    }

    void announcementsLabelAndPill_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("label");

        QTest::newRow("0") << 0 << QString() << QStringLiteral("اطلاعیه\u200cها");
        // A negative count is treated like zero: no pill and the plain label.
        QTest::newRow("-1") << -1 << QString() << QStringLiteral("اطلاعیه\u200cها");
        QTest::newRow("1") << 1 << QStringLiteral("۱") << QStringLiteral("اطلاعیه\u200cها (1 خوانده\u200cنشده)");
        QTest::newRow("9") << 9 << QStringLiteral("۹") << QStringLiteral("اطلاعیه\u200cها (9 خوانده\u200cنشده)");
        // The pill stops at nine while the label keeps the real number, so 12 gives ۹ on the bell
        // and 12 in the text. The pill uses Persian digits and the label Latin ones.
        QTest::newRow("12") << 12 << QStringLiteral("۹") << QStringLiteral("اطلاعیه\u200cها (12 خوانده\u200cنشده)");
    }

    void announcementsLabelAndPill()
    {
        QFETCH(int, unread);
        QFETCH(QString, pill);
        QFETCH(QString, label);

        m_chrome->publishTitleBarActions(actions(unread));
        TitleBar *bar = makeBar(900);
        QCOMPARE(bar->bell()->pillText(), pill);
        QCOMPARE(bar->announcementsButton()->label(), label);
    }

    void proxyButtonFollowsTheConnection_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("label");
        QTest::newRow("off") << false << QStringLiteral("اتصال با پروکسی");
        QTest::newRow("on") << true << QStringLiteral("اتصال با پروکسی: روشن");
    }

    void proxyButtonFollowsTheConnection()
    {
        QFETCH(bool, on);
        QFETCH(QString, label);
        m_chrome->publishTitleBarActions(actions(0, on));
        TitleBar *bar = makeBar(900);
        QCOMPARE(bar->proxyButton()->label(), label);
        const AppPalette &p = AppPalette::current();
        // The state shows in the glyph's colour as well as in the label, so both are checked
        // against the same flag.
        QCOMPARE(bar->proxyButton()->currentGlyphColor(), on ? p.success : p.text);
    }

    // Which publications reach the bar, and that the bump comes after the
    // publishing call returns.
    void publishingBumpsTheTickOnlyForWhatTheBarShows_data()
    {
        // The before and after columns say whether actions are published at all. Where one is
        // false, the count and proxy values that go with it have no effect.
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("unreadBefore");
        QTest::addColumn<bool>("proxyBefore");
        QTest::addColumn<bool>("after");
        QTest::addColumn<int>("unreadAfter");
        QTest::addColumn<bool>("proxyAfter");
        QTest::addColumn<bool>("bumps");

        QTest::newRow("none to none") << false << 0 << false << false << 0 << false << false;
        QTest::newRow("none to some") << false << 0 << false << true << 0 << false << true;
        QTest::newRow("some to none") << true << 0 << false << false << 0 << false << true;
        // Publishing again with an equal count and proxy state must not bump the tick, since the
        // bar would look the same.
        QTest::newRow("same look, new callbacks") << true << 3 << true << true << 3 << true << false;
        QTest::newRow("unread count") << true << 3 << false << true << 4 << false << true;
        QTest::newRow("proxy") << true << 3 << false << true << 3 << true << true;
    }

    void publishingBumpsTheTickOnlyForWhatTheBarShows()
    {
        QFETCH(bool, before);
        QFETCH(int, unreadBefore);
        QFETCH(bool, proxyBefore);
        QFETCH(bool, after);
        QFETCH(int, unreadAfter);
        QFETCH(bool, proxyAfter);
        QFETCH(bool, bumps);

        if (before) {
            m_chrome->publishTitleBarActions(actions(unreadBefore, proxyBefore));
            // Lets the bump of the first publication happen before the tick is read. Otherwise it
            // would be counted as the effect of the second one.
            QTest::qWait(0);
        }
        const int tick = m_chrome->titleBarTick();
        QSignalSpy ticks(m_chrome.get(), &WindowChrome::titleBarTickChanged);
        m_chrome->publishTitleBarActions(after ? std::optional(actions(unreadAfter, proxyAfter)) : std::nullopt);
        // Right after the call the new actions can already be read while the tick is still the old
        // one. Only the event loop brings the bump, and changes in one publication give a single
        // step.
        QCOMPARE(m_chrome->titleBarTick(), tick);
        QCOMPARE(m_chrome->titleBarActions().has_value(), after);
        QTest::qWait(10);
        QCOMPARE(m_chrome->titleBarTick(), tick + (bumps ? 1 : 0));
        QCOMPARE(ticks.count(), bumps ? 1 : 0);
    }

    // The bar takes the new look on the tick; taps use the latest callbacks
    // even when nothing visible changed.
    void latestCallbacksRunOnTap()
    {
        TitleBar *bar = makeBar(900);
        QStringList ran;
        TitleBarActions first = actions(2);
        first.openProxy = [&] { ran << QStringLiteral("old proxy"); };
        first.openAnnouncements = [&] { ran << QStringLiteral("announcements"); };
        m_chrome->publishTitleBarActions(first);
        // Still hidden here because the bar waits for the tick, which comes only after the event
        // loop runs.
        QVERIFY(!bar->proxyButton()->isVisible());
        QTRY_VERIFY(bar->proxyButton()->isVisible());
        QCOMPARE(bar->bell()->count(), 2);

        TitleBarActions second = actions(2);
        second.openProxy = [&] { ran << QStringLiteral("new proxy"); };
        // This publication looks the same as the first, so no tick follows it. The clicks come
        // straight after it and must still find the new callbacks.
        m_chrome->publishTitleBarActions(second);
        QTest::mouseClick(bar->proxyButton(), Qt::LeftButton);
        // The second actions leave openAnnouncements unset, so this click runs nothing; in
        // particular it must not fall back to the callback of the first publication.
        QTest::mouseClick(bar->announcementsButton(), Qt::LeftButton);
        QCOMPARE(ran, QStringList{QStringLiteral("new proxy")});

        m_chrome->publishTitleBarActions(std::nullopt);
        QTRY_VERIFY(!bar->proxyButton()->isVisible());
    }

    void switchNeedsActionsAndASession()
    {
        TitleBar *bar = makeBar(900);
        m_chrome->publishTitleBarActions(actions());
        QTRY_VERIFY(bar->proxyButton()->isVisible());
        QVERIFY(!bar->workspaceSwitch()->isVisible());
        // A change of session shows in the bar at once, so the next check needs no wait, unlike
        // the one on published actions above.
        m_workspace->beginSession({QStringLiteral("s1")});
        QVERIFY(bar->workspaceSwitch()->isVisible());
        // The reset is given the workspace's current generation, so it takes effect and the switch
        // disappears.
        m_workspace->resetIfGeneration(m_workspace->generation());
        QVERIFY(!bar->workspaceSwitch()->isVisible());
    }

    // Where the switch sits and what its segments show at each width.
    void switchByWidth_data()
    {
        // An empty badge column means that no badge is expected. Only two or more open tabs give
        // one.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("title");

        QTest::newRow("700, 3 tabs") << 700 << 3 << false << false << QStringLiteral("۳") << true;
        QTest::newRow("600, 3 tabs") << 600 << 3 << false << true << QStringLiteral("۳") << true;
        QTest::newRow("800, 3 tabs") << 800 << 3 << true << false << QStringLiteral("۳") << true;
        // This row and the next pin the edge of centring: the switch is centred at 760 and sits
        // beside the buttons at 759.
        QTest::newRow("760, 2 tabs") << 760 << 2 << true << false << QStringLiteral("۲") << true;
        QTest::newRow("759, 1 tab") << 759 << 1 << false << false << QString() << true;
        // The segments are narrow here and still wide at 700. The title outlasts them: it shows at
        // 600 and is gone at 500.
        QTest::newRow("639") << 639 << 0 << false << true << QString() << true;
        QTest::newRow("500") << 500 << 2 << false << true << QStringLiteral("۲") << false;
        QTest::newRow("420") << 420 << 2 << false << true << QStringLiteral("۲") << false;
    }

    void switchByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, tabs);
        QFETCH(bool, centred);
        QFETCH(bool, narrow);
        QFETCH(QString, badge);
        QFETCH(bool, title);

        m_chrome->publishTitleBarActions(actions());
        m_workspace->beginSession({QStringLiteral("s1")});
        QList<OpenTabInfo> list;
        for (int i = 0; i < tabs; ++i)
            list.append(tab(QStringLiteral("s%1").arg(i), i == 0));
        m_workspace->publishOpenTabs(list);
        TitleBar *bar = makeBar(width);

        WorkspaceSwitch *sw = bar->workspaceSwitch();
        QVERIFY(sw->isVisible());
        // 28 pixels at y = 5 centre the switch in a bar of 38, with five pixels above and five
        // below.
        QCOMPARE(sw->height(), 28);
        QCOMPARE(sw->y(), 5);
        // One pixel of slack allows for whole-number rounding: a switch of even width centred on
        // 400 reports 399 from center(). When not centred, it starts eight pixels after the proxy
        // button; that button ends at 264, so the switch is at 264 + 1 + 8 = 273.
        if (centred)
            QVERIFY(qAbs(sw->geometry().center().x() - width / 2) <= 1);
        else
            QCOMPARE(sw->x(), bar->proxyButton()->geometry().right() + 1 + 8);
        QCOMPARE(sw->panelSegment()->isNarrow(), narrow);
        QCOMPARE(sw->servicesSegment()->isNarrow(), narrow);
        QCOMPARE(sw->servicesSegment()->badge().value_or(QString()), badge);
        QVERIFY(!sw->panelSegment()->badge());
        QCOMPARE(bar->titleLabel()->isVisible(), title);
        QVERIFY(bar->logo()->isVisible());
        // Nothing of the row runs into the title group at the right.
        QVERIFY(sw->geometry().right() < (title ? bar->titleLabel()->x() : bar->logo()->x()));
        // Right to left: the panel segment is on the right.
        QVERIFY(sw->panelSegment()->x() > sw->servicesSegment()->x());
    }

    void switchSegmentsFollowAndRunTheShell()
    {
        QStringList ran;
        TitleBarActions a = actions();
        // The callbacks change the workspace as well as noting the call, because the segments take
        // their selection from the workspace. A callback that only noted the call would leave the
        // selection where it was.
        a.backToPanel = [&] {
            ran << QStringLiteral("panel");
            m_workspace->hideWorkspace();
        };
        a.showWorkspace = [&] {
            ran << QStringLiteral("services");
            m_workspace->showWorkspace();
        };
        m_chrome->publishTitleBarActions(a);
        m_workspace->beginSession({QStringLiteral("s1")});
        TitleBar *bar = makeBar(900);
        SwitchSegment *panel = bar->workspaceSwitch()->panelSegment();
        SwitchSegment *services = bar->workspaceSwitch()->servicesSegment();
        QVERIFY(services->isSelected());
        QVERIFY(!panel->isSelected());
        // The selected segment ignores clicks, so it shows the plain arrow and only the other one
        // offers the hand.
        QCOMPARE(services->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(panel->cursor().shape(), Qt::PointingHandCursor);

        // The selected segment does nothing.
        QTest::mouseClick(services, Qt::LeftButton);
        QVERIFY(ran.isEmpty());

        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(ran, QStringList{QStringLiteral("panel")});
        // No wait is needed: the click runs the callback, which changes the workspace, and the
        // segments have followed before mouseClick() returns.
        QVERIFY(panel->isSelected());
        QVERIFY(!services->isSelected());
        QVERIFY(panel->isChecked());

        QTest::mouseClick(services, Qt::LeftButton);
        QCOMPARE(ran, (QStringList{QStringLiteral("panel"), QStringLiteral("services")}));
        QVERIFY(services->isSelected());
    }

    // Each half is announced as a button with its label; "selected" is its checked state.
    void switchSegmentsAnnounceAsSelectableButtons()
    {
        // No actions are published, so the switch itself stays hidden. Its segments exist all the
        // same and can be queried.
        m_workspace->beginSession({QStringLiteral("s1")});
        TitleBar *bar = makeBar(900);
        SwitchSegment *panel = bar->workspaceSwitch()->panelSegment();
        SwitchSegment *services = bar->workspaceSwitch()->servicesSegment();
        QAccessibleInterface *panelA11y = QAccessible::queryAccessibleInterface(panel);
        QAccessibleInterface *servicesA11y = QAccessible::queryAccessibleInterface(services);
        QVERIFY(panelA11y && servicesA11y);
        for (QAccessibleInterface *a11y : {panelA11y, servicesA11y}) {
            QCOMPARE(a11y->role(), QAccessible::Button);
            QVERIFY(a11y->state().checkable);
        }
        QCOMPARE(panelA11y->text(QAccessible::Name), panel->label());
        QCOMPARE(servicesA11y->text(QAccessible::Name), services->label());
        QVERIFY(!panel->label().isEmpty());
        QCOMPARE(servicesA11y->state().checked, services->isSelected());
        QCOMPARE(panelA11y->state().checked, panel->isSelected());
        QVERIFY(services->isSelected() != panel->isSelected());

        // The state follows the selection.
        panel->setSelected(!panel->isSelected());
        QCOMPARE(panelA11y->state().checked, panel->isSelected());
    }

    void themeButtonToggles()
    {
        TitleBar *bar = makeBar(900);
        // Label and glyph name the theme that a click leads to, not the current one. The test
        // starts in light, so the button offers dark first and light after the click.
        QCOMPARE(bar->themeButton()->label(), QStringLiteral("حالت تیره"));
        QCOMPARE(bar->themeButton()->glyph(), Icon::darkMode);
        QCOMPARE(bar->themeButton()->size(), QSize(38, 38));
        QTest::mouseClick(bar->themeButton(), Qt::LeftButton);
        QVERIFY(m_theme->isDark());
        QCOMPARE(bar->themeButton()->label(), QStringLiteral("حالت روشن"));
        QCOMPARE(bar->themeButton()->glyph(), Icon::lightMode);
    }

    void closeHoversRed()
    {
        TitleBar *bar = makeBar(900);
        hover(bar->closeButton());
        QVERIFY(bar->closeButton()->isHovered());
        QCOMPARE(bar->closeButton()->currentGlyphColor(), QColor(Qt::white));
        const QImage image = bar->closeButton()->grab().toImage();
        // The pixel near the corner lies clear of the glyph, so it gives the fill of the hover
        // box.
        QCOMPARE(image.pixelColor(2, 2), QColor(0xC4, 0x2B, 0x1C));
        // Moving the hover also sends a Leave to the close button. The other caption buttons use
        // the palette's outline colour and not red.
        hover(bar->minimizeButton());
        QCOMPARE(bar->minimizeButton()->grab().toImage().pixelColor(2, 2), AppPalette::current().outline);
    }

    // The shell publishes its buttons after start, under a pointer that has
    // not moved since: only a button under the pointer shows the hover box.
    void theHoverStaysUnderThePointerWhenTheShellsButtonsAppear_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("hovered");
        // The origin: where the shell's buttons stood before their first placing.
        QTest::newRow("over the close button") << QPoint(5, 5) << QStringLiteral("close");
        // Pointer positions are relative to the frame. The proxy button will cover x 227 to 264,
        // so 240 is bare background until the actions arrive.
        QTest::newRow("where the proxy button comes") << QPoint(240, 19) << QStringLiteral("proxy");
        QTest::newRow("over the theme button") << QPoint(160, 19) << QStringLiteral("theme");
        // An empty name matches none of the buttons, so all six must be without the hover box.
        QTest::newRow("over the bar's background") << QPoint(600, 19) << QString();
    }

    void theHoverStaysUnderThePointerWhenTheShellsButtonsAppear()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QString, hovered);

        // The pointer is parked far from the frame first, so no button is under it when the window
        // appears. These tests move the real cursor instead of using hover(), because they depend
        // on where the pointer actually is.
        QCursor::setPos(3000, 3000);
        TitleBar *bar = makeBar(900);
        QVERIFY(!bar->proxyButton()->isVisible());
        QCursor::setPos(m_frame->mapToGlobal(pointer));
        // Delivers the Enter for the new position before the buttons appear; after that the
        // pointer does not move again.
        QCoreApplication::processEvents();
        m_chrome->publishTitleBarActions(actions(0, true));
        QTRY_VERIFY(bar->proxyButton()->isVisible());
        QCoreApplication::processEvents();

        const std::pair<const char *, CaptionButton *> buttons[] = {
            {"close", bar->closeButton()},   {"maximize", bar->maximizeButton()},
            {"minimize", bar->minimizeButton()}, {"theme", bar->themeButton()},
            {"announcements", bar->announcementsButton()}, {"proxy", bar->proxyButton()},
        };
        // Each button is checked against the expected name, so a second button left with the hover
        // box fails the row too.
        for (const auto &[name, button] : buttons)
            QVERIFY2(button->isHovered() == (hovered == QLatin1String(name)), name);
        // The cursor position outlasts the test, so it is parked again for the tests that follow.
        QCursor::setPos(3000, 3000);
    }

    // A button that moves away from under a still pointer gets no Leave.
    void aButtonMovedFromUnderThePointerLetsGoOfTheHover()
    {
        QCursor::setPos(3000, 3000);
        TitleBar *bar = makeBar(900);
        CaptionButton *theme = bar->themeButton();
        QCursor::setPos(theme->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::processEvents();
        QVERIFY(theme->isHovered());
        // The button goes from x = 151 to 451 while the pointer stays at 161. No events are
        // processed before the check, so the move itself has to clear the hover.
        theme->move(theme->x() + 300, 0);
        QVERIFY(!theme->isHovered());
        QCursor::setPos(3000, 3000);
    }

    // Not a check but pictures to look at: light and dark, with the workspace
    // shown over two tabs, at the widths where the layout changes.
    void renderScreens()
    {
        // The offscreen cursor rests at the origin, over the close button.
        QCursor::setPos(3000, 3000);
        TitleBarActions a = actions(3, true);
        m_chrome->publishTitleBarActions(a);
        m_workspace->beginSession({QStringLiteral("s1")});
        m_workspace->publishOpenTabs({tab(QStringLiteral("s1"), true), tab(QStringLiteral("s2"), false)});

        // Light comes first, which is how init() leaves the theme, so only the second round has to
        // toggle.
        for (const bool dark : {false, true}) {
            if (dark != m_theme->isDark())
                m_theme->toggle();
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const int width : {1180, 700, 600, 480}) {
                TitleBar *bar = makeBar(width);
                QTest::qWait(200); // let the segment animations finish
                QVERIFY(saveStrip(QRect(0, 0, width, 60), QStringLiteral("title-bar-%1-%2").arg(theme).arg(width)));
                if (width == 1180) {
                    QVERIFY(testsupport::saveScreen(zoomed(QRect(0, 0, 400, 38)),
                                                    QStringLiteral("title-bar-%1-1180-zoom-left").arg(theme)));
                    // The middle of a bar 1180 wide is 590, so the 300 pixels from 440 have the
                    // centred switch in their middle.
                    QVERIFY(testsupport::saveScreen(zoomed(QRect(440, 0, 300, 38)),
                                                    QStringLiteral("title-bar-%1-1180-zoom-middle").arg(theme)));
                    QVERIFY(testsupport::saveScreen(zoomed(QRect(1030, 0, 150, 38)),
                                                    QStringLiteral("title-bar-%1-1180-zoom-right").arg(theme)));
                    // The hover pictures come after the enlarged ones, which therefore show the
                    // bar at rest.
                    hover(bar->closeButton());
                    QVERIFY(saveStrip(QRect(0, 0, 400, 40), QStringLiteral("title-bar-%1-hover-close").arg(theme)));
                    hover(bar->themeButton());
                    QVERIFY(saveStrip(QRect(0, 0, 400, 40), QStringLiteral("title-bar-%1-hover-theme").arg(theme)));
                }
            }
            // Without the shell's buttons, and maximised.
            m_chrome->publishTitleBarActions(std::nullopt);
            TitleBar *bar = makeBar(900);
            // This has to follow makeBar(), since a report that arrives while no bar exists is
            // lost. The bars of the next round start restored for the same reason.
            hostCall(window::kMaximized, true);
            QVERIFY(bar->isMaximized());
            QVERIFY(saveStrip(QRect(0, 0, 900, 60), QStringLiteral("title-bar-%1-bare-maximized").arg(theme)));
            // Puts the shell's buttons back for the dark round; the wait below lets the deferred
            // bump pass.
            m_chrome->publishTitleBarActions(a);
            QTest::qWait(10);
        }
    }

private:
    // Replaces the frame and with it any bar made earlier, so pointers from a previous call are
    // dangling afterwards. The old frame is destroyed before the new bar is built, so two bars
    // never share the chrome. The frame owns the returned bar.
    TitleBar *makeBar(int width)
    {
        m_frame = std::make_unique<Frame>();
        // Set before the bar is created, so the bar inherits the direction from its parent.
        m_frame->setLayoutDirection(Qt::RightToLeft);
        m_frame->resize(width, 200);
        auto *bar = new TitleBar(*m_chrome, *m_workspace, *m_theme, m_frame.get());
        bar->setGeometry(0, 0, width, TitleBar::kHeight);
        m_frame->show();
        // A frame that is not exposed in time gives only a warning; the checks of the calling test
        // decide the result.
        if (!QTest::qWaitForWindowExposed(m_frame.get()))
            qWarning("frame not exposed");
        return bar;
    }

    // Sends a call from the host's side and blocks until the client has answered, so its effects
    // are in place on return. An invalid QVariant stands for a call without an argument. The host
    // channel must still exist.
    MethodResponse hostCall(const QString &method, const QVariant &argument)
    {
        return testsupport::await(m_hostChannel->invokeMethod(method, argument));
    }

    // The frame's strip within area, as a picture to look at.
    bool saveStrip(const QRect &area, const QString &name)
    {
        return testsupport::saveScreen(m_frame->grab(area).toImage(), name);
    }

    // Three times the size, drawn at that resolution, to see the details.
    QImage zoomed(const QRect &area)
    {
        constexpr qreal kZoom = 3;
        QImage image(area.size() * kZoom, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, painting still uses the widget's own units: an area of 400 by 38
        // fills 1200 by 114 real pixels. It must be set before render(), or the bar would be drawn
        // at normal size in one corner.
        image.setDevicePixelRatio(kZoom);
        // A new QImage holds uninitialised memory, so it is cleared before anything is drawn.
        image.fill(Qt::transparent);
        // The region's top left corner lands at the image's origin, so an area that starts at x =
        // 440 needs no further shift.
        m_frame->render(&image, QPoint(), QRegion(area));
        return image;
    }

    // The pointer enters w, leaving whatever it was over before.
    void hover(QWidget *w)
    {
        // Only events are sent; the real cursor stays where it is. The widget hovered before may
        // have been destroyed with its frame, in which case the pointer is null and no Leave is
        // sent.
        if (m_hovered && m_hovered != w) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(m_hovered, &leave);
        }
        m_hovered = w;
        // The same point, two pixels in from the corner, is given in the coordinates of the
        // widget, of its window and of the screen.
        QEnterEvent enter(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &enter);
    }

    // Members are destroyed in reverse order of declaration, so this order also removes the frame
    // before the objects its bar uses, and the messenger last.
    std::unique_ptr<engine::LocalMessenger> m_messenger;
    std::unique_ptr<MethodChannel> m_hostChannel;
    // Method names in the order the host received them. init() empties the list, and a test that
    // checks in several steps clears it between them.
    QStringList m_sent;
    std::unique_ptr<WindowChrome> m_chrome;
    std::unique_ptr<WorkspaceController> m_workspace;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ThemeController> m_theme;
    std::unique_ptr<Frame> m_frame;
    // Does not own the widget, and turns null by itself when the frame that holds it is deleted.
    QPointer<QWidget> m_hovered;
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTitleBar)
#include "tst_title_bar.moc"
