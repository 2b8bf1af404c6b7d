// Hooks the Win32 frame helpers into the host's Qt window: the caption goes,
// the system's resize borders, snapping and shadow stay, the minimum
// tracking size follows the window's DPI, and the frame follows the user's
// light or dark app mode.

#include "host/platform/windows/win32_host_names.h"
#include "host/platform/windows/win32_window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QSet>
#include <QWidget>

namespace host::windows_glue {

namespace {
// The class the host's top-level window is; other windows (menus, tool
// tips, dialogs) keep Qt's frame.
constexpr char kHostWindowClassName[] = "host::HostWindow";

class WindowFrameFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (!msg->hwnd)
            return false;

        // Prepared as it is first shown: the window exists then, and nothing
        // has been drawn yet.
        if (msg->message == WM_SHOWWINDOW && msg->wParam && !m_prepared.contains(msg->hwnd))
            prepareIfHostWindow(msg->hwnd);
        if (!m_prepared.contains(msg->hwnd))
            return false;

        switch (msg->message) {
        case WM_NCDESTROY:
            m_prepared.remove(msg->hwnd);
            return false;
        case win32::kShortcutKeyMessage:
            // Never Qt's to see. Nothing in the system posts it; the window
            // channel has no hook for it on Windows yet.
            *result = 0;
            return true;
        default:
            break;
        }

        LRESULT answer = 0;
        if (!win32::handleFrameMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam, &answer))
            return false;
        *result = answer;
        return true;
    }

private:
    void prepareIfHostWindow(HWND window)
    {
        const QWidget *widget = QWidget::find(reinterpret_cast<WId>(window));
        if (!widget || !widget->isWindow() || !widget->inherits(kHostWindowClassName))
            return;
        // Recorded first: preparing makes the system ask for the frame again,
        // and that question must already come here.
        m_prepared.insert(window);
        win32::prepareCaptionlessFrame(window);
    }

    QSet<HWND> m_prepared;
};

WindowFrameFilter &frameFilter()
{
    // Outlives the application object, which keeps a pointer to it.
    static auto *filter = new WindowFrameFilter;
    return *filter;
}
} // namespace

// Runs as the application object is made (a pre-routine registered by
// hardenProcess), before any window exists.
void installWindowFrameHooks()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installNativeEventFilter(&frameFilter());
}

} // namespace host::windows_glue
