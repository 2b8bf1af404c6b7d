#include "host/platform/windows/win32_api.h"

#include "host/platform/windows/win32_host_names.h"
#include "host/platform/windows/win32_window_frame.h"

#include <dwmapi.h>

#include <cwchar>

// Newer SDKs name these; mingw-w64 does not yet.
#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif
#ifndef DWMWA_BORDER_COLOR
#define DWMWA_BORDER_COLOR 34
#endif
#ifndef DWMWA_COLOR_NONE
#define DWMWA_COLOR_NONE 0xFFFFFFFE
#endif

namespace host::win32 {

namespace {
constexpr UINT kBaseDpi = 96;
constexpr int kFirstShortcut = 1;
constexpr int kLastShortcut = 5;

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";
// The WM_SETTINGCHANGE area Windows names when the app mode switches.
constexpr wchar_t kColorSetArea[] = L"ImmersiveColorSet";

// The styles behind the system's resize borders, snapping, the minimise and
// maximise animations and the system menu. A popup window has none of them.
constexpr LONG_PTR kFrameStyles = WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
} // namespace

int scaleForDpi(int logical, UINT dpi)
{
    return static_cast<int>(static_cast<double>(logical) * dpi / kBaseDpi);
}

UINT windowDpi(HWND window)
{
    const UINT dpi = GetDpiForWindow(window);
    return dpi ? dpi : kBaseDpi;
}

RECT scaledWindowRect(POINT origin, SIZE size, UINT dpi)
{
    const int left = scaleForDpi(origin.x, dpi);
    const int top = scaleForDpi(origin.y, dpi);
    return RECT{left, top, left + scaleForDpi(size.cx, dpi), top + scaleForDpi(size.cy, dpi)};
}

SIZE minimumTrackSize(UINT dpi)
{
    return SIZE{scaleForDpi(kMinimumWindowWidth, dpi), scaleForDpi(kMinimumWindowHeight, dpi)};
}

FrameMetrics frameMetricsForDpi(UINT dpi)
{
    FrameMetrics metrics;
    metrics.padding = GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    metrics.frameX = GetSystemMetricsForDpi(SM_CXFRAME, dpi);
    metrics.frameY = GetSystemMetricsForDpi(SM_CYFRAME, dpi);
    return metrics;
}

RECT captionlessClientRect(RECT proposed, const FrameMetrics &metrics, bool maximized)
{
    const int sides = metrics.frameX + metrics.padding;
    const int bottom = metrics.frameY + metrics.padding;
    proposed.left += sides;
    proposed.right -= sides;
    proposed.bottom -= bottom;
    if (maximized)
        proposed.top += bottom;
    return proposed;
}

void prepareCaptionlessFrame(HWND window)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR wanted = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | kFrameStyles;
    if (wanted != style)
        SetWindowLongPtrW(window, GWL_STYLE, wanted);

    // One pixel of frame inside the client area keeps the system's shadow
    // around a window whose caption is gone.
    const MARGINS margins{0, 0, 1, 0};
    DwmExtendFrameIntoClientArea(window, &margins);
    applySystemTheme(window);
    // The frame is computed anew by removeCaption.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void removeCaption(HWND window, RECT &proposed)
{
    proposed = captionlessClientRect(proposed, frameMetricsForDpi(windowDpi(window)), IsZoomed(window) != FALSE);
}

void applyMinimumTrackSize(HWND window, MINMAXINFO &info)
{
    const SIZE minimum = minimumTrackSize(windowDpi(window));
    info.ptMinTrackSize.x = minimum.cx;
    info.ptMinTrackSize.y = minimum.cy;
}

void applySystemTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr, &light, &size)
        == ERROR_SUCCESS) {
        const BOOL dark = light == 0 ? TRUE : FALSE;
        DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
    }
    const COLORREF border = DWMWA_COLOR_NONE;
    DwmSetWindowAttribute(window, DWMWA_BORDER_COLOR, &border, sizeof(border));
}

bool handleFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    switch (message) {
    case WM_NCCALCSIZE:
        // With wParam false the system only wants a rectangle converted.
        if (!wParam)
            return false;
        removeCaption(window, reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0]);
        *result = 0;
        return true;
    case WM_GETMINMAXINFO:
        applyMinimumTrackSize(window, *reinterpret_cast<MINMAXINFO *>(lParam));
        *result = 0;
        return true;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applySystemTheme(window);
        return false;
    case WM_SETTINGCHANGE: {
        // The app mode switch itself arrives here, not always with a
        // colourisation change.
        const auto *area = reinterpret_cast<const wchar_t *>(lParam);
        if (area && std::wcscmp(area, kColorSetArea) == 0)
            applySystemTheme(window);
        return false;
    }
    default:
        return false;
    }
}

int shortcutCodeFor(HWND window, UINT message, WPARAM wParam)
{
    if (message != kShortcutKeyMessage || wParam < WPARAM(kFirstShortcut) || wParam > WPARAM(kLastShortcut))
        return 0;
    return window == GetForegroundWindow() ? static_cast<int>(wParam) : 0;
}

} // namespace host::win32
