#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_window_ops.h"

namespace host::win32 {

void startWindowMove(HWND window)
{
    // The press belongs to the view; the system's move loop needs it back.
    ReleaseCapture();
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void startTopResize(HWND window)
{
    ReleaseCapture();
    SendMessageW(window, WM_NCLBUTTONDOWN, HTTOP, 0);
}

void minimizeWindow(HWND window)
{
    ShowWindow(window, SW_MINIMIZE);
}

void toggleMaximized(HWND window)
{
    ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_SHOWMAXIMIZED);
}

void closeWindow(HWND window)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
}

void focusView(HWND view)
{
    if (GetFocus() != view)
        SetFocus(view);
}

} // namespace host::win32
