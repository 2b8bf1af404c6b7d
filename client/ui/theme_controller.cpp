/*
 * Holds the light or dark state and keeps it in step with the palette and the settings store. Both
 * load() and toggle() go through setDark(), which does the switching and the signals, and both
 * raise m_generation, which tells a finished read whether anything newer has happened. Store
 * failures are logged and go no further.
 */
#include "theme_controller.h"

#include "app_palette.h"

#include "client/core/settings_store.h"
#include "client/core/start_detached.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcTheme, "tarovel.theme")

namespace tarovel {

ThemeController::ThemeController(SettingsStore &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    startDetached(load(), lcTheme, "reading the theme mode");
}

ThemeController &ThemeController::instance()
{
    // Lives as long as the process, like the store it reads.
    static auto *controller = new ThemeController(SettingsStore::instance());
    return *controller;
}

QCoro::Task<> ThemeController::load()
{
    QPointer self(this);
    // If this load takes generation 1 and a toggle makes it 2 before the read returns, the numbers
    // differ and the stored value is dropped.
    const quint64 generation = ++m_generation;
    bool dark = false;
    try {
        const std::optional<QString> stored = co_await readThemeMode();
        // Exactly "dark"; any other text, another letter case included, is light.
        dark = stored.has_value() && *stored == darkMode;
    } catch (const std::exception &e) {
        qCInfo(lcTheme) << "theme mode read failed, using light:" << e.what();
    } catch (...) {
        qCInfo(lcTheme) << "theme mode read failed, using light";
    }
    // self is tested first: the controller may be gone after the wait, and m_generation could not
    // be read then.
    if (!self || generation != m_generation)
        co_return;
    setDark(dark);
}

QCoro::Task<> ThemeController::toggle()
{
    ++m_generation;
    setDark(!m_isDark);
    const QString value = m_isDark ? darkMode : lightMode;
    try {
        co_await saveThemeMode(value);
    } catch (const std::exception &e) {
        qCInfo(lcTheme) << "theme mode save failed, kept for this run only:" << e.what();
    } catch (...) {
        qCInfo(lcTheme) << "theme mode save failed, kept for this run only";
    }
}

QCoro::Task<std::optional<QString>> ThemeController::readThemeMode()
{
    co_return co_await m_settings.read(SettingsKeys::themeMode);
}

QCoro::Task<> ThemeController::saveThemeMode(QString value)
{
    // The string is a by-value parameter, so the coroutine keeps its own copy across the wait.
    co_await m_settings.write(SettingsKeys::themeMode, std::move(value));
}

// aboutToChange() is emitted only for a real switch, but changed() follows every call, so a load
// that confirms light still notifies.
void ThemeController::setDark(bool dark)
{
    if (dark != m_isDark)
        emit aboutToChange();
    m_isDark = dark;
    // The palette first: listeners of changed() repaint from it.
    AppPalette::apply(dark ? Brightness::dark : Brightness::light);
    emit changed();
}

} // namespace tarovel
