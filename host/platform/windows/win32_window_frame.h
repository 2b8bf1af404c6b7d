#pragma once

#include "host/platform/windows/win32_api.h"

namespace host::win32 {

// The smallest window the client's layout works in, in logical pixels.
inline constexpr int kMinimumWindowWidth = 420;
inline constexpr int kMinimumWindowHeight = 600;

// Logical to physical pixels at dpi, truncated like every size of the window.
int scaleForDpi(int logical, UINT dpi);
UINT windowDpi(HWND window);

// The physical rectangle of a window placed at origin with size, both in
// logical pixels; each of the four is scaled and truncated on its own.
RECT scaledWindowRect(POINT origin, SIZE size, UINT dpi);

// The smallest tracking size at dpi, in physical pixels.
SIZE minimumTrackSize(UINT dpi);

// The system's resize border at one DPI, in physical pixels.
struct FrameMetrics
{
    int padding = 0;
    int frameX = 0;
    int frameY = 0;
};
FrameMetrics frameMetricsForDpi(UINT dpi);

// What removeCaption makes of the proposed rectangle, from the metrics and
// whether the window is maximised.
RECT captionlessClientRect(RECT proposed, const FrameMetrics &metrics, bool maximized);

// Gives window the host's frame: the system's resize borders, snapping and
// shadow stay, the caption goes (the client draws its own title bar). Call
// once the window exists; calling it again does no harm.
void prepareCaptionlessFrame(HWND window);

// The client rectangle of a window without caption, from the first
// rectangle WM_NCCALCSIZE proposes: the side and bottom borders stay for
// resizing, the client reaches the top edge, and a maximised window (which
// overhangs the screen by its borders) keeps a top inset as well.
void removeCaption(HWND window, RECT &proposed);

// The minimum tracking size at the window's DPI.
void applyMinimumTrackSize(HWND window, MINMAXINFO &info);

// Follows the user's app mode: a dark frame when apps use the dark theme
// (left as it is when the setting cannot be read), and never a coloured
// window border.
void applySystemTheme(HWND window);

// The frame's share of a window procedure. True when the message is
// answered and *result holds the answer; false when it must go on to the
// window's own handling (theme changes are seen and passed on).
bool handleFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

// The workspace shortcut a WM_SHORTCUT_KEY message asks for: its code from 1
// to 5, only while window is the foreground window; 0 for anything else.
int shortcutCodeFor(HWND window, UINT message, WPARAM wParam);

} // namespace host::win32
