/*
 * Drives ThemeController against an in-memory settings store whose delays and failures each test
 * sets, and checks the controller's state, the shared AppPalette and the stored value together.
 * Constructing a controller starts a read of the stored mode, toggle() returns a task for the
 * save, and changed() announces a new look or the end of the load. AppPalette and the application
 * style sheet are process-wide, so each test has them put back around it. The last tests apply the
 * built theme to a real QLineEdit and check how a translucent colour is written in a style sheet.
 */
#include "client/core/settings_store.h"
#include "client/ui/app_palette.h"
#include "client/ui/app_theme.h"
#include "client/ui/theme_controller.h"

#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarovel;

Q_DECLARE_METATYPE(tarovel::Brightness)

namespace {

// Long enough for a test to act while a read or save is still pending; tests that must outlast a
// read wait twice this, 80 ms.
constexpr int kSlowStoreMs = 40;

// A settings store over memory whose backend the test keeps a handle on.
struct MemorySettings
{
    // Not owned: the pointer is taken before ownership moves into store, so it must not be used
    // after store is gone. It is declared ahead of store because members initialise in declaration
    // order, and owned.get() would return null after the move.
    testsupport::MemorySecureStore *backend;
    SettingsStore store;

    // Delegates so that the new backend has a name, from which both the raw pointer and the store
    // can be initialised.
    MemorySettings() : MemorySettings(std::make_unique<testsupport::MemorySecureStore>()) {}

private:
    explicit MemorySettings(std::unique_ptr<testsupport::MemorySecureStore> owned)
        : backend(owned.get()), store(std::move(owned))
    {
    }
};

} // namespace

class TestThemeController : public QObject
{
    Q_OBJECT

private slots:
    // Starts each test, and each data row, from light, so a dark palette seen later comes from the
    // test itself.
    void init()
    {
        AppPalette::apply(Brightness::light);
    }

    // Qt Test calls this after a failed test too, so a dark palette or a style sheet does not leak
    // into the next one.
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        AppPalette::apply(Brightness::light);
    }

    // Light is painted first; a stored "dark" takes over when the read completes.
    void loadAppliesTheStoredMode_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<bool>("dark");
        QTest::newRow("absent") << std::optional<QString>() << false << false;
        QTest::newRow("dark") << std::optional<QString>(QStringLiteral("dark")) << false << true;
        QTest::newRow("light") << std::optional<QString>(QStringLiteral("light")) << false << false;
        // Only the exact string "dark" selects the dark look; this row and the padded one expect
        // near misses to leave it light.
        QTest::newRow("other letter case") << std::optional<QString>(QStringLiteral("Dark")) << false << false;
        QTest::newRow("padded") << std::optional<QString>(QStringLiteral("dark ")) << false << false;
        // The store does hold "dark" here, so a light result shows that the failed read decided
        // the outcome, not the value.
        QTest::newRow("read refused") << std::optional<QString>(QStringLiteral("dark")) << true << false;
    }

    void loadAppliesTheStoredMode()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, readFails);
        QFETCH(bool, dark);

        MemorySettings settings;
        settings.backend->delayMs = kSlowStoreMs;
        if (stored)
            settings.backend->values.insert(SettingsKeys::themeMode, *stored);
        if (readFails)
            settings.backend->failRead.insert(SettingsKeys::themeMode);

        // The constructor itself requests the read, hence the count of 1 below before the event
        // loop has run.
        ThemeController controller(settings.store);
        QSignalSpy changed(&controller, &ThemeController::changed);
        QVERIFY(!controller.isDark());
        QVERIFY(!AppPalette::current().isDark);
        QCOMPARE(settings.backend->reads.value(SettingsKeys::themeMode), 1);

        // Spins the event loop until the read finishes. One notification is expected in every row,
        // even when the look stays light or the read fails.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(controller.isDark(), dark);
        QCOMPARE(AppPalette::current().isDark, dark);
        // Loading must not write the mode back, whatever was read.
        QCOMPARE(settings.backend->writes.value(SettingsKeys::themeMode), 0);
    }

    // Listeners repaint from AppPalette inside changed(); it must already hold the new table.
    void paletteIsSwitchedBeforeTheNotification()
    {
        MemorySettings settings;
        ThemeController controller(settings.store);

        QList<bool> paletteDarkAtNotify;
        QList<QRgb> backgroundAtNotify;
        connect(&controller, &ThemeController::changed, this, [&] {
            paletteDarkAtNotify << AppPalette::current().isDark;
            backgroundAtNotify << AppPalette::current().background.rgba();
            // A failure here returns from the lambda only, so the test is marked failed but still
            // runs on to the comparisons below.
            QCOMPARE(AppPalette::current().isDark, controller.isDark());
        });

        testsupport::await(controller.toggle());
        testsupport::await(controller.toggle());
        // Exactly two entries, dark then light: the controller's initial read must not add a
        // notification of its own.
        QCOMPARE(paletteDarkAtNotify, (QList<bool>{true, false}));
        QCOMPARE(backgroundAtNotify, (QList<QRgb>{AppPalette::table(Brightness::dark).background.rgba(),
                                                  AppPalette::table(Brightness::light).background.rgba()}));
    }

    void toggleStoresTheNewMode()
    {
        MemorySettings settings;
        ThemeController controller(settings.store);
        QVERIFY(!controller.isDark());

        testsupport::await(controller.toggle());
        QVERIFY(controller.isDark());
        QCOMPARE(settings.backend->values.value(SettingsKeys::themeMode), QStringLiteral("dark"));

        testsupport::await(controller.toggle());
        QVERIFY(!controller.isDark());
        QCOMPARE(settings.backend->values.value(SettingsKeys::themeMode), QStringLiteral("light"));
        QCOMPARE(settings.backend->writes.value(SettingsKeys::themeMode), 2);
    }

    // The look switches and notifies before the save is awaited, so a slow store never delays it.
    void toggleSwitchesBeforeTheSaveCompletes()
    {
        MemorySettings settings;
        ThemeController controller(settings.store);
        // Set once the constructor has already requested its read, so the delay is meant for the
        // save.
        settings.backend->delayMs = kSlowStoreMs;
        QSignalSpy changed(&controller, &ThemeController::changed);

        // The task is held, not awaited, so the next three checks run before the event loop can
        // complete the save.
        auto saving = controller.toggle();
        QCOMPARE(changed.count(), 1);
        QVERIFY(AppPalette::current().isDark);
        QVERIFY(!settings.backend->values.contains(SettingsKeys::themeMode));
        testsupport::await(std::move(saving));
        QCOMPARE(settings.backend->values.value(SettingsKeys::themeMode), QStringLiteral("dark"));
    }

    void failedSaveKeepsTheToggledLook()
    {
        MemorySettings settings;
        settings.backend->failWrite.insert(SettingsKeys::themeMode);
        ThemeController controller(settings.store);

        testsupport::await(controller.toggle()); // rethrows anything that escaped
        QVERIFY(controller.isDark());
        QVERIFY(AppPalette::current().isDark);
        QVERIFY(!settings.backend->values.contains(SettingsKeys::themeMode));
    }

    // A toggle made while the first read is pending is the user's latest
    // choice: the older stored value read afterwards must not undo it.
    void toggleDuringThePendingReadIsNotUndone()
    {
        MemorySettings settings;
        // The opposite of what the toggle will choose, so a late read that was applied would show
        // as a flip back to light.
        settings.backend->values.insert(SettingsKeys::themeMode, QStringLiteral("light"));
        settings.backend->delayMs = kSlowStoreMs;

        ThemeController controller(settings.store);
        QSignalSpy changed(&controller, &ThemeController::changed);
        auto saving = controller.toggle();
        QVERIFY(controller.isDark());

        testsupport::await(std::move(saving));
        QTest::qWait(2 * kSlowStoreMs); // the read, started first, has long completed
        QCOMPARE(settings.backend->reads.value(SettingsKeys::themeMode), 1);
        QVERIFY(controller.isDark());
        QVERIFY(AppPalette::current().isDark);
        // Just the toggle's own notification; the overtaken read ends silently.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.backend->values.value(SettingsKeys::themeMode), QStringLiteral("dark"));
    }

    // The stored "dark" makes a late effect visible: if the read still acted after its controller
    // was gone, the palette would turn dark.
    void controllerDestroyedDuringTheReadIsLeftAlone()
    {
        MemorySettings settings;
        settings.backend->values.insert(SettingsKeys::themeMode, QStringLiteral("dark"));
        settings.backend->delayMs = kSlowStoreMs;
        {
            // Destroyed at the closing brace, with the read pending and the store still alive.
            ThemeController controller(settings.store);
        }
        QTest::qWait(2 * kSlowStoreMs);
        QVERIFY(!AppPalette::current().isDark);
    }

    // The generated sheet must parse and reach stock widgets with its
    // translucent colours intact (a hex alpha in the wrong order would not).
    void themeColoursStockWidgets_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }

    void themeColoursStockWidgets()
    {
        QFETCH(Brightness, brightness);
        const AppPalette &table = AppPalette::table(brightness);
        const AppTheme theme = buildAppTheme(brightness);
        QCOMPARE(theme.palette.color(QPalette::Window), table.background);
        QCOMPARE(theme.font.family(), QStringLiteral("Vazirmatn"));

        // Qt reports a sheet it cannot parse only as a warning, so this turns such a warning into
        // a failure. It must precede setStyleSheet(), and the pattern matches both "stylesheet"
        // and "style sheet".
        QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
        qApp->setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);

        QLineEdit edit;
        edit.resize(240, 60);
        // The edit is never shown, so polishing is forced here; until then the sheet's colours are
        // not in its palette.
        edit.ensurePolished();
        QCOMPARE(edit.palette().color(QPalette::Text), table.text);
        const QColor selection = edit.palette().color(QPalette::Highlight);
        // rgb() ignores alpha, so the channels are compared here and the alpha separately below.
        QCOMPARE(selection.rgb(), table.accent.rgb());
        QCOMPARE(selection.alpha(), 56);

        const QImage image = edit.grab().toImage();
        // The edit is empty, so its centre shows the bare fill. Taking the centre from the image's
        // own size keeps it right on scaled displays: 240 by 60 gives (120, 30), and a ratio of 2
        // gives (240, 60).
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)).rgb(), table.surfaceMuted.rgb());
    }

    // Alpha is written as an integer from 0 to 255, after the channels: 0x86, 0x5C and 0xFF become
    // 134, 92 and 255, and 51 stays 51 rather than becoming 0.2.
    void qssColourKeepsTheAlpha()
    {
        QColor colour = QColor::fromRgb(0x865CFF);
        colour.setAlpha(51);
        QCOMPARE(qssColor(colour), QStringLiteral("rgba(134, 92, 255, 51)"));
    }
};

QTEST_MAIN(TestThemeController)
#include "tst_theme_controller.moc"
