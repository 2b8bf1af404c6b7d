#pragma once

#include "home_gate.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace tarovel {

class AuthController;
class ThemeController;
class WindowLayers;
enum class Brightness;

// The root of the interface: the theme for every screen, the window layers
// with the title bar above them, and the home gate as the first page.
class PanelApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kThemeChangeMs = 200;

    PanelApp(AuthController &auth, ThemeController &theme, QWidget *titleBar, HomeGate::Builders builders,
             QWidget *parent = nullptr);

    WindowLayers *layers() const { return m_layers; }
    HomeGate *homeGate() const { return m_gate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void captureOldLook();
    void fadeFromOldLook();

    ThemeController &m_theme;
    // What the application carries now: the controller also notifies when a
    // stored choice turns out to be the look already shown.
    std::optional<Brightness> m_applied;
    WindowLayers *m_layers = nullptr;
    HomeGate *m_gate = nullptr;
    QPixmap m_oldLook;
};

} // namespace tarovel
