/*
 * Drives the splash and offline screens as real windows and checks their layout, texts, animation
 * and buttons. Each test builds its own screen on the stack, resizes and shows it, waits until the
 * window is exposed, and only then reads geometry or sends clicks. The actions behind the buttons
 * are small coroutines that count their runs, so a test can tell an accepted press from an ignored
 * one. The palette is shared by the whole process, which is why cleanup() resets the theme after a
 * test. The last test saves pictures of the looks in both themes.
 */
#include "client/core/auth_controller.h"
#include "client/shell/offline_screen.h"
#include "client/shell/splash_screen.h"
#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/icon_box.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "tests/support/screens.h"
#include "tests/support/ui_test_setup.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>

using namespace tarovel;
using namespace std::chrono_literals;

namespace {

// The zero-width non-joiner is written as an escape because it cannot be seen in an editor. Texts
// are compared character by character, so losing it makes the status checks fail.
const QString kPreparing = QStringLiteral("در حال آماده\u200cسازی…");
const QString kNetworkTitle = QStringLiteral("اتصال به اینترنت برقرار نیست");
const QString kNetworkText =
    QStringLiteral("اتصال اینترنتت را بررسی کن. اگر VPN روشن است آن را خاموش کن و دوباره تلاش کن.");
const QString kStoreText = QStringLiteral("انبار امن رمزهای دستگاه پاسخ نداد. آن را باز کنید و دوباره تلاش کنید.");

// The lightness (HSL) of the palest or the deepest pixel of the image.
qreal extremeLightness(const QImage &image, bool palest)
{
    // The start value is the opposite end of the scale, so the first pixel replaces it. An empty
    // image returns that value unchanged, 0 for the palest and 1 for the deepest, which fails the
    // theme checks below instead of passing them by accident.
    qreal extreme = palest ? 0 : 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const qreal l = image.pixelColor(x, y).lightnessF();
            extreme = palest ? std::max(extreme, l) : std::min(extreme, l);
        }
    }
    return extreme;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, and cleanup() runs after each row, not just after each
// function.
class TestSplashOffline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void splashStatusLine_data();
    void splashStatusLine();
    void splashStatusChangesInPlace();
    void splashPulses();
    void splashTitleFollowsTheTheme();
    void splashSignOut();
    void offlineButtonFollowsChecking();
    void offlineRetryRunsOnce();
    void offlineRetryFailureIsContained();
    void offlineTextByReason();
    void renderScreens();
};

void TestSplashOffline::initTestCase()
{
    testsupport::setUpPersianApplication();
}

void TestSplashOffline::cleanup()
{
    // AppPalette::apply() changes state outside the test object, so without this a dark theme
    // would leak into the next test, even when the one before it stopped at a failed check.
    testsupport::resetTheme();
}

void TestSplashOffline::splashStatusLine_data()
{
    QTest::addColumn<bool>("withStatus");
    QTest::newRow("start-up check") << false;
    QTest::newRow("waiting for the profile") << true;
}

void TestSplashOffline::splashStatusLine()
{
    QFETCH(bool, withStatus);
    // An absent status and an empty one are different values of the optional; the start-up row
    // passes no status at all.
    SplashScreen splash(withStatus ? std::optional<QString>(kPreparing) : std::nullopt);
    splash.resize(1180, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));

    KitLabel *status = splash.statusLabel();
    QCOMPARE(status->isVisible(), withStatus);
    if (withStatus) {
        QCOMPARE(status->text(), kPreparing);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the extra 1. A ring at top 300 and 26 high has bottom 325; a label at top 340
        // gives 340 - 325 - 1 = 14 free pixels. The other gap checks count the same way.
        QCOMPARE(status->geometry().top() - splash.ringRect().bottom() - 1, 14);
    }
    // The column stays centred: logo, 26, title, 18, ring.
    QCOMPARE(splash.titleRect().top() - splash.logoRect().bottom() - 1, 26);
    QCOMPARE(splash.ringRect().top() - splash.titleRect().bottom() - 1, 18);
    QCOMPARE(splash.ringRect().size(), QSize(26, 26));
    QCOMPARE(splash.logoRect().size(), QSize(144, 144));
}

void TestSplashOffline::splashStatusChangesInPlace()
{
    SplashScreen splash;
    splash.resize(420, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // Taken before a status is set, as the reference for both the move up and the return.
    const int ringTop = splash.ringRect().top();
    KitLabel *status = splash.statusLabel();

    splash.setStatus(kPreparing);
    // The QTRY forms keep the event loop running while they poll, so a layout that settles on a
    // later pass is still accepted.
    QTRY_VERIFY(status->isVisible());
    QTRY_COMPARE(status->geometry().top() - splash.ringRect().bottom() - 1, 14);
    // The same label, moved up a little to keep the column centred.
    QVERIFY(splash.ringRect().top() < ringTop);

    splash.setStatus(std::nullopt);
    QTRY_VERIFY(!status->isVisible());
    // Clearing the status has to give back the exact starting position, so a hidden label may not
    // keep its space in the column.
    QTRY_COMPARE(splash.ringRect().top(), ringTop);
}

void TestSplashOffline::splashPulses()
{
    SplashScreen splash;
    splash.resize(420, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(splash.isPulsing());
    // Both extremes start at the wrong end, so the first sample sets them.
    qreal lowest = 1;
    qreal highest = 0;
    // 1.6 s covers a rise past the top and part of the way back.
    for (int i = 0; i < 32; ++i) {
        // 32 waits of 50 ms make the 1.6 s. Sampling begins as soon as the window is exposed,
        // which is how the low start of the rise gets into the lowest value.
        QTest::qWait(50);
        lowest = std::min(lowest, splash.pulseValue());
        highest = std::max(highest, splash.pulseValue());
    }
    QVERIFY2(highest > 0.9, qPrintable(QString::number(highest)));
    // Compares the last sample with the peak: after a top of 0.98 it has to be under 0.88. A pulse
    // that climbed and stayed there would pass the check above but not this one.
    QVERIFY2(splash.pulseValue() < highest - 0.1, "the pulse turns back after reaching the top");
    QVERIFY(lowest < 0.2);
}

void TestSplashOffline::splashTitleFollowsTheTheme()
{
    SplashScreen splash;
    splash.resize(420, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // The title's place does not depend on the theme, so the same rectangle serves both grabs.
    const QRect title = splash.titleRect();

    // Brand stops are deep purples (#6C35F2 at the middle, lightness 0.58);
    // the dark theme's run from #9D7BFF to #D8CBFF (0.74 to 0.90). Glyph
    // edges only blend towards the background, so the extremes tell them apart.
    const QImage light = splash.grab(title).toImage();
    // On a pale background the deepest pixel belongs to the glyphs. The limit of 0.65 lies between
    // the brand's 0.58 and the 0.74 where the dark theme's gradient begins, so the wrong gradient
    // cannot pass.
    QVERIFY2(extremeLightness(light, false) < 0.65, "light: the title is painted with the brand gradient");

    AppPalette::apply(Brightness::dark);
    splash.update();
    const QImage dark = splash.grab(title).toImage();
    // Here the palest pixel belongs to the glyphs. The limit is above 0.74, the deep end of the
    // light gradient, so its paler part has to be visible too.
    QVERIFY2(extremeLightness(dark, true) > 0.76, "dark: the title is painted with the light gradient");
    // A background still pale from the light theme would satisfy the check above by itself; this
    // one rules that out.
    QVERIFY(extremeLightness(dark, false) < 0.15); // on the dark background
}

void TestSplashOffline::splashSignOut()
{
    SplashScreen splash(kPreparing);
    splash.resize(420, 760);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    PanelButton *button = splash.signOutButton();
    QVERIFY(button->isHidden());
    // Measured with the status shown and no button, the state the column must return to at the
    // end.
    const QRect ring = splash.ringRect();

    int runs = 0;
    bool release = false;
    // The lambda captures by reference, so the counter and the flag must outlive every run; the
    // test therefore waits for each run to end. A QCoro task starts at once and runs to its first
    // suspension, so the counter has already grown when the click returns.
    splash.setSignOut([&]() -> QCoro::Task<> {
        ++runs;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(100);
        co_await timer;
        // Read after the 100 ms wait, not at the press. The first run finds false and fails; the
        // flag is changed only once that run is over, so the second one succeeds.
        if (!release)
            throw std::runtime_error("logout refused");
    });
    QTRY_VERIFY(button->isVisible());
    QCOMPARE(button->label(), QStringLiteral("خروج از حساب"));
    QVERIFY(button->variant() == PanelButtonVariant::ghost);
    QTRY_COMPARE(button->geometry().top() - splash.statusLabel()->geometry().bottom() - 1, 20);

    // One sign-out at a time: the busy button ignores presses until it ends.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The button is busy before the click returns, which leaves no gap in which a second press
    // could start another run.
    QVERIFY(button->isLoading());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(runs, 1);
    // A failed one gives the button back.
    QTRY_VERIFY(!button->isLoading());
    release = true;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(runs, 2);
    QTRY_VERIFY(!button->isLoading());

    // Taken away, it leaves the column as it was.
    splash.setSignOut({});
    QTRY_VERIFY(button->isHidden());
    // The whole rectangle is compared, so neither the button's height nor its gap of 20 may remain
    // in the column.
    QTRY_COMPARE(splash.ringRect(), ring);
}

namespace {

// What the controller's recheck does to the screen: checking on, a wait, checking off.
QCoro::Task<> fakeRecheck(QPointer<OfflineScreen> screen, int *runs, std::chrono::milliseconds wait)
{
    // The parameters are copied into the coroutine and stay valid across the wait. The screen is a
    // QPointer because it may be destroyed meanwhile; it is then null and the last step is
    // skipped. The counter is touched only before the wait.
    ++*runs;
    if (screen)
        screen->setChecking(true);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
    if (screen)
        screen->setChecking(false);
}

void click(PanelButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

void TestSplashOffline::offlineButtonFollowsChecking()
{
    int runs = 0;
    // The second argument starts the screen in the checking state, as if a check were already
    // under way when it appears.
    OfflineScreen screen([&runs]() -> QCoro::Task<> {
        ++runs;
        co_return;
    }, true);
    screen.resize(420, 760);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    PanelButton *button = screen.retryButton();

    QCOMPARE(button->label(), QStringLiteral("در حال بررسی…"));
    QVERIFY(button->isLoading());
    click(button);
    // The keyboard is a second way to press the button, so it has to be blocked along with the
    // mouse.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(runs, 0);

    screen.setChecking(false);
    QCOMPARE(button->label(), QStringLiteral("تلاش مجدد"));
    QVERIFY(!button->isLoading());
    // Leaving the checking state is enough to make the button work again, with no new handler; the
    // next click proves it by running the one given at construction.
    QVERIFY(button->isInteractive());
    click(button);
    QCOMPARE(runs, 1);
}

void TestSplashOffline::offlineRetryRunsOnce()
{
    int runs = 0;
    // Built without a handler because the handler needs a pointer to the finished screen;
    // setOnRetry() supplies it before the first click.
    OfflineScreen screen(nullptr);
    QPointer<OfflineScreen> self(&screen);
    // This lambda is not a coroutine itself; it only calls one that copies its arguments, so
    // nothing depends on the lambda's captures after it returns.
    screen.setOnRetry([&runs, self] { return fakeRecheck(self, &runs, 150ms); });
    screen.resize(420, 760);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    PanelButton *button = screen.retryButton();

    click(button);
    QCOMPARE(runs, 1);
    // The retry has already run up to its wait, so the checking state is on when the click returns
    // and the press below meets a busy button.
    QVERIFY(screen.isChecking());
    QCOMPARE(button->label(), QStringLiteral("در حال بررسی…"));
    click(button);
    QCOMPARE(runs, 1);

    // The check ends offline again: the normal button, and it works.
    QTRY_VERIFY(!screen.isChecking());
    QCOMPARE(button->label(), QStringLiteral("تلاش مجدد"));
    click(button);
    QCOMPARE(runs, 2);
    // Lets the second check finish while the screen still exists.
    QTRY_VERIFY(!screen.isChecking());
}

void TestSplashOffline::offlineRetryFailureIsContained()
{
    int runs = 0;
    OfflineScreen screen([&runs]() -> QCoro::Task<> {
        ++runs;
        throw std::runtime_error("no route");
        // Not reached, but its presence makes the lambda a coroutine. The exception is then kept
        // in the returned task for whoever awaits it; without this line it would be thrown
        // straight out of the call.
        co_return;
    });
    screen.resize(420, 760);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The first retry fails before its click returns, so the second click can follow without a
    // wait.
    click(screen.retryButton());
    click(screen.retryButton());
    // A failed retry does not leave the screen believing one still runs.
    QCOMPARE(runs, 2);
}

void TestSplashOffline::offlineTextByReason()
{
    OfflineScreen screen([]() -> QCoro::Task<> { co_return; });
    screen.resize(420, 760);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *title = screen.findChild<KitLabel *>(QStringLiteral("offlineTitle"));
    auto *text = screen.findChild<KitLabel *>(QStringLiteral("offlineText"));
    auto *icon = screen.findChild<IconBox *>();
    // The children are looked up by object name or type and may come back null; everything below
    // dereferences them.
    QVERIFY(title && text && icon);
    // The text's place under the title, compared again after the round trip through the other
    // reason.
    const QRect networkText = text->geometry();
    QCOMPARE(title->text(), kNetworkTitle);
    QCOMPARE(text->text(), kNetworkText);
    QCOMPARE(title->geometry().top() - icon->geometry().bottom() - 1, 16);
    QCOMPARE(text->geometry().top() - title->geometry().bottom() - 1, 10);

    // The store's line takes the text's place and the title goes: the network is not the matter.
    screen.setReason(OfflineReason::secureStore);
    QTRY_VERIFY(title->isHidden());
    QCOMPARE(text->text(), kStoreText);
    // The text moves up to the 16 pixels the title had below the icon. Had the title only been
    // made blank, its height and the gap of 10 would still be there.
    QTRY_COMPARE(text->geometry().top() - icon->geometry().bottom() - 1, 16);
    QCOMPARE(screen.retryButton()->label(), QStringLiteral("تلاش مجدد"));
    QVERIFY(screen.retryButton()->isInteractive());

    screen.setReason(OfflineReason::network);
    QTRY_VERIFY(title->isVisible());
    QCOMPARE(title->text(), kNetworkTitle);
    QCOMPARE(text->text(), kNetworkText);
    QTRY_COMPARE(text->geometry(), networkText);
}

void TestSplashOffline::renderScreens()
{
    const QList<QSize> sizes{{1180, 760}, {420, 760}};
    // Two themes, two sizes and six looks make 24 pictures. Each screen lives in its own block, so
    // it is gone before the next one is shown, and the theme is applied before a screen is built.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        testsupport::applyTheme(brightness);
        const QString tone = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize &size : sizes) {
            // Added to the look to form a distinct name, such as splash-status-dark-420x760.
            const QString suffix = QStringLiteral("-%1-%2x%3").arg(tone).arg(size.width()).arg(size.height());
            for (const bool withStatus : {false, true}) {
                SplashScreen splash(withStatus ? std::optional<QString>(kPreparing) : std::nullopt);
                splash.resize(size);
                splash.show();
                QVERIFY(QTest::qWaitForWindowExposed(&splash));
                QTest::qWait(300);
                const QString look = withStatus ? QStringLiteral("splash-status") : QStringLiteral("splash");
                QVERIFY(testsupport::saveScreen(splash, look + suffix));
            }
            {
                SplashScreen splash(kPreparing);
                splash.setSignOut([]() -> QCoro::Task<> { co_return; });
                splash.resize(size);
                splash.show();
                QVERIFY(QTest::qWaitForWindowExposed(&splash));
                QTest::qWait(300);
                // The resting look; the window handed its focus to the only button.
                splash.signOutButton()->clearFocus();
                QVERIFY(testsupport::saveScreen(splash, QStringLiteral("splash-sign-out") + suffix));
            }
            for (const bool checking : {false, true}) {
                OfflineScreen offline([]() -> QCoro::Task<> { co_return; }, checking);
                offline.resize(size);
                offline.show();
                QVERIFY(QTest::qWaitForWindowExposed(&offline));
                QTest::qWait(50);
                const QString look = checking ? QStringLiteral("offline-checking") : QStringLiteral("offline");
                QVERIFY(testsupport::saveScreen(offline, look + suffix));
            }
            {
                OfflineScreen offline([]() -> QCoro::Task<> { co_return; });
                offline.setReason(OfflineReason::secureStore);
                offline.resize(size);
                offline.show();
                QVERIFY(QTest::qWaitForWindowExposed(&offline));
                QTest::qWait(50);
                QVERIFY(testsupport::saveScreen(offline, QStringLiteral("offline-secure-store") + suffix));
            }
        }
    }
}

// Supplies main() with a QApplication, which widgets need. The moc include has to follow because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestSplashOffline)
#include "tst_splash_offline.moc"
