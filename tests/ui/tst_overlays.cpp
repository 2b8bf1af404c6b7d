/*
 * Drives the overlays of a window through real input and time: confirm dialogs, bottom sheets, the
 * blocking loader, snack bars and toasts. A fixture builds a window whose layer stack starts with
 * one page, and the tests open overlays from that page. Dialogs and sheets hand back a task at
 * once, so a test first acts on the open overlay and then awaits the task for its result. Toasts
 * are shared by the whole application and not tied to one window, so they are hidden after each
 * test, and the palette is reset with them.
 */
#include "client/ui/app_fonts.h"
#include "client/ui/app_palette.h"
#include "client/ui/blocking_loader.h"
#include "client/ui/confirm_dialog.h"
#include "client/ui/kit_label.h"
#include "client/ui/panel_button.h"
#include "client/ui/panel_sheet.h"
#include "client/ui/snackbar.h"
#include "client/ui/toast.h"
#include "client/ui/window_layers.h"
#include "tests/support/await_task.h"
#include "tests/support/screens.h"
#include "tests/support/stand_in_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace tarovel;

namespace {

// Time given to an overlay to arrive at its final place before a test presses on it, measures it
// or takes a picture.
constexpr int kEnterWaitMs = 350;

// The title bar's strip, drawn plainly so the pictures show where it stays.
class TitleStrip : public QWidget
{
protected:
    // Reads the palette on every paint, so the strip follows a switch between light and dark
    // without being told.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(AppPalette::current().textMuted);
        p.setFont(KitLabel::kitFont(12, 700));
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("— □ ×"));
    }
};

struct Window
{
    // Parent of the layers, so destroying the window takes the whole stack with it.
    // confirmIsFalseWhenTheWindowGoes() depends on that.
    QWidget top;
    WindowLayers *layers;
    // The page the overlays go on.
    testsupport::StandInPage *page;

    explicit Window(QSize size = QSize(900, 640))
    {
        top.resize(size);
        layers = new WindowLayers(&top);
        page = new testsupport::StandInPage(6);
        // The first page counts as a route, so a window with no overlay open has a routeCount() of
        // 1.
        layers->pushPage(page);
        layers->setTitleBar(new TitleStrip);
        top.show();
    }
};

QWidget *tallLine(const QString &text, int height)
{
    auto *label = new KitLabel(text);
    label->setPixelSize(14);
    label->setColor(paletteSlot(&AppPalette::text));
    label->setMinimumHeight(height);
    return label;
}

// The height is a minimum for each row. Thirty rows at 48 need at least 1440, far more than the
// window's 640, which is how the scrolling test forces an overflow.
QList<QWidget *> sampleRows(int count, int height = 48)
{
    QList<QWidget *> rows;
    for (int i = 0; i < count; ++i)
        rows << tallLine(QStringLiteral("سرور شماره %1").arg(i + 1), height);
    return rows;
}

// Gives null when the top route is not a confirm dialog, so the callers check the result before
// using it.
ConfirmDialog *openDialog(WindowLayers *layers)
{
    return qobject_cast<ConfirmDialog *>(layers->currentRoute());
}

} // namespace

class TestOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        registerAppFonts();
        QApplication::setFont(KitLabel::kitFont(14, 400));
    }

    // A toast left showing would turn up in the next test's window, and windowShowsTheAppToast()
    // expects to start without one.
    void cleanup()
    {
        hideToast();
        AppPalette::apply(Brightness::light);
    }

    // Only the confirm button answers true; each of the other ways out counts as a refusal.
    void confirmResolves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("barrier tap") << "barrier" << false;
        QTest::newRow("escape") << "escape" << false;
    }

    void confirmResolves()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));

        // The dialog is already on the stack when the call returns, before any event is processed.
        // That is why openDialog() can fetch it on the next line.
        auto task = confirmAction(w.page, QStringLiteral("حذف"), QStringLiteral("مطمئن هستید؟"),
                                  QStringLiteral("حذف"), true);
        ConfirmDialog *dialog = openDialog(w.layers);
        QVERIFY(dialog);
        QTest::qWait(kEnterWaitMs);
        // The final true passed to confirmAction() asks for the danger look.
        QVERIFY(dialog->confirmButton()->variant() == PanelButtonVariant::danger);

        if (how == QLatin1String("confirm")) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        } else if (how == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (how == QLatin1String("barrier")) {
            // Sent to the native window and not to a widget, so Qt itself decides what lies under
            // the point. At x 20 of 900 the press lands beside the centred dialog.
            QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(20, 300));
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // The task is moved in, so it can be awaited once only. The 5000 is a limit in
        // milliseconds that keeps a task that never ends from hanging the test.
        QCOMPARE(testsupport::await(std::move(task), 5000), expected);
        QVERIFY(!w.layers->contains(dialog));
        QCOMPARE(w.layers->routeCount(), 1);
    }

    // The window is on the heap so that it can die while the task is pending. The timer fires
    // inside the event loop that await() runs, and the caller must still get an answer, false,
    // instead of waiting for a dialog that is gone.
    void confirmIsFalseWhenTheWindowGoes()
    {
        auto *w = new Window;
        auto task = confirmAction(w->page, QStringLiteral("خروج"), QStringLiteral("خارج می‌شوید؟"),
                                  QStringLiteral("خروج"));
        QTimer::singleShot(10, [w] { delete w; });
        QCOMPARE(testsupport::await(std::move(task), 5000), false);
    }

    void confirmWithoutLayersIsFalse()
    {
        // A plain widget that belongs to no WindowLayers, so there is nowhere to show a dialog and
        // the answer is false.
        QWidget bare;
        QCOMPARE(testsupport::await(confirmAction(&bare, QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("c")),
                                    5000),
                 false);
    }

    void sheetClosesOnBarrierTap()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        auto task = showPanelSheet(w.page, QStringLiteral("سرورها"), [](QWidget *) { return sampleRows(3); });
        auto *sheet = qobject_cast<PanelSheet *>(w.layers->currentRoute());
        QVERIFY(sheet);
        QTest::qWait(kEnterWaitMs);
        // A press on the sheet itself closes nothing.
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, sheet->geometry().center());
        QVERIFY(w.layers->contains(sheet));
        // Halfway across but near the top, above a sheet of only three rows.
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(450, 80));
        // An invalid QVariant means the sheet was closed without a value, which a caller can tell
        // apart from any real choice.
        QVERIFY(!testsupport::await(std::move(task), 5000).isValid());
        QVERIFY(!w.layers->contains(sheet));
    }

    void sheetResolvesWithItsValue()
    {
        Window w;
        auto task = showPanelSheet(w.page, QStringLiteral("سرورها"), [](QWidget *) { return sampleRows(2); });
        auto *sheet = qobject_cast<PanelSheet *>(w.layers->currentRoute());
        QVERIFY(sheet);
        // The sheet is found from a widget inside it, as code in one of its rows would do. The
        // timer waits until await() runs the event loop, and naming the sheet as context drops the
        // call if the sheet dies first.
        QTimer::singleShot(0, sheet, [sheet] { QVERIFY(closePanelSheet(sheet->column(), 7)); });
        QCOMPARE(testsupport::await(std::move(task), 5000).toInt(), 7);
    }

    void sheetDrag_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("closes");
        QTest::newRow("short drag snaps back") << 40 << false;
        QTest::newRow("past the threshold") << 200 << true;
    }

    void sheetDrag()
    {
        QFETCH(int, distance);
        QFETCH(bool, closes);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        auto task = showPanelSheet(w.page, QStringLiteral("سرورها"), [](QWidget *) { return sampleRows(4); });
        auto *sheet = qobject_cast<PanelSheet *>(w.layers->currentRoute());
        QTest::qWait(kEnterWaitMs);
        // Taken after the entry wait, because a rectangle read while the sheet is still moving
        // would make the later comparisons wrong.
        const QRect resting = sheet->geometry();
        QVERIFY(resting.height() > 200);

        QWindow *win = w.top.windowHandle();
        // Starts 40 below the sheet's top edge, so the press lands on the sheet and not on the
        // barrier, which would close it.
        QPoint at(resting.center().x(), resting.top() + 40);
        QTest::mousePress(win, Qt::LeftButton, {}, at);
        // Four equal steps make it a drag and not a jump: 50, 100, 150 and 200 for the long one,
        // 10 to 40 for the short one.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(win, at + QPoint(0, distance * step / 4));
        // Before the release the sheet follows the pointer pixel for pixel, with no damping.
        QCOMPARE(sheet->geometry().top(), resting.top() + distance);
        QTest::mouseRelease(win, Qt::LeftButton, {}, at + QPoint(0, distance));

        if (closes) {
            QVERIFY(!testsupport::await(std::move(task), 5000).isValid());
            QVERIFY(!w.layers->contains(sheet));
        } else {
            // Polled, because the way back takes time. The whole rectangle is compared, so a
            // changed size would fail too.
            QTRY_COMPARE(sheet->geometry(), resting);
            QVERIFY(w.layers->contains(sheet));
            // The short drag leaves the sheet open, so it is closed here to let its task finish
            // before the window goes.
            QVERIFY(w.layers->back());
            QVERIFY(!testsupport::await(std::move(task), 5000).isValid());
        }
    }

    void tallSheetScrollsWithinItsShare()
    {
        Window w;
        auto task = showPanelSheet(w.page, QStringLiteral("سرورها"), [](QWidget *) { return sampleRows(30); });
        auto *sheet = qobject_cast<PanelSheet *>(w.layers->currentRoute());
        QTest::qWait(kEnterWaitMs);
        // The sheet may take 85 percent of the window's height: 640 * 0.85 = 544. The rest of the
        // rows are reached by scrolling.
        QCOMPARE(sheet->height(), int(640 * 0.85));
        QVERIFY(sheet->scrollArea()->verticalScrollBar()->maximum() > 0);

        const int before = sheet->heightForWidth(sheet->width());
        sheet->setKeyboardInset(120);
        // The inset comes on top of the height the sheet already asks for; it does not take space
        // from the rows.
        QCOMPARE(sheet->heightForWidth(sheet->width()), before + 120);
        w.layers->back();
        testsupport::await(std::move(task), 5000);
    }

    // Once other routes lie above the loader, closing "the top one" would remove the wrong thing.
    // The handle has to find its own loader in the middle of the stack.
    void loaderHandleClosesOnlyItsOwnLoader()
    {
        Window w;
        BlockingLoader loader = showBlockingLoader(w.page);
        QVERIFY(loader.isOpen());
        // Neither the barrier nor the back gesture closes it.
        QVERIFY(!w.layers->back());
        QTest::qWait(kEnterWaitMs);
        QTest::mouseClick(w.top.windowHandle(), Qt::LeftButton, {}, QPoint(30, 300));
        QVERIFY(loader.isOpen());

        auto *pushed = new QWidget;
        w.layers->pushPage(pushed);
        auto *sheet = new PanelSheet(QStringLiteral("x"));
        ModalOptions options;
        options.placement = ModalPlacement::bottom;
        w.layers->pushModal(sheet, options);

        QVERIFY(loader.close());
        QVERIFY(!loader.isOpen());
        QVERIFY(w.layers->contains(pushed));
        QVERIFY(w.layers->contains(sheet));
        QVERIFY(!loader.close());
        // The first page, the pushed page and the sheet remain; with the loader there were four.
        QCOMPARE(w.layers->routeCount(), 3);
    }

    // The loader goes by another way than its handle, and a new page takes its place on the stack.
    // A stale handle that closed by position would now remove that page.
    void loaderHandleAfterAPopToFirstDoesNothing()
    {
        Window w;
        BlockingLoader loader = showBlockingLoader(w.page);
        w.layers->popToFirst();
        QVERIFY(!loader.isOpen());
        auto *later = new QWidget;
        w.layers->pushPage(later);
        QVERIFY(!loader.close());
        QVERIFY(w.layers->isCurrent(later));
        QCOMPARE(w.layers->routeCount(), 2);

        QWidget bare;
        // Without layers the caller still gets a handle it can use; it is simply never open, and
        // closing it reports false.
        BlockingLoader none = showBlockingLoader(&bare);
        QVERIFY(!none.isOpen());
        QVERIFY(!none.close());
    }

    void snackBarsQueueAndExpire()
    {
        Window w;
        // Shortens the display time for this window, so that both bars can come and go within the
        // test's limits.
        w.layers->setSnackDurationOverride(std::chrono::milliseconds(150));
        showSnackText(w.page, QStringLiteral("کپی شد"));
        showSnackText(w.page, QStringLiteral("هدیه فرستاده شد."));
        QVERIFY(w.layers->currentSnack());
        QCOMPARE(w.layers->currentSnack()->text(), QStringLiteral("کپی شد"));
        // Only waiting bars are counted, not the one being shown.
        QCOMPARE(w.layers->pendingSnackCount(), 1);
        // The second waits for the first to end, then shows its full time.
        QTRY_COMPARE_WITH_TIMEOUT(w.layers->currentSnack() ? w.layers->currentSnack()->text() : QString(),
                                  QStringLiteral("هدیه فرستاده شد."), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.layers->currentSnack(), 1000);
    }

    void snackAfterThePageClosedShowsNothing()
    {
        Window w;
        QPointer<QWidget> page = new QWidget;
        w.layers->pushPage(page);
        w.layers->pop();
        // The page is not necessarily destroyed within pop(), so the test waits until the pointer
        // has cleared and then passes null, as a caller holding a QPointer would.
        QTRY_VERIFY(!page);
        showSnackText(page, QStringLiteral("کپی شد"));
        QVERIFY(!w.layers->currentSnack());

        // The other case: a widget that is alive but sits in no layer stack.
        QWidget outside;
        showSnackText(&outside, QStringLiteral("کپی شد"));
        QVERIFY(!w.layers->currentSnack());
    }

    // With 25 ms to the second the default time is 100 ms. The second toast starts at about 60 and
    // is due to end at about 160, while the check comes at about 130, after the first one's end at
    // 100.
    void aSecondToastKeepsItsFullTime()
    {
        ToastNotifier toasts(nullptr, 25); // 1 s = 25 ms
        toasts.show(QStringLiteral("اول"));
        QTest::qWait(60);
        toasts.show(QStringLiteral("دوم"));
        // The first toast's time (100 ms) passes: its timer must not clear the second.
        QTest::qWait(70);
        QVERIFY(toasts.value());
        QCOMPARE(toasts.value()->message, QStringLiteral("دوم"));
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.value(), 1000);
        QVERIFY(!toasts.isClearPending());
    }

    void toastLastsTheGivenSeconds()
    {
        ToastNotifier toasts(nullptr, 25);
        bool ran = false;
        // Ten seconds are 250 ms here. The check at 150 lies past the default 100, so it fails if
        // the given time is ignored.
        toasts.show(QStringLiteral("پیام"), QStringLiteral("بازکردن"), 10, [&] { ran = true; });
        QTest::qWait(150); // 6 "seconds"
        QVERIFY(toasts.value());
        QCOMPARE(toasts.value()->actionLabel, QStringLiteral("بازکردن"));
        toasts.value()->action();
        QVERIFY(ran);
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.value(), 1000);
    }

    // Hiding when nothing shows must not emit changed(), or listeners would update for no reason.
    // The later show and hide account for the two signals counted at the end.
    void hideToastWithoutAToast()
    {
        ToastNotifier toasts;
        QSignalSpy changed(&toasts, &ToastNotifier::changed);
        toasts.hide();
        QVERIFY(!toasts.value());
        QCOMPARE(changed.count(), 0);

        toasts.show(QStringLiteral("پیام"));
        toasts.hide();
        QVERIFY(!toasts.value());
        QVERIFY(!toasts.isClearPending());
        QCOMPARE(changed.count(), 2);
    }

    void windowShowsTheAppToast()
    {
        Window w;
        QVERIFY(!w.layers->toastBar());
        showToast(QStringLiteral("پیام"));
        // Checked with no wait in between: the window takes up the application's toast during the
        // call itself, and drops it just as directly.
        QVERIFY(w.layers->toastBar());
        QVERIFY(w.layers->toastBar()->geometry().top() >= WindowLayers::kTitleBarHeight);
        hideToast();
        QVERIFY(!w.layers->toastBar());
    }

    // The action may clear itself (the toast's "ورود" hiding the toast, a bar
    // dropping its action): the button is still in its own clicked().
    void actionRemovedByItsOwnPress_data()
    {
        QTest::addColumn<bool>("toast");
        QTest::newRow("toast hides itself") << true;
        QTest::newRow("bar drops its action") << false;
    }

    void actionRemovedByItsOwnPress()
    {
        QFETCH(bool, toast);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        Snackbar *bar = nullptr;
        if (toast) {
            showToast(QStringLiteral("برای ادامه دوباره وارد سرویس شوید."), QStringLiteral("ورود"), 30,
                      [] { hideToast(); });
            bar = static_cast<Snackbar *>(w.layers->toastBar());
        } else {
            bar = new Snackbar(QStringLiteral("کپی شد"));
            bar->setAction(QStringLiteral("بازگرداندن"), [&bar] { bar->setAction(QString(), {}); });
            // Thirty seconds, so the bar cannot run out during the test and be mistaken for one
            // removed by the press.
            w.layers->enqueueSnack(bar, std::chrono::seconds(30));
        }
        QVERIFY(bar);
        QPointer<Snackbar> barGuard(bar);
        QPointer<QAbstractButton> action = bar->findChild<QAbstractButton *>(QStringLiteral("snackAction"));
        QVERIFY(action && action->isVisible());
        QTest::mouseClick(action, Qt::LeftButton);
        // Right after the click the button must be hidden but still exist. Deleting it at once
        // would destroy the object whose clicked() is still running.
        QVERIFY(action && !action->isVisible());
        if (toast) {
            QVERIFY(!w.layers->toastBar());
            QVERIFY(barGuard && !barGuard->isVisible());
        } else {
            QCOMPARE(bar->actionLabel(), QString());
        }
        // The deletion comes later, once the event loop runs, which is why this is polled.
        QTRY_VERIFY(!action);
        // The toast's bar is gone together with its button, while the snack bar lives on and has
        // only lost its action.
        QCOMPARE(bool(barGuard), !toast);
    }

    // Focus stays in an open dialog, yet the toast above it still takes a press.
    void toastActionWorksOverADialog()
    {
        Window w;
        // Waits for an active window, not just an exposed one, since the focus check below needs
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        auto task = confirmAction(w.page, QStringLiteral("خروج از حساب"), QStringLiteral("ادامه می\u200cدهید؟"),
                                  QStringLiteral("خروج"));
        ConfirmDialog *dialog = openDialog(w.layers);
        QVERIFY(dialog);
        bool ran = false;
        showToast(QStringLiteral("برای ادامه دوباره وارد سرویس شوید."), QStringLiteral("ورود"), 30, [&] { ran = true; });
        auto *action = w.layers->toastBar()->findChild<QAbstractButton *>(QStringLiteral("snackAction"));
        QVERIFY(action);
        QTest::mouseClick(action, Qt::LeftButton);
        QVERIFY(ran);
        QWidget *focus = QApplication::focusWidget();
        // The focus may sit on a widget within the dialog's route or on an ancestor of the dialog.
        // The toast's button is neither, so this fails if pressing it had taken the focus.
        QVERIFY(focus && (WindowLayers::routeOf(focus) == dialog || focus->isAncestorOf(dialog)));
        w.layers->back();
        QVERIFY(!testsupport::await(std::move(task), 5000));
    }

    // A filled bar (the sign-in errors' danger look): white text on the light
    // palette; on the dark one the fill is light, so the text is near black.
    void filledSnackTextReadsOnItsFill_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << false << QColor(Qt::white);
        QTest::newRow("dark") << true << QColor(0x17, 0x17, 0x1E);
    }

    void filledSnackTextReadsOnItsFill()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        AppPalette::apply(dark ? Brightness::dark : Brightness::light);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.top));
        // Must be read after the palette is applied, since the danger colour differs between light
        // and dark.
        const QColor fill = AppPalette::current().danger;
        showSnack(w.page, QStringLiteral("کد وارد\u200cشده درست نیست."), std::chrono::seconds(30), fill);
        Snackbar *snack = w.layers->currentSnack();
        QVERIFY(snack);
        const QImage picture = snack->grab().toImage();
        // Counts a pixel as near when it is fully opaque and its three channel differences add up
        // to less than 24. Against white, 250 in each channel gives 15 and passes, while 245 gives
        // 30 and does not; this leaves out most of the blended glyph edges.
        const auto near = [](QRgb a, const QColor &b) {
            return qAlpha(a) == 255 && std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) < 24;
        };
        int textPixels = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (near(picture.pixel(x, y), text))
                    ++textPixels;
            }
        }
        // The glyphs' solid cores, not a stray pixel.
        QVERIFY2(textPixels > 40, qPrintable(QString::number(textPixels)));
        // Guards the count above: if the fill itself were close to the text colour, its pixels
        // would be counted as text and the test would pass without any readable letters.
        QVERIFY(!near(fill.rgb(), text));
        const QString name = QStringLiteral("overlay-error-snack-") + QLatin1String(QTest::currentDataTag());
        QVERIFY(testsupport::saveScreen(w.top, name));
    }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Saves three pictures for each palette. The braces end one window before the next is built,
    // so the pictures do not share any routes.
    void render()
    {
        QFETCH(bool, dark);
        AppPalette::apply(dark ? Brightness::dark : Brightness::light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");

        {
            Window w;
            QVERIFY(QTest::qWaitForWindowExposed(&w.top));
            auto task = showPanelSheet(
                w.page, QStringLiteral("انتخاب سرور"),
                [](QWidget *) { return sampleRows(4); },
                QStringLiteral("سروری را که می‌خواهید به آن وصل شوید انتخاب کنید."), Icon::publicIcon);
            QTest::qWait(kEnterWaitMs);
            QVERIFY(testsupport::saveScreen(w.top, QStringLiteral("overlay-sheet-") + suffix));
            // Closes the overlay and awaits its task while the window still exists, so no task is
            // left pending when the block ends.
            w.layers->back();
            testsupport::await(std::move(task), 5000);
        }
        {
            Window w;
            QVERIFY(QTest::qWaitForWindowExposed(&w.top));
            auto task = confirmAction(w.page, QStringLiteral("خروج از حساب"),
                                      QStringLiteral("با خروج، این دستگاه از حساب شما جدا می‌شود. ادامه می‌دهید؟"),
                                      QStringLiteral("خروج"), true);
            QTest::qWait(kEnterWaitMs);
            QVERIFY(testsupport::saveScreen(w.top, QStringLiteral("overlay-dialog-") + suffix));
            w.layers->back();
            testsupport::await(std::move(task), 5000);
        }
        {
            Window w;
            QVERIFY(QTest::qWaitForWindowExposed(&w.top));
            showSnackText(w.page, QStringLiteral("کپی شد"));
            showToast(QStringLiteral("برای ادامه دوباره وارد سرویس شوید."), QStringLiteral("ورود"));
            // Opened last, so the picture shows how the loader, the snack bar and the toast stack
            // over the page at the same time. The toast has no explicit end here; cleanup() hides
            // it.
            BlockingLoader loader = showBlockingLoader(w.page);
            QTest::qWait(kEnterWaitMs);
            QVERIFY(testsupport::saveScreen(w.top, QStringLiteral("overlay-snack-toast-loader-") + suffix));
            loader.close();
        }
    }
};

// Creates the QApplication and runs the slots. The class is declared with Q_OBJECT in a .cpp file,
// so its moc file has to be included after it.
QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
