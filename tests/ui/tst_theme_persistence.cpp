/*
 * Switches the theme to dark through one controller, then checks that a second one, which shares
 * only the keyring service name with it, comes up dark. It then toggles back to light, reads the
 * stored value directly and removes the entry.
 */
#include "client/core/keychain_backend.h"
#include "client/core/settings_store.h"
#include "client/ui/app_palette.h"
#include "client/ui/theme_controller.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QTest>

using namespace tarovel;

// The theme choice outlives the run: two controllers, each over its own store,
// one after the other against the one real keyring.
class TestThemePersistence : public QObject
{
    Q_OBJECT

private slots:
    void toggleIsThereOnTheNextRun()
    {
        // The process id keeps test runs going at the same time from sharing one keyring entry.
        const QString service = QStringLiteral("TarovelPanelThemeTest-%1").arg(QCoreApplication::applicationPid());
        {
            SettingsStore store(std::make_unique<KeychainBackend>(service));
            ThemeController first(store);
            testsupport::await(first.load());
            QVERIFY(!first.isDark());
            testsupport::await(first.toggle());
            QVERIFY(first.isDark());
        }
        // The palette is process-wide, so without this reset the dark check below could pass on
        // what the first controller left behind.
        AppPalette::apply(Brightness::light);

        SettingsStore store(std::make_unique<KeychainBackend>(service));
        ThemeController second(store);
        QTRY_VERIFY(second.isDark());
        QVERIFY(AppPalette::current().isDark);

        testsupport::await(second.toggle());
        SettingsStore third(std::make_unique<KeychainBackend>(service));
        QCOMPARE(testsupport::await(third.read(SettingsKeys::themeMode)), std::optional(QStringLiteral("light")));
        testsupport::await(KeychainBackend(service).remove(SettingsKeys::themeMode));
    }
};

QTEST_MAIN(TestThemePersistence)
#include "tst_theme_persistence.moc"
