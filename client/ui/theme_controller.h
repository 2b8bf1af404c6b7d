#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace tarovel {

class SettingsStore;

// The user's light or dark choice, kept under "theme_mode". Every change
// switches AppPalette first and then emits changed(), so whatever repaints in
// answer already reads the new colours.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static inline const QString darkMode = QStringLiteral("dark");
    static inline const QString lightMode = QStringLiteral("light");

    // Starts load() at once without waiting for it; until it completes the
    // look is light.
    explicit ThemeController(SettingsStore &settings, QObject *parent = nullptr);

    // The process-wide controller on the shipped settings store, created on first use.
    static ThemeController &instance();

    bool isDark() const { return m_isDark; }

    // Reads the saved mode and applies it. A failed read gives light. The
    // result is dropped when a toggle ran while the read was pending, so the
    // user's choice is never undone by an older stored value.
    QCoro::Task<> load();

    // Switches the look and notifies at once, then saves the new mode; a
    // failed save is ignored and the new look stays for this run.
    QCoro::Task<> toggle();

signals:
    // Just before the palette switches: the last moment to capture the old look.
    void aboutToChange();
    void changed();

private:
    QCoro::Task<std::optional<QString>> readThemeMode();
    QCoro::Task<> saveThemeMode(QString value);
    void setDark(bool dark);

    SettingsStore &m_settings;
    bool m_isDark = false;
    // Bumped by every load and toggle; a read applies only while it is unchanged.
    quint64 m_generation = 0;
};

} // namespace tarovel
