#pragma once

#include "host/platform/windows/win32_api.h"

namespace host::win32 {

// What the client's title bar asks of the top-level window. The move and
// resize loops block the calling thread until the mouse button is released,
// so the caller answers the client first.
void startWindowMove(HWND window);
void startTopResize(HWND window);
void minimizeWindow(HWND window);
// Restores a maximised window, maximises any other.
void toggleMaximized(HWND window);
// Posted, so the window closes after the caller has returned.
void closeWindow(HWND window);
// Gives view the keyboard focus unless it has it already.
void focusView(HWND view);

} // namespace host::win32
