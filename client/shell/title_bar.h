#pragma once

#include "client/ui/app_tokens.h"

#include <QPointer>
#include <QWidget>

namespace tarovel {

class AppLogo;
class CaptionButton;
class KitLabel;
class NotificationBell;
class ThemeController;
class TopResizeStrip;
class WindowChrome;
class WindowDragArea;
class WorkspaceController;
class WorkspaceSwitch;

// The window's own title bar, 38 px high over the full width and laid out
// left to right: the caption buttons, the theme button, the shell's
// announcements and proxy buttons and the workspace switch while the shell
// publishes them, and the title and logo at the right. Everything else of the
// bar moves the window. While the window is not maximised a thin strip along
// its top edge resizes it upwards.
//
// It also reports every press anywhere in its window to the host ("focus"),
// without taking the press.
//
// It updates its widgets in place whenever the chrome's tick, the workspace,
// the theme or its width changes; the published callbacks are looked up at
// tap time.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = tokens::titleBar::height;
    // The switch moves into the middle of the bar from this width on.
    static constexpr int kCentredSwitchWidth = 760;
    static constexpr int kNarrowSwitchBelow = 640;
    static constexpr int kTitleFromWidth = 520;

    TitleBar(WindowChrome &chrome, WorkspaceController &workspace, ThemeController &theme, QWidget *parent = nullptr);
    ~TitleBar() override;

    bool isMaximized() const { return m_maximized; }

    CaptionButton *closeButton() const { return m_close; }
    CaptionButton *maximizeButton() const { return m_maximize; }
    CaptionButton *minimizeButton() const { return m_minimize; }
    CaptionButton *themeButton() const { return m_theme; }
    CaptionButton *announcementsButton() const { return m_announcements; }
    CaptionButton *proxyButton() const { return m_proxy; }
    NotificationBell *bell() const { return m_bell; }
    WorkspaceSwitch *workspaceSwitch() const { return m_switch; }
    WindowDragArea *dragArea() const { return m_dragArea; }
    TopResizeStrip *resizeStrip() const { return m_resizeStrip; }
    KitLabel *titleLabel() const { return m_title; }
    AppLogo *logo() const { return m_logo; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Where the widgets stand with or without the shell's buttons and the switch.
    void relayout(bool shellButtons, bool hasSwitch);
    void setMaximized(bool maximized);

    WindowChrome &m_chrome;
    WorkspaceController &m_workspace;
    ThemeController &m_themeController;
    bool m_maximized = false;

    WindowDragArea *m_dragArea;
    CaptionButton *m_close;
    CaptionButton *m_maximize;
    CaptionButton *m_minimize;
    CaptionButton *m_theme;
    CaptionButton *m_announcements;
    NotificationBell *m_bell;
    CaptionButton *m_proxy;
    WorkspaceSwitch *m_switch;
    KitLabel *m_title;
    AppLogo *m_logo;
    TopResizeStrip *m_resizeStrip;
};

} // namespace tarovel
